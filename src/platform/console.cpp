#include "platform/console.h"

#include <string>

#include "platform/backend.h"
#include "platform/video.h"

uint8_t TextAttr = 0x07;

namespace {
uint8_t winL = 0, winT = 0, winR = ScreenCols - 1, winB = ScreenRows - 1;   // from 0

void ScrollUp() {
    for (int r = winT; r < winB; ++r)
        for (int c = winL; c <= winR; ++c) {
            int dst = r * 160 + c * 2, src = (r + 1) * 160 + c * 2;
            VideoBuffer[dst] = VideoBuffer[src];
            VideoBuffer[dst + 1] = VideoBuffer[src + 1];
        }
    for (int c = winL; c <= winR; ++c) {
        int off = winB * 160 + c * 2;
        VideoBuffer[off] = ' ';
        VideoBuffer[off + 1] = TextAttr;
    }
}

void LineFeed() {
    if (HardwareCursor.row < winB)
        ++HardwareCursor.row;
    else
        ScrollUp();
}
}  // namespace

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > ScreenCols || y2 > ScreenRows) return;
    winL = x1 - 1; winT = y1 - 1; winR = x2 - 1; winB = y2 - 1;
    GotoXY(1, 1);
}

void FullWindow() { Window(1, 1, ScreenCols, ScreenRows); }
uint8_t WindowLeft() { return winL + 1; }
uint8_t WindowTop() { return winT + 1; }
uint8_t WindowRight() { return winR + 1; }
uint8_t WindowBottom() { return winB + 1; }

void TextColor(uint8_t color) {
    TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | (color & 0x0F));
    if (color > 0x0F) TextAttr |= 0x80;
}

void TextBackground(uint8_t color) {
    TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((color & 7) << 4));
}

void ClrScr() {
    NoteActivity();
    for (int r = winT; r <= winB; ++r)
        for (int c = winL; c <= winR; ++c) {
            int off = r * 160 + c * 2;
            VideoBuffer[off] = ' ';
            VideoBuffer[off + 1] = TextAttr;
        }
    HardwareCursor.row = winT;
    HardwareCursor.col = winL;
}

void ClrEol() {
    NoteActivity();
    for (int c = HardwareCursor.col; c <= winR; ++c) {
        int off = HardwareCursor.row * 160 + c * 2;
        VideoBuffer[off] = ' ';
        VideoBuffer[off + 1] = TextAttr;
    }
}

void GotoXY(uint8_t x, uint8_t y) {
    int col = winL + x - 1, row = winT + y - 1;
    if (x < 1 || y < 1 || col > winR || row > winB) return;
    HardwareCursor.col = static_cast<uint8_t>(col);
    HardwareCursor.row = static_cast<uint8_t>(row);
}

uint8_t WhereX() { return static_cast<uint8_t>(HardwareCursor.col - winL + 1); }
uint8_t WhereY() { return static_cast<uint8_t>(HardwareCursor.row - winT + 1); }

void WriteChar(uint8_t ch) {
    NoteActivity();
    switch (ch) {
    case 7:
        Backend().Beep();
        return;
    case 8:
        if (HardwareCursor.col > winL) --HardwareCursor.col;
        return;
    case 10:
        LineFeed();
        return;
    case 13:
        HardwareCursor.col = winL;
        return;
    default:
        break;
    }
    // A cursor left outside the window (after the window changed) writes at
    // the window's edge, as the console clamps it.
    if (HardwareCursor.col < winL || HardwareCursor.col > winR) HardwareCursor.col = winL;
    if (HardwareCursor.row < winT) HardwareCursor.row = winT;
    if (HardwareCursor.row > winB) HardwareCursor.row = winB;
    int off = HardwareCursor.row * 160 + HardwareCursor.col * 2;
    VideoBuffer[off] = ch;
    VideoBuffer[off + 1] = TextAttr;
    if (HardwareCursor.col < winR) {
        ++HardwareCursor.col;
    } else {
        HardwareCursor.col = winL;
        LineFeed();
    }
}

void Write(std::string_view text) {
    for (unsigned char ch : text) WriteChar(ch);
}

void WriteLn(std::string_view text) {
    Write(text);
    WriteChar(13);
    WriteChar(10);
}

void WriteInt(long value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    Write(s);
}

void SoundBell() { WriteChar(7); }

void Sound(unsigned hz) {
    NoteActivity();
    Backend().Tone(hz);
}

void NoSound() { Backend().Tone(0); }

void ResetConsole() {
    winL = 0; winT = 0; winR = ScreenCols - 1; winB = ScreenRows - 1;
    TextAttr = 0x07;
    HardwareCursor = CursorState{};
}
