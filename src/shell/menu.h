// The main menu.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t MenuBarCol, MenuBarRow;

std::string HexByte(uint16_t value);
void ShowStatusLine();
void NoDeviceMessage();
void DrawMainMenu();
void MainLoop();
void QuitDialog();
void Shutdown();

void ResetMenuState();
