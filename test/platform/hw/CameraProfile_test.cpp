// The profile sections of the cameras, the depth scanner and the display and touch faults.
#include <gtest/gtest.h>

#include <fstream>

#include "DeviceFixture.h"
#include "hw/Profile.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace {

// Returns the raw JSON instead of a parsed profile, so a test can change single fields before it
// calls hw::Profile::parse. The name is a file name under devices/ without its ending:
// "iphone-8-worn" is looked up as devices/iphone-8-worn.json.
os::Value cameraProfile(const std::string& name) {
    auto path = os::Sandbox::shared().resourcePath("devices/" + name + ".json");
    EXPECT_TRUE(path.has_value()) << name;
    std::ifstream in(*path);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function called text instead of reading the stream into a string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return os::parseJSON(text);
}

class CameraSections : public kvtest::EnvironmentTest {};

TEST_F(CameraSections, AreReadWithTheirDefaults) {
    os::Value json = cameraProfile("iphone-15-pro");
    json["cameras"]["authorization"] = "denied";
    // "none" is the word for a permission prompt that gets no reply, and it is read as an empty
    // optional. That differs from leaving the field out, which gives true, as the plain profile
    // below shows.
    json["cameras"]["answer"] = "none";
    // The front scene leaves out its brightness to bring out the default of 0.25. The back scene
    // gives false where a rectangle could stand, which reads as no face.
    json["cameras"]["scenes"] = {
        {"front", {{"face", {{"x", 0.2}, {"y", 0.3}, {"width", 0.4}, {"height", 0.5}}}}},
        {"back", {{"brightness", 0.6}, {"face", false}}}};
    json["cameras"]["timeline"] = {{{"at", 2}, {"position", "back"}, {"brightness", 0.1}}};
    // A pixel may be given as a position alone or as a position followed by three colour parts. A
    // zone is x, y, width and height.
    json["faults"] = {{"display", {{"pixels", {{1, 2}, {3, 4, 255, 128, 0}}}}},
                      {"touch", {{"zones", {{0, 10, 20, 30}}}}}};
    const hw::Profile p = hw::Profile::parse(json, "read");
    // The size is asserted, not just expected, because the lines below index up to devices[4] and
    // must not run on a shorter list.
    ASSERT_EQ(p.cameras.devices.size(), 5u);
    EXPECT_EQ(p.cameras.devices[1].type, "telephoto");
    EXPECT_DOUBLE_EQ(p.cameras.devices[1].aperture, 2.8);
    EXPECT_EQ(p.cameras.devices[4].type, "depth");
    EXPECT_EQ(p.cameras.authorization, hw::AuthorizationStatus::Denied);
    EXPECT_FALSE(p.cameras.answer.has_value());
    ASSERT_TRUE(p.cameras.front.face);
    EXPECT_DOUBLE_EQ(p.cameras.front.face->height, 0.5);
    EXPECT_DOUBLE_EQ(p.cameras.front.brightness, 0.25) << "the default";
    EXPECT_DOUBLE_EQ(p.cameras.back.brightness, 0.6);
    EXPECT_FALSE(p.cameras.back.face);
    ASSERT_EQ(p.cameras.timeline.size(), 1u);
    EXPECT_DOUBLE_EQ(p.cameras.timeline[0].at, 2);
    EXPECT_DOUBLE_EQ(p.depth.verticesPerSecond, 800);
    const hw::Fault display = p.faults.of("display");
    ASSERT_EQ(display.pixels.size(), 2u);
    EXPECT_EQ(display.pixels[1], (hw::FaultPixel{3, 4, 255, 128, 0}));
    EXPECT_EQ(display.pixels[0], (hw::FaultPixel{1, 2, 0, 0, 0})) << "dead: black";
    const hw::Fault touch = p.faults.of("touch");
    ASSERT_EQ(touch.zones.size(), 1u);
    // The zone 0, 10, 20, 30 starts at x 0 and is 20 wide, so x 5 lies inside while x 20 is
    // already past it.
    EXPECT_TRUE(touch.zones[0].contains(5, 20));
    EXPECT_FALSE(touch.zones[0].contains(20, 20)) << "the right edge is outside";
    // A profile without the sections: the cameras come from the components later.
    const hw::Profile plain = hw::Profile::parse(cameraProfile("iphone-8-worn"), "worn");
    EXPECT_EQ(plain.cameras.authorization, hw::AuthorizationStatus::NotDetermined);
    // Comparing with a filled optional checks two things at once: that there is an answer, and
    // that it is yes.
    EXPECT_EQ(plain.cameras.answer, std::optional<bool>(true));
    EXPECT_TRUE(plain.faults.of("torch").dead);
}

// One way to damage a good profile and the complaint expected for it. spoil is a plain function
// pointer, so the lambdas given for it cannot capture anything.
struct BadCameraCase {
    const char* what;
    void (*spoil)(os::Value&);
    const char* field;
    const char* message;
};

class BadCameraSections : public kvtest::EnvironmentTest,
                          public ::testing::WithParamInterface<BadCameraCase> {};

TEST_P(BadCameraSections, AreRefusedNamingTheField) {
    const BadCameraCase& c = GetParam();
    // The file is read again for each case, so the damage done by one case cannot reach the next.
    os::Value json = cameraProfile("iphone-15-pro");
    c.spoil(json);
    try {
        hw::Profile::parse(json, "bad");
        // FAIL returns from the test, so a parse that accepts the damaged profile cannot pass
        // unnoticed. An exception of another type is not caught here and fails the test through
        // the framework.
        FAIL() << c.what << ": accepted";
    } catch (const hw::ProfileError& e) {
        // The path has to match in full, list indexes included, while the message only has to
        // contain the given words. Rewording a message is therefore cheap, but renaming a field
        // breaks its case.
        EXPECT_EQ(e.field(), c.field) << c.what;
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BadCameraSections,
    ::testing::Values(
        BadCameraCase{"camera type",
                      [](os::Value& j) { j["cameras"]["devices"][0]["type"] = "fisheye"; },
                      "cameras.devices[0].type", "one of wide"},
        BadCameraCase{"camera side",
                      [](os::Value& j) { j["cameras"]["devices"][2]["position"] = 1; },
                      "cameras.devices[2].position", "front, back"},
        BadCameraCase{"aperture", [](os::Value& j) { j["cameras"]["devices"][0]["aperture"] = 0; },
                      "cameras.devices[0].aperture", "from 0.5 to 64"},
        BadCameraCase{"camera typo", [](os::Value& j) { j["cameras"]["devices"][0]["isoo"] = 3; },
                      "cameras.devices[0].isoo", "unknown field"},
        BadCameraCase{"devices not a list", [](os::Value& j) { j["cameras"]["devices"] = 3; },
                      "cameras.devices", "must be a list"},
        BadCameraCase{"permission", [](os::Value& j) { j["cameras"]["authorization"] = "yes"; },
                      "cameras.authorization", "notDetermined"},
        BadCameraCase{
            "face outside",
            [](os::Value& j) {
                // Each number is between 0 and 1 on its own, but 0.8 + 0.4 = 1.2 reaches past the
                // right edge. The error names the face as a whole because no single field is at
                // fault.
                j["cameras"]["scenes"] = {
                    {"front", {{"face", {{"x", 0.8}, {"y", 0}, {"width", 0.4}, {"height", 0.2}}}}}};
            },
            "cameras.scenes.front.face", "inside the picture"},
        BadCameraCase{"brightness",
                      [](os::Value& j) {
                          j["cameras"]["scenes"] = {{"back", {{"brightness", 2}}}};
                      },
                      "cameras.scenes.back.brightness", "from 0 to 1"},
        BadCameraCase{"timeline side",
                      [](os::Value& j) {
                          // The entry has a time and a brightness but no side, so the path names a
                          // field that is absent from the input.
                          j["cameras"]["timeline"] = {{{"at", 1}, {"brightness", 0.3}}};
                      },
                      "cameras.timeline[0].position", "missing"},
        BadCameraCase{"timeline time",
                      [](os::Value& j) {
                          j["cameras"]["timeline"] = {{{"at", -1}, {"position", "back"}}};
                      },
                      "cameras.timeline[0].at", "from 0"},
        BadCameraCase{"depth rate", [](os::Value& j) { j["depth"]["verticesPerSecond"] = -5; },
                      "depth.verticesPerSecond", "from 0"},
        BadCameraCase{"depth typo", [](os::Value& j) { j["depth"]["speed"] = 5; }, "depth.speed",
                      "unknown field"},
        BadCameraCase{"pixel",
                      [](os::Value& j) {
                          j["faults"] = {{"display", {{"pixels", {{1}}}}}};
                      },
                      "faults.display.pixels[0]", "[x, y]"},
        BadCameraCase{"pixel colour",
                      [](os::Value& j) {
                          // The position and the first two colour parts are acceptable; only the
                          // 300 at index 4 is out of range, and the path ends in that index.
                          j["faults"] = {{"display", {{"pixels", {{1, 2, 3, 4, 300}}}}}};
                      },
                      "faults.display.pixels[0][4]", "from 0 to 255"},
        BadCameraCase{"pixels elsewhere",
                      [](os::Value& j) {
                          // The pixel itself is well formed. It is refused because the speaker
                          // does not take this field, which the display does.
                          j["faults"] = {{"speaker", {{"pixels", {{1, 2}}}}}};
                      },
                      "faults.speaker.pixels", "unknown field"},
        BadCameraCase{"fault field typo",
                      [](os::Value& j) {
                          j["faults"] = {{"speaker", {{"ded", true}}}};
                      },
                      "faults.speaker.ded", "unknown field; did you mean 'dead'?"},
        BadCameraCase{"zone",
                      [](os::Value& j) {
                          j["faults"] = {{"touch", {{"zones", {{1, 2, 3}}}}}};
                      },
                      "faults.touch.zones[0]", "[x, y, width, height]"},
        BadCameraCase{"zones not a list",
                      [](os::Value& j) {
                          j["faults"] = {{"touch", {{"zones", 4}}}};
                      },
                      "faults.touch.zones", "must be a list"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "devices not a list"
        // becomes "devices_not_a_list". Two cases must not end up with the same name.
        std::string name = info.param.what;
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
