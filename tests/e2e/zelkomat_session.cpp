#include <gtest/gtest.h>

#include "e2e/zelkomat_session.h"

bool MainMenuShown(const PtyScreen& s, int barRow) {
    return s.TextAt(25, 4, 28) == "Hardware set to port : $0278" && s.TextAt(27, 21, 23) == "8. Change Hardware Port" &&
           s.AttrAt(28, barRow) == (0x7B ^ 0xBC) && s.AttrAt(61, 24) == 0x07;
}

::testing::AssertionResult StartAtMainMenu(PtyScreen& s, StartOptions options) {
    if (!s.Start(options)) return ::testing::AssertionFailure() << "the program did not start";
    if (!s.WaitFor([&] { return MainMenuShown(s); }, 15000))
        return ::testing::AssertionFailure() << "no main menu; the screen shows:\n" << s.Dump();
    return ::testing::AssertionSuccess();
}
