// The colour text screen: 80 x 25 cells, two bytes each (character in code
// page 437, attribute), row after row, exactly as the adapter's buffer at B800h.
#pragma once
#include <cstdint>

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenBytes = ScreenCols * ScreenRows * 2;

extern uint8_t VideoBuffer[ScreenBytes];

// Byte offset of cell (Col, Row), both counted from 1.
uint16_t CellOffset(uint8_t col, uint8_t row);

// BIOS video state: mode 3 (colour text) or 7 (monochrome), columns per row.
uint8_t BiosVideoMode();
void SetBiosVideoMode(uint8_t mode);
uint8_t BiosColumns();

// Video BIOS services on page 0 (rows and columns counted from 0).
void BiosSetCursorPos(uint8_t row, uint8_t col);
uint16_t BiosReadCharAttr();                 // high byte attribute, low byte character
void BiosWriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count);
void BiosSetCursorShape(uint8_t start, uint8_t end);

// Hardware cursor state, as the renderer shows it.
struct CursorState {
    uint8_t col = 0, row = 0;   // counted from 0
    uint8_t start = 6, end = 7; // scan lines; start > end hides it
    bool Visible() const { return start <= end && start < 8; }
};
extern CursorState HardwareCursor;
