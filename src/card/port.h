// Port selection and card detection.
#pragma once
#include <cstdint>

using PortKind = uint8_t;
namespace Port {
constexpr PortKind Com1 = 0, Com2 = 1, Lpt = 2, Udp = 3;
}

extern PortKind SelectedPort;
extern uint16_t PortAddressTable[4];

void ChangeHardwarePort();   // menu choice 8

void ResetCardState();
