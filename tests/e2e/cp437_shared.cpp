// The harness reads the screen back into CP437 with the program's own table.
#include "platform/cp437.cpp"
