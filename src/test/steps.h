// Step counters of the test engine.
#pragma once
#include <cstdint>

// Steps of the current test that passed; cleared with the device data.
extern int16_t PassedSteps;
