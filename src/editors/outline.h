// The chip outline in the middle of the screen (a dual-in-line package with
// its pin numbers and a label field beside every pin), the description band
// above it, the device summary panel and the compatible-types list entries.
#pragma once
#include <cstdint>

// Description band on rows 5 and 6 and the outline for the current PinCount.
// Leaves the console colours at yellow on light grey and the cursor in
// column 1 of the bottom-edge row.
void DrawChipOutline();

// Moves the console cursor to the first cell of pin n's label field.
void PinLabelPosition(uint8_t n);

// The file-name line, the outline, and the function label of every pin.
void ShowDevicePanel();

// Entry i (1..7) of the compatible-types list beside the outline.
void ShowCompatibleType(uint8_t i);
