// Test modes until the test engine is built: they return at once.
#include "test/modes.h"

void DebugTest() {}
void RunTest() {}
void AutoDetect() {}
void ContinuousTest() {}
void ResetTestState() {}
