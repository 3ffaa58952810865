// Choice of the hardware behind the port and serial services, made once at
// start-up from the environment (ZELKOMAT_CARD, ZELKOMAT_COM1, ZELKOMAT_COM2).
#pragma once
#include <string>

// False with a message for stderr when the environment names something unknown.
bool SetUpHardware(std::string& error);
// Releases what SetUpHardware took.
void ShutDownHardware();
