// The test form of the platform: a virtual clock in which pauses cost no
// time, scripted keys, and a record of beeps, tones, pauses and retrace waits.
// A flow that waits for a key the script does not hold throws ScriptExhausted
// at once (ReadKey), after a bounded stretch of virtual idle time (a loop of
// key tests), or after a bounded number of key tests that find nothing (a
// loop that tests for keys between pauses).
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the program waits for a key that the test script does not hold") {}
};

class HeadlessBackend : public PlatformBackend {
public:
    void Present() override { ++presents; }
    void PollInput(int timeout_ms) override;
    uint64_t NowMicros() override { return now; }
    // A pause (Delay and the like): recorded in sleeps, then onSleep is told.
    void Sleep(uint64_t micros) override;
    // A wait for the vertical retrace: counted in retraceWaits, not in sleeps.
    void SleepToRetrace(uint64_t micros) override { now += micros; sleptMicros += micros; ++retraceWaits; }
    void Beep() override { beepTimes.push_back(now); }
    void Tone(unsigned hz) override { tones.push_back({now, hz}); }

    // Keys become available at virtual time at_micros (0: at once).
    void Script(std::string_view bytes, uint64_t at_micros = 0);
    void ScriptAfter(uint64_t delay_ms, std::string_view bytes) { Script(bytes, now + delay_ms * 1000); }
    bool ScriptEmpty() const { return pending.empty(); }
    void Reset();

    uint64_t now = 0;
    uint64_t sleptMicros = 0;
    unsigned presents = 0;
    std::vector<uint64_t> beepTimes;
    struct ToneEvent { uint64_t at; unsigned hz; };
    std::vector<ToneEvent> tones;
    // Every pause in microseconds, in order (retrace waits excluded).
    std::vector<uint64_t> sleeps;
    unsigned retraceWaits = 0;
    // Called at the start of every pause with its length, while the screen
    // shows what the program put up for it.
    std::function<void(uint64_t micros)> onSleep;
    // Idle waiting allowed with an empty script before the wait counts as a
    // hang (virtual time); tests of timed screens raise it.
    uint64_t idleLimitMicros = 30ull * 1000000;
    // Key tests in a row that find nothing with an empty script before the
    // program counts as hanging in a loop that pauses between its tests.
    uint64_t missLimit = 1000000;

private:
    struct Pending { uint64_t at; std::string bytes; };
    std::vector<Pending> pending;
    uint64_t idleSince = UINT64_MAX;
    uint64_t misses = 0;
};
