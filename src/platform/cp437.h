// Code page 437: the glyph of every screen code, and the code of a typed
// Unicode character.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The Unicode character of each of the 256 codes, control codes shown as
// their PC graphics (01h smiling face ... 7Fh house), FFh as a no-break
// space. 00h maps to U+0000 so that the table stays one to one; the screen
// shows it as a blank (Cp437Glyph).
extern const char32_t Cp437ToUnicode[256];

// What the screen shows for code: the table's character, 00h as a space.
char32_t Cp437Glyph(uint8_t code);

// The code whose character is ch, if there is one (ASCII maps to itself).
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// Appends the UTF-8 form of ch (no check for surrogates).
void AppendUtf8(std::string& out, char32_t ch);

// The screen text of CP437 bytes as UTF-8, each code as Cp437Glyph shows it.
std::string Cp437ToUtf8(const std::string& cp437);
