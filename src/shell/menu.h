// The main menu.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t MenuBarCol, MenuBarRow;

// The flow behind each menu item, by index 0..7 (item 1..8). ResetMenuState
// attaches the program's flows; a test may put its own in their place.
using MenuFlow = void (*)();
extern MenuFlow MenuFlows[8];
extern const MenuFlow DefaultMenuFlows[8];

std::string HexByte(uint16_t value);
void ShowStatusLine();
void NoDeviceMessage();
void DrawMainMenu();
void MainLoop();
void QuitDialog();
void Shutdown();

void ResetMenuState();
