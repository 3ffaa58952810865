// Helpers for end-to-end tests of the program itself.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "e2e/vterm_screen.h"

// The main menu is complete on the screen: the status line, the last item,
// the bar on its row and the menu box's shadow under the main frame.
bool MainMenuShown(const PtyScreen& s, int barRow = 7);

// Starts the program (options.binary empty: the built one) and waits for the
// main menu; false (with the screen in failure) when it does not come.
::testing::AssertionResult StartAtMainMenu(PtyScreen& s, StartOptions options = {});
