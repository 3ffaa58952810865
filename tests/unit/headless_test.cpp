// The headless backend as the tests rely on it: virtual time, scripted keys,
// and a flow that waits for a missing key failing at once instead of hanging.
#include "platform/clock.h"
#include "test_support.h"

using HeadlessTest = PlatformTest;

TEST_F(HeadlessTest, ReadKeyWithEmptyScriptThrowsAtOnce) {
    EXPECT_THROW(ReadKey(), ScriptExhausted);
    // One poll's worth of virtual time at most.
    EXPECT_LE(backend.now, 100000u);
}

TEST_F(HeadlessTest, KeyTestLoopWithEmptyScriptThrowsAfterBoundedIdleTime) {
    unsigned long polls = 0;
    EXPECT_THROW(
        {
            while (!KeyPressed() && polls < 100000000) ++polls;
        },
        ScriptExhausted);
    EXPECT_GT(backend.now, backend.idleLimitMicros);
    EXPECT_LE(backend.now, backend.idleLimitMicros + 100000);
    EXPECT_LT(polls, 10000u);
}

TEST_F(HeadlessTest, KeyTestLoopThatPausesWithEmptyScriptThrows) {
    backend.missLimit = 5000;
    unsigned long rounds = 0;
    EXPECT_THROW(
        {
            while (!KeyPressed() && rounds < 100000000) {
                Delay(1);
                ++rounds;
            }
        },
        ScriptExhausted);
    EXPECT_LE(rounds, 5001u);
}

TEST_F(HeadlessTest, ScriptedKeysArriveAtTheirVirtualTimes) {
    backend.Script("a", 2000000);
    backend.Script("bc", 5000000);
    backend.Script("x");   // at once
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_EQ(backend.now, 0u);

    // A loop of key tests waits in virtual time until the key is due.
    while (!KeyPressed()) {
    }
    EXPECT_GE(backend.now, 2000000u);
    EXPECT_LT(backend.now, 2100000u);
    EXPECT_EQ(ReadKey(), 'a');

    // ReadKey waits for the next one without a key test.
    EXPECT_EQ(ReadKey(), 'b');
    EXPECT_EQ(backend.now, 5000000u);
    EXPECT_EQ(ReadKey(), 'c');
    EXPECT_THROW(ReadKey(), ScriptExhausted);
}

TEST_F(HeadlessTest, KeysDueDuringAPauseWaitForTheNextKeyTest) {
    backend.Script("k", 500);
    Delay(10);
    EXPECT_EQ(KeyQueueSize(), 0u);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(HeadlessTest, PausesRetracesAndBeepsAreRecorded) {
    Delay(5);
    Delay(0);   // no pause at all
    Delay(1000);
    EXPECT_EQ(backend.sleeps, (std::vector<uint64_t>{5000, 1000000}));
    EXPECT_EQ(backend.now, 1005000u);

    WaitRetrace();
    WaitRetrace();
    EXPECT_EQ(backend.retraceWaits, 2u);
    EXPECT_EQ(backend.sleeps.size(), 2u);
    // Each wait ends on the start of a retrace period.
    EXPECT_EQ(backend.now % RetracePeriodMicros, 0u);
    EXPECT_GT(backend.now, 1005000u);

    SoundBell();
    ASSERT_EQ(backend.beepTimes.size(), 1u);
    EXPECT_EQ(backend.beepTimes[0], backend.now);

    std::vector<uint64_t> seen;
    backend.onSleep = [&](uint64_t micros) { seen.push_back(micros); };
    Delay(7);
    EXPECT_EQ(seen, (std::vector<uint64_t>{7000}));
}
