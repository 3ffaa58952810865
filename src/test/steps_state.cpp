#include "test/steps.h"

int16_t PassedSteps = 0;
