// The one program-wide description of the current device.
#pragma once
#include <cstdint>
#include <string>

using PinFunction = uint8_t;
namespace Pin {
constexpr PinFunction Undefined = 0, Input = 1, Output = 2, PlusClock = 3, MinusClock = 4, Vcc = 5,
                      Gnd = 6, Unused = 7;
}

// Eight-character label of a pin function code; empty for a code above 7.
const char* PinFunctionLabel(PinFunction code);

constexpr int MaxPins = 24;
constexpr int MaxColumns = 24;
constexpr int MaxSteps = 255;
constexpr int MaxCompatibleType = 10;
constexpr int MaxDescription = 79;
constexpr int MaxFileName = 79;

// Cells by column 0..24 and step 0..255; index 0 of either is never used.
using VectorTable = int16_t[MaxColumns + 1][MaxSteps + 1];

struct DeviceRecord {
    int16_t PinCount = 0;
    uint8_t InputCount = 0;
    uint8_t OutputCount = 0;
    int16_t PlusClockCount = 0;
    int16_t MinusClockCount = 0;
    uint8_t VccPin = 0;
    uint8_t GndPin = 0;
    uint8_t ColumnCount = 0;
    uint8_t StepCount = 0;
    PinFunction PinFunctions[MaxPins + 1] = {};
    VectorTable Vectors = {};
    std::string CompatibleTypes[8];   // 1..7; index 0 unused
    std::string Description;
};

extern DeviceRecord Device;
extern std::string DeviceFileName;
extern std::string DefaultExtension;
extern bool DeviceLoaded;
extern bool ProcessCancelled;
extern bool NameRejected;

void ClearDeviceData();
void ClearPinFunctions();

// Start-up values of the record and its companions.
void ResetLibraryState();
