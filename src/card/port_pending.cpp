// Port selection until the card interface is built: the start-up values and
// a menu choice that returns at once.
#include "card/link.h"
#include "card/port.h"

PortKind SelectedPort = Port::Lpt;
uint16_t PortAddressTable[4] = {0x3F8, 0x2F8, 0x278, 0x100};

void ChangeHardwarePort() {}
void CloseCardLink() {}

void ResetCardState() {
    SelectedPort = Port::Lpt;
    PortAddressTable[0] = 0x3F8;
    PortAddressTable[1] = 0x2F8;
    PortAddressTable[2] = 0x278;
    PortAddressTable[3] = 0x100;
}
