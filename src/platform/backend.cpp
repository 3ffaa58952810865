#include "platform/backend.h"

#include "platform/headless.h"

namespace {
HeadlessBackend defaultBackend;
PlatformBackend* current = &defaultBackend;
uint64_t lastPresent = 0;
bool presentedOnce = false;
}

PlatformBackend& Backend() { return *current; }

void SetBackend(PlatformBackend* backend) {
    current = backend ? backend : &defaultBackend;
    presentedOnce = false;
}

void PresentScreen(bool waiting) {
    uint64_t now = current->NowMicros();
    if (waiting || !presentedOnce || now - lastPresent >= 16000) {
        current->Present();
        lastPresent = now;
        presentedOnce = true;
    }
}
