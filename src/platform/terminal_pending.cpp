// Until the terminal backend exists the program runs headless.
#include "platform/terminal.h"

int RunOnTerminal(int (*program)()) { return program(); }
