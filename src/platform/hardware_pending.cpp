#include "platform/hardware.h"

bool SetUpHardware(std::string&) { return true; }
void ShutDownHardware() {}
