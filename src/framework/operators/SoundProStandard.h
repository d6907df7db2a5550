#pragma once
// The loudness standard of the strict audio tests: nested objects keyed by frequency (decimal
// text), microphone log name, sound-source log name, channel name and volume level ("%.1f"),
// ending in {"MEAN": dB, "SD": dB}. It ships per device family and the server may replace it, so
// every level is read as untrusted: a missing or malformed level means no entry.
#include <optional>
#include <string>
#include <vector>

#include "os/Value.h"

class SoundProStandard {
  public:
    struct Entry {
        float mean = 0;
        float sd = 0;
    };

    SoundProStandard() = delete;

    // Per tone, the frequency key to use: the tone's own decimal text when the standard has it,
    // else the key whose integer value lies nearest (the first key met keeps a tie), or "0" when
    // the standard has no key at all.
    static std::vector<std::string> keysForTones(const os::Value& standard,
                                                 const std::vector<int>& tones);
    // The entry of one play, when every level exists and MEAN and SD are numbers.
    static std::optional<Entry> entry(const os::Value& standard, const std::string& frequencyKey,
                                      const std::string& microphone, const std::string& soundSource,
                                      const std::string& channel, const std::string& volume);
    // Whether a value can stand as the standard at all: an object holding at least one entry.
    // A value of another shape (a number, a text, a list, an empty object, a flat table) is no
    // standard, so it must not replace one.
    static bool isStandard(const os::Value& value);
    // The main decibel lies within MEAN +/- SD (its edges included).
    static bool withinStandard(int mainDecibel, const Entry& entry);
};
