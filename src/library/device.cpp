#include "library/device.h"

DeviceRecord Device;
std::string DeviceFileName;
std::string DefaultExtension = ".CHP";
bool DeviceLoaded = false;
bool ProcessCancelled = false;
bool NameRejected = false;

const char* PinFunctionLabel(PinFunction code) {
    static const char* const labels[8] = {"????????", " Input  ", " Output ", "+ Clock ",
                                          "- Clock ", "  Vcc   ", "  Gnd   ", " Unused "};
    return code < 8 ? labels[code] : "";
}

void ClearDeviceData() {
    DeviceLoaded = false;
    for (auto& column : Device.Vectors)
        for (auto& cell : column) cell = 0;
    for (int i = 1; i <= 7; ++i) Device.CompatibleTypes[i].clear();
    // TODO(test engine): PassedSteps := 0 once it exists.
}

void ClearPinFunctions() {
    for (auto& f : Device.PinFunctions) f = 0;
}

void ResetLibraryState() {
    Device = DeviceRecord{};
    DeviceFileName.clear();
    DefaultExtension = ".CHP";
    ClearDeviceData();
    ClearPinFunctions();
    Device.Description.clear();
    ProcessCancelled = false;
    NameRejected = false;
}
