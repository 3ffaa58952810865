#include "platform/video.h"

uint8_t VideoBuffer[ScreenBytes];
CursorState HardwareCursor;

namespace {
uint8_t videoMode = 3;
}

uint16_t CellOffset(uint8_t col, uint8_t row) {
    return static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2);
}

uint8_t BiosVideoMode() { return videoMode; }
void SetBiosVideoMode(uint8_t mode) { videoMode = mode; }
uint8_t BiosColumns() { return ScreenCols; }

void BiosSetCursorPos(uint8_t row, uint8_t col) {
    if (row >= ScreenRows) row = ScreenRows - 1;
    if (col >= ScreenCols) col = ScreenCols - 1;
    HardwareCursor.row = row;
    HardwareCursor.col = col;
}

uint16_t BiosReadCharAttr() {
    int off = HardwareCursor.row * 160 + HardwareCursor.col * 2;
    return static_cast<uint16_t>(VideoBuffer[off] | (VideoBuffer[off + 1] << 8));
}

void BiosWriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count) {
    int off = HardwareCursor.row * 160 + HardwareCursor.col * 2;
    for (uint16_t i = 0; i < count && off < ScreenBytes; ++i, off += 2) {
        VideoBuffer[off] = ch;
        VideoBuffer[off + 1] = attr;
    }
}

void BiosSetCursorShape(uint8_t start, uint8_t end) {
    HardwareCursor.start = start;
    HardwareCursor.end = end;
}
