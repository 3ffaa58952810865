// The real console: the terminal, through ncursesw.
#pragma once

// Takes the terminal, runs program with the terminal backend installed, puts
// the terminal back (also on a fatal signal) and returns program's result.
int RunOnTerminal(int (*program)());
