#include "platform/keyboard.h"

#include <deque>

#include "platform/backend.h"

namespace {
std::deque<uint8_t> keyQueue;
unsigned idlePolls = 0;
}

void NoteActivity() { idlePolls = 0; }

void PushKeyBytes(std::string_view bytes) {
    for (unsigned char b : bytes) keyQueue.push_back(b);
}

void ClearKeyQueue() {
    keyQueue.clear();
    idlePolls = 0;
}

size_t KeyQueueSize() { return keyQueue.size(); }

bool KeyPressed() {
    if (!keyQueue.empty()) return true;
    // The first misses of a run just look; a loop that does nothing but test
    // for keys is waiting, so it shows the screen and sleeps in the backend
    // until a key arrives or a few milliseconds pass.
    bool idle = idlePolls >= 2;
    if (idlePolls < 1000000) ++idlePolls;
    PresentScreen(idle);
    Backend().PollInput(idle ? 50 : 0);
    return !keyQueue.empty();
}

uint8_t ReadKey() {
    while (keyQueue.empty()) {
        PresentScreen(true);
        Backend().PollInput(100);
    }
    idlePolls = 0;
    uint8_t b = keyQueue.front();
    keyQueue.pop_front();
    return b;
}
