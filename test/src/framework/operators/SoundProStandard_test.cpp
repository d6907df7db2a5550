// Reading the loudness standard, which the server may replace: the key each tone uses, the entry
// of a play, and the band a main decibel must lie in.
#include "framework/operators/SoundProStandard.h"

#include <gtest/gtest.h>

namespace {

// Gives each key an empty object as its value, which is enough for choosing keys: the choice rests
// on the key text alone, so no entries are needed here.
os::Value standardWithKeys(std::initializer_list<const char*> keys) {
    os::Value standard = os::Value::object();
    for (const char* key : keys) standard[key] = os::Value::object();
    return standard;
}

TEST(SoundProStandardTest, EachToneUsesItsOwnKeyOrTheNearestOne) {
    const std::vector<int> tones = {300, 2000, 8000, 12000};
    struct Case {
        os::Value standard;
        std::vector<std::string> keys;
    };
    // The nearest key wins: 8000 lies 200 from "8200" and 3000 from "11000", and with only "300"
    // and "2000" on offer, 8000 and 12000 both fall to "2000". A standard without keys, or one
    // that is a list, still yields one "0" per tone, so the result stays as long as the tones.
    const Case cases[] = {
        {standardWithKeys({"300", "2000", "8000", "12000"}), {"300", "2000", "8000", "12000"}},
        {standardWithKeys({"250", "1900", "8200", "11000"}), {"250", "1900", "8200", "11000"}},
        {standardWithKeys({"300", "2000"}), {"300", "2000", "2000", "2000"}},
        {os::Value::object(), {"0", "0", "0", "0"}},
        {os::Value::array({1, 2}), {"0", "0", "0", "0"}},
        // Keys that are no plain numbers are read as leniently as any number of the app.
        {standardWithKeys({"abc", "-5"}), {"abc", "abc", "abc", "abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard.dump());
        EXPECT_EQ(SoundProStandard::keysForTones(c.standard, tones), c.keys);
    }
    // The first key is beyond the 64-bit range and the second is its minimum, where a plain signed
    // subtraction of a tone would overflow. Just the count is checked, leaving open which key
    // wins.
    const auto huge = SoundProStandard::keysForTones(
        standardWithKeys({"99999999999999999999999", "-9223372036854775808"}), tones);
    EXPECT_EQ(huge.size(), tones.size());
}

TEST(SoundProStandardTest, APlayHasAnEntryOnlyWhenEveryLevelAndBothNumbersExist) {
    // The levels run tone key, microphone, output, channel, volume. Only "0.5" is whole; the other
    // volumes share its path, so each miss comes from the entry itself.
    const os::Value standard = os::parseJSON(R"({"2000": {"bottommic": {"speaker": {"Dual": {
        "0.5": {"MEAN": 70.5, "SD": 3},
        "0.6": {"MEAN": 72},
        "0.7": {"MEAN": "72", "SD": 3},
        "0.8": [1, 2],
        "0.9": {"MEAN": 1e300, "SD": 1e300}}}}}})");
    const auto found =
        SoundProStandard::entry(standard, "2000", "bottommic", "speaker", "Dual", "0.5");
    ASSERT_TRUE(found);
    EXPECT_FLOAT_EQ(found->mean, 70.5f);
    EXPECT_FLOAT_EQ(found->sd, 3.0f);
    // In turn: no SD, a MEAN given as text, a list instead of an object, numbers that fit a double
    // but exceed a float's range of about 3.4e38, and a volume that is absent.
    for (const char* volume : {"0.6", "0.7", "0.8", "0.9", "1.0"})
        EXPECT_FALSE(
            SoundProStandard::entry(standard, "2000", "bottommic", "speaker", "Dual", volume))
            << volume;
    // One level is changed at a time from the path that was found above, so a lookup that ignored
    // that level would show here.
    EXPECT_FALSE(SoundProStandard::entry(standard, "2000", "topmic", "speaker", "Dual", "0.5"));
    EXPECT_FALSE(SoundProStandard::entry(standard, "2000", "bottommic", "receiver", "Dual", "0.5"));
    EXPECT_FALSE(SoundProStandard::entry(standard, "2000", "bottommic", "speaker", "Left", "0.5"));
    EXPECT_FALSE(SoundProStandard::entry(os::Value("text"), "2000", "a", "b", "c", "d"));
}

TEST(SoundProStandardTest, TheBandsEdgesPass) {
    // One SD either side of the mean, edges included: 70 ± 3 accepts 67 to 73, and 66 and 74 fall
    // just outside.
    const SoundProStandard::Entry entry{70.0f, 3.0f};
    for (int d : {67, 70, 73}) EXPECT_TRUE(SoundProStandard::withinStandard(d, entry)) << d;
    for (int d : {66, 74, 0}) EXPECT_FALSE(SoundProStandard::withinStandard(d, entry)) << d;
}

// A value stands as a standard only when it holds an entry five levels down; any other shape is no
// standard, however much of one it looks like.
TEST(SoundProStandardTest, AValueIsAStandardOnlyWhenItHoldsAnEntry) {
    // Puts the entry at the full depth under a valid path, so the verdict on these rows depends on
    // the entry alone.
    const auto nested = [](os::Value entry) {
        return os::Value{
            {"300", {{"bottommic", {{"speaker", {{"Dual", {{"0.2", std::move(entry)}}}}}}}}}};
    };
    struct Case {
        const char* name;
        os::Value value;
        bool standard;
    };
    // In the second row the empty "2000" must not end the search before "300" is reached. Its
    // ["300"] strips the outer level that nested() added, which would otherwise make the entry one
    // level too deep.
    const Case cases[] = {
        {"an entry", nested({{"MEAN", 75}, {"SD", 3}}), true},
        {"an entry beside an empty frequency",
         {{"2000", os::Value::object()}, {"300", nested({{"MEAN", 75}, {"SD", 3}})["300"]}},
         true},
        {"number", 5, false},
        {"text", "x", false},
        {"true", true, false},
        {"empty list", os::Value::array(), false},
        {"empty object", os::Value::object(), false},
        {"flat table", {{"VOLUME", 1}}, false},
        {"entry at the top", {{"MEAN", 75}, {"SD", 3}}, false},
        {"entry a level deeper", nested({{"x", {{"MEAN", 75}, {"SD", 3}}}}), false},
        {"no spread", nested({{"MEAN", 75}}), false},
        {"no mean", nested({{"SD", 3}}), false},
        {"text mean", nested({{"MEAN", "75"}, {"SD", 3}}), false},
        {"text spread", nested({{"MEAN", 75}, {"SD", "3"}}), false},
        {"mean past single precision", nested({{"MEAN", 1e300}, {"SD", 3}}), false},
        {"spread past single precision", nested({{"MEAN", 75}, {"SD", -1e300}}), false},
        {"a list in place of a level",
         {{"300", {{"bottommic", {{"speaker", os::Value::array({{{"MEAN", 75}, {"SD", 3}}})}}}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoundProStandard::isStandard(c.value), c.standard);
    }
}

}  // namespace
