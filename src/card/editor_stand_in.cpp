// A plain one-line field for builds that do not have the line editor yet:
// printable keys, Backspace, Enter and Esc. The real editor replaces it.
#if !__has_include("screen/editor.h")
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/window.h"

__attribute__((weak)) void EditText(uint8_t col, uint8_t row, uint8_t width, uint8_t fg, uint8_t bg,
                                    bool& cancelled, std::string& text) {
    cancelled = false;
    if (col + width > 80) return;
    std::string content;
    for (;;) {
        WriteAt(col, row, content + std::string(width - content.size(), ' '), fg, bg);
        uint8_t key = ReadKey();
        if (key == 13) break;
        if (key == 27) { cancelled = true; break; }
        if (key == 0) { ReadKey(); SoundBell(); continue; }
        if (key == 8) {
            if (content.empty()) SoundBell(); else content.pop_back();
            continue;
        }
        if (key < 32) { SoundBell(); continue; }
        if (content.size() < width) content += static_cast<char>(key); else content.back() = static_cast<char>(key);
    }
    text = content;
}
#endif
