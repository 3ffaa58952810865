// Common fixture of the unit tests: the headless platform, a blank screen and
// every program-wide variable at its start-up value.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "shell/startup.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBackend(&backend);
        backend.Reset();
        ClearKeyQueue();
        ResetConsole();
        SetBiosVideoMode(3);
        for (auto& b : VideoBuffer) b = 0;
        ApplyStartupDefaults();
    }
    void TearDown() override {
        SetBackend(nullptr);
        ClearKeyQueue();
    }

    // Keys for the flow under test: plain bytes; use Ext(scan) for extended keys.
    void Keys(std::string_view bytes) { backend.Script(bytes); }
    static std::string Ext(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

    static uint8_t Ch(int col, int row) { return VideoBuffer[CellOffset(col, row)]; }
    static uint8_t Attr(int col, int row) { return VideoBuffer[CellOffset(col, row) + 1]; }
    // Characters of a row from col, count cells.
    static std::string Text(int col, int row, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>(Ch(col + i, row));
        return s;
    }
    // Expects text at (col, row) with one attribute on every cell.
    static ::testing::AssertionResult Shows(int col, int row, std::string_view text, uint8_t attr) {
        for (size_t i = 0; i < text.size(); ++i) {
            int c = col + static_cast<int>(i);
            if (Ch(c, row) != static_cast<uint8_t>(text[i]) || Attr(c, row) != attr)
                return ::testing::AssertionFailure()
                       << "at (" << c << "," << row << ") expected '" << text[i] << "'/" << std::hex
                       << int(attr) << " got '" << char(Ch(c, row)) << "'/" << int(Attr(c, row))
                       << " row text: [" << Text(1, row, 80) << "]";
        }
        return ::testing::AssertionSuccess();
    }
    unsigned Beeps() const { return static_cast<unsigned>(backend.beepTimes.size()); }

    HeadlessBackend backend;
};
