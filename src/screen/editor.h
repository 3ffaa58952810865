// The one-line input editor: a field of Width cells edited in place, in
// overwrite mode (lower half block cursor) or insert mode (full block).
#pragma once
#include <cstdint>
#include <string>

// Character that fills the unused cells of a field while it is edited (shows as a blank).
constexpr uint8_t FieldFiller = 255;

// Edits a text in the field (Col, Row) .. (Col + Width - 1, Row) in colours
// Fg on Bg. On Enter or Esc, text holds the typed characters; cancelled is
// true when the edit ended with Esc. A field that does not fit on the row
// (Col + Width > 80) returns at once with cancelled false, drawing nothing.
void EditText(uint8_t col, uint8_t row, uint8_t width, uint8_t fg, uint8_t bg, bool& cancelled,
              std::string& text);

// The same field taking only digits and '-', starting over (with a bell)
// until the entry is a number from -32767 to 32767; an empty entry is 0.
void EditNumber(uint8_t col, uint8_t row, uint8_t width, uint8_t fg, uint8_t bg, bool& cancelled,
                int16_t& value);
