// The text console: a current text window, a cursor inside it, a current
// attribute, and text output with wrapping and scrolling inside the window.
// Coordinates given to the console are relative to the window, from 1.
#pragma once
#include <cstdint>
#include <string_view>

extern uint8_t TextAttr;   // current attribute: background x 16 + foreground (+128 blink)

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);  // screen coordinates; cursor to (1,1)
void FullWindow();                                           // Window(1,1,80,25)
uint8_t WindowLeft();    // screen column of the window's left edge, from 1
uint8_t WindowTop();
uint8_t WindowRight();
uint8_t WindowBottom();

void TextColor(uint8_t color);       // 16 and above: (color AND 15) blinking
void TextBackground(uint8_t color);  // low three bits only

void ClrScr();   // the window in TextAttr, cursor to (1,1)
void ClrEol();   // cursor to the window's right edge, in TextAttr
void GotoXY(uint8_t x, uint8_t y);   // ignored outside the window
uint8_t WhereX();
uint8_t WhereY();

// Ordinary text output at the cursor. BEL beeps and shows nothing; CR, LF
// and BS move the cursor; every other code is shown as its CP437 glyph.
void Write(std::string_view text);
void WriteChar(uint8_t ch);
void WriteLn(std::string_view text = {});
void WriteInt(long value, int width = 0);   // right-aligned in width, like Write(value:width)

// Write the BEL character: the one way the program sounds the bell.
void SoundBell();

// PC speaker.
void Sound(unsigned hz);
void NoSound();

// Console start-up state: full window, attribute 7, cursor at (1,1).
void ResetConsole();
