#pragma once
// Which microphones hear their own hiss rather than the room: the one rule of every form of the
// sound tests (the one-tap run, the professional run, the single tests), judged on the loudest
// level each microphone heard of the quiet room before any tone, on the pitch detector's scale.
//
// A room reaches every microphone alike, so one that stands far above the quietest hisses. That
// alone misses microphones that all hiss alike, so each is also held against what a healthy
// microphone reads of the quiet room the test asks for, which no fault of the device can raise.
#include <map>
#include <set>

#include "core/CheckTypes.h"

namespace microphonehiss {

// A healthy microphone in a quiet room (36 dB SPL) reads about this.
inline constexpr float kQuietRoomDb = 12;
// A microphone this far above that hisses, whatever the others hear; a healthy one stays under it
// in a room some 20 dB louder.
inline constexpr float kAboveQuietRoomDb = 24;
// A microphone this far above the quietest one hisses; a healthy one beside a dead or weak one
// stands less than 10 dB above it.
inline constexpr float kAboveQuietestDb = 15;

// `level`: what the microphone heard of the quiet room; `quietest`: the least any microphone of
// the device heard of it.
bool hisses(float level, float quietest);
// The microphones of `rooms` (each one's level in the quiet room) that hiss.
std::set<CheckType> hissing(const std::map<CheckType, float>& rooms);
// Those of them that hiss far above the quietest microphone, not only above a healthy one's quiet
// room: what a reason may say the other microphones heard.
std::set<CheckType> hissingAboveTheOthers(const std::map<CheckType, float>& rooms);

}  // namespace microphonehiss
