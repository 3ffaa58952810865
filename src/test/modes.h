// The test modes of the main menu.
#pragma once

void DebugTest();        // choice 4
void RunTest();          // choice 5
void AutoDetect();       // choice 6
void ContinuousTest();   // choice 7

void ResetTestState();
