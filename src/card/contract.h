// What the program and the tester card's firmware agree on.
#pragma once
#include <cstdint>

// The card's three-character identification, answered to the read commands
// after the identification pattern was driven.
constexpr char IdentificationText[4] = "ZK8";
// The byte the bus card check writes to port A and expects back on port B.
constexpr uint8_t BusTestByte = 0x5A;
