// Which microphones hiss, from what each heard of the quiet room before any tone: one that stands
// far above the quietest, and every one far above what a healthy microphone hears of a quiet room,
// however alike they hiss.
#include "framework/operators/MicrophoneHiss.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The levels are those the pitch detector reads: a healthy microphone about 12 dB in the profiles'
// room, 20 dB louder in a room 20 dB louder; a dead one its own floor, about 5 dB; `noise` N
// lifts a microphone's floor by N dB.
TEST(MicrophoneHiss, HissIsHeldAgainstTheQuietestAndAHealthyMicrophonesRoom) {
    constexpr CheckType bottom = CheckTypeMicBottom, front = CheckTypeMicFront,
                        back = CheckTypeMicBack, top = CheckTypeMicTop;
    struct Case {
        const char* name;
        std::map<CheckType, float> rooms;
        std::set<CheckType> hissing;
        // Those far above the quietest, which a reason may hold against the others.
        std::set<CheckType> aboveTheOthers = {};
    };
    const Case cases[] = {
        {"healthy phone", {{bottom, 13.9f}, {front, 12.5f}, {back, 11.9f}}, {}},
        {"healthy tablet", {{top, 11.6f}, {back, 11.8f}}, {}},
        {"a room 20 dB louder", {{bottom, 30.8f}, {front, 30.8f}, {back, 31.3f}}, {}},
        {"beside a dead microphone", {{bottom, 11.8f}, {front, 4.9f}, {back, 12.2f}}, {}},
        {"beside a weak one", {{bottom, 11.8f}, {front, 7.9f}, {back, 12.2f}}, {}},
        {"noise 10", {{bottom, 13.9f}, {front, 22.9f}, {back, 11.9f}}, {}},
        {"noise 20", {{bottom, 11.8f}, {front, 31.4f}, {back, 12.2f}}, {front}, {front}},
        {"noise 30", {{bottom, 11.8f}, {front, 42.2f}, {back, 11.6f}}, {front}, {front}},
        {"all at noise 30",
         {{bottom, 42.0f}, {front, 42.2f}, {back, 41.6f}},
         {bottom, front, back}},
        {"both at noise 40", {{top, 52.3f}, {back, 51.8f}}, {top, back}},
        {"noise 40 and noise 60", {{top, 52.3f}, {back, 72.1f}}, {top, back}, {back}},
        // At the edges: 15 dB above the quietest, 24 dB above a healthy one's room.
        {"just under both edges", {{top, 35.5f}, {back, 20.75f}}, {}},
        {"15 dB above the quietest", {{top, 35.5f}, {back, 20.5f}}, {top}, {top}},
        {"24 dB above a healthy room", {{top, 36.0f}, {back, 36.0f}}, {top, back}},
        {"none heard", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(microphonehiss::hissing(c.rooms), c.hissing);
        EXPECT_EQ(microphonehiss::hissingAboveTheOthers(c.rooms), c.aboveTheOthers);
    }
}

}  // namespace
