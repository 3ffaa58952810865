// Menu choices whose flows are not built yet return at once.
#include "library/flows.h"

void CreateDevice() {}
void EditDevice() {}
