#pragma once
// The microphone a sound test listens through, chosen in full by the test itself. An output test
// that left the input to whatever the previous test preferred would judge the output by a
// microphone nobody chose, and its verdict would depend on the order of the tests.
#include <string>
#include <vector>

#include "core/CheckTypes.h"

class MicrophoneRoute {
  public:
    // The built-in microphones the device offers (orientations), those nearest the output first:
    // the speaker's bottom one, then front, top and rear; the earpiece's front one, then top, rear
    // and bottom. Another check type gets none.
    static std::vector<std::string> listenersOf(CheckType output);
    // Capture through the built-in microphone of `orientation`; true once the route says so.
    static bool listenOn(const std::string& orientation);
    // Capture through the headset's microphone; true once the route says so.
    static bool listenOnHeadset();
    // The sentence a failure's reason ends with, naming the microphones that listened: "Listened
    // through: Bottom Microphone, Front Microphone."
    static std::string listenedThrough(const std::vector<std::string>& orientations);
    // The orientation of the built-in microphone a microphone check (top, bottom, front, rear)
    // listens on; none for another check type.
    static const char* orientationOf(CheckType microphone);
    // The microphone checks (bottom, front, top, rear) of the built-in microphones the device
    // offers.
    static std::vector<CheckType> offeredMicrophoneChecks();
    // The same, `last` moved to the end: a room heard in this order leaves the route on it.
    static std::vector<CheckType> offeredMicrophoneChecksEndingWith(CheckType last);
    // Capture through the built-in microphone of a microphone check; false for another check type.
    static bool listenOnMicrophoneCheck(CheckType microphone);
};
