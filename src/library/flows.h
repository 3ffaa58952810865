// The library flows of the main menu.
#pragma once

void CreateDevice();   // choice 1
void LoadDevice();     // choice 2
void EditDevice();     // choice 3
