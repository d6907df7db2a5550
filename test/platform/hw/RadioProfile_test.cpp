// The profile's radio and photo-library sections: what a shipped profile says, and how a bad
// section is refused naming its field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/Profile.h"
#include "os/Sandbox.h"

namespace {

// Gives a freshly parsed copy of a shipped profile, so a test can edit it and hand it to the
// parser or the device while the resource itself stays unchanged. A name with no resource is
// reported as a test failure carrying that name.
os::Value shippedJson(const std::string& name) {
    auto path = os::Sandbox::shared().resourcePath("devices/" + name + ".json");
    EXPECT_TRUE(path.has_value()) << name;
    std::ifstream in(*path);
    return os::parseJSON(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

class RadioProfileTest : public kvtest::DeviceTest {};

TEST_F(RadioProfileTest, ShippedSectionsAreRead) {
    loadDevice("iphone-15-pro");
    // Held by value, so the checks below keep reading this profile even after loadDevice is called
    // again further down.
    const hw::Profile p = device().profile();
    // The size checks before an index are ASSERTs because they end the test; an EXPECT would go on
    // to read an element that may not exist.
    ASSERT_EQ(p.nfc.tags.size(), 1u);
    EXPECT_EQ(p.nfc.tags[0].after, 2);
    EXPECT_EQ(p.nfc.tags[0].message.size(), 55u);
    // The message is compared as raw bytes, not as the hex text a profile is written in. The
    // explicit length 4 makes the expected string independent of any NUL.
    EXPECT_EQ(p.nfc.tags[0].message.substr(0, 4), std::string("\x91\x01\x18\x55", 4));
    EXPECT_TRUE(p.bluetooth.poweredOn);
    ASSERT_EQ(p.bluetooth.peripherals.size(), 2u);
    EXPECT_EQ(p.bluetooth.peripherals[0].services, std::vector<std::string>{"180D"});
    EXPECT_EQ(p.photos.authorization, hw::Profile::PhotoAuthorization::NotDetermined);
    // The answer is optional, and an empty one never equals a value, so this also proves that the
    // profile gives an answer.
    EXPECT_EQ(p.photos.answer, hw::Profile::PhotoAuthorization::Authorized);
    ASSERT_EQ(p.photos.albums.size(), 3u);
    EXPECT_TRUE(p.photos.albums[0].savedPhotos);
    EXPECT_EQ(p.photos.albums[0].videos, 37);

    // The worn phones keep their surroundings; only their parts are worn.
    loadDevice("iphone-8-worn");
    EXPECT_TRUE(device().fault("nfc").dead);
    EXPECT_TRUE(device().fault("bluetooth").dead);
    EXPECT_EQ(device().profile().nfc.tags.size(), 1u);
    loadDevice("iphone-15-pro-water-damaged");
    EXPECT_TRUE(device().fault("nfc").dead);
    os::Value weak = shippedJson("iphone-15-pro-water-damaged");
    // Assigning the whole entry replaces whatever bluetooth fault the file had. With only a gain
    // given, the part must come out weakened but not dead, which the last check confirms.
    weak["faults"]["bluetooth"] = {{"gainDb", -36}};
    device().loadProfile(weak);
    EXPECT_EQ(device().fault("bluetooth").gainDb, -36);
    EXPECT_FALSE(device().fault("bluetooth").dead);
}

TEST_F(RadioProfileTest, OptionalSectionsHaveDefaults) {
    os::Value json = shippedJson("iphone-8");
    // Starting from a complete profile and removing these four keys leaves the rest valid, so what
    // the parser fills in for them is all that is being tested.
    for (const char* key : {"nfc", "bluetooth", "peers", "photos"}) json.erase(key);
    json["peers"] = {{{"displayName", "P"}, {"serviceType", "kestrelvale"}}};
    // The answer "none" parses to an empty optional, not to a status of its own. The album gives
    // just a photo count, so its name and kind must come from defaults.
    json["photos"] = {{"answer", "none"}, {"albums", {{{"photos", 2}}}}};
    const hw::Profile p = hw::Profile::parse(json, "t");
    EXPECT_TRUE(p.nfc.tags.empty());
    EXPECT_TRUE(p.bluetooth.poweredOn);
    ASSERT_EQ(p.peers.size(), 1u);
    EXPECT_EQ(p.peers[0].after, 1);
    // Joined with && and ||, these two lines pin five defaults: the three abilities start on,
    // while inviting and replying start off.
    EXPECT_TRUE(p.peers[0].advertises && p.peers[0].browses && p.peers[0].acceptsInvitations);
    EXPECT_FALSE(p.peers[0].invites || p.peers[0].reply);
    EXPECT_FALSE(p.photos.answer.has_value());
    ASSERT_EQ(p.photos.albums.size(), 1u);
    EXPECT_EQ(p.photos.albums[0].name, "");
    EXPECT_FALSE(p.photos.albums[0].savedPhotos);
}

// One way to break a valid profile. The spoil function edits the JSON in place, field is the full
// path the error must name, list index included, and message is a fragment its text must contain.
struct BadSection {
    const char* what;
    std::function<void(os::Value&)> spoil;
    const char* field;
    const char* message;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BadSection;
// without it a failing case would be printed as raw bytes.
void PrintTo(const BadSection& c, std::ostream* os) {
    *os << c.what;
}

// DeviceTest is a plain fixture, so the parameter interface is mixed in here to make GetParam
// available to TEST_P.
class BadRadioSections : public kvtest::DeviceTest,
                         public ::testing::WithParamInterface<BadSection> {};

TEST_P(BadRadioSections, AreRefusedNamingTheField) {
    const BadSection& c = GetParam();
    os::Value json = shippedJson("iphone-8");
    c.spoil(json);
    try {
        hw::Profile::parse(json, "bad");
        // Reached only when parse returns normally. An exception of another type is not caught
        // here and GoogleTest reports it as a failure too.
        FAIL() << c.what << ": accepted";
    } catch (const hw::ProfileError& e) {
        EXPECT_EQ(e.field(), c.field) << e.what();
        // Only a fragment is looked for, so the wording around it can change without touching the
        // table.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BadRadioSections,
    ::testing::Values(
        BadSection{"tag not hex", [](os::Value& j) { j["nfc"]["tags"][0]["message"] = "D1 0G"; },
                   "nfc.tags[0].message", "hex"},
        BadSection{"odd hex digits", [](os::Value& j) { j["nfc"]["tags"][0]["message"] = "D10"; },
                   "nfc.tags[0].message", "odd"},
        BadSection{"split byte", [](os::Value& j) { j["nfc"]["tags"][0]["message"] = "D 1"; },
                   "nfc.tags[0].message", "split"},
        BadSection{"tag delay", [](os::Value& j) { j["nfc"]["tags"][0]["after"] = -1; },
                   "nfc.tags[0].after", "between"},
        BadSection{"nfc member", [](os::Value& j) { j["nfc"]["reader"] = true; }, "nfc.reader",
                   "unknown"},
        BadSection{"power", [](os::Value& j) { j["bluetooth"]["poweredOn"] = "yes"; },
                   "bluetooth.poweredOn", "true or false"},
        BadSection{"rssi", [](os::Value& j) { j["bluetooth"]["peripherals"][0]["rssi"] = 40; },
                   "bluetooth.peripherals[0].rssi", "between"},
        BadSection{"peers not a list", [](os::Value& j) { j["peers"] = os::Value::object(); },
                   "peers", "list"},
        BadSection{"more phones than a room holds",
                   [](os::Value& j) {
                       j["peers"] = os::Value::array();
                       // The bound is inclusive on purpose: i runs from 0 to 100 and makes 101
                       // peers, one over the limit. The expected text spells out both numbers, so
                       // it has to change together with kMaxNearbyPeers.
                       for (size_t i = 0; i <= hw::kMaxNearbyPeers; ++i)
                           j["peers"].push_back(
                               {{"displayName", "P" + std::to_string(i)}, {"serviceType", "s"}});
                   },
                   "peers", "at most 100 phones nearby, not 101"},
        BadSection{"peer without type",
                   [](os::Value& j) {
                       j["peers"] = {{{"displayName", "P"}}};
                   },
                   "peers[0].serviceType", "missing"},
        BadSection{"peer info not text",
                   [](os::Value& j) {
                       // The two required members are present, so the number under "k" is what
                       // gets refused, and the path goes down to that key.
                       j["peers"] = {{{"displayName", "P"},
                                      {"serviceType", "s"},
                                      {"discoveryInfo", {{"k", 1}}}}};
                   },
                   "peers[0].discoveryInfo.k", "text"},
        BadSection{"photo status", [](os::Value& j) { j["photos"]["authorization"] = "yes"; },
                   "photos.authorization", "notDetermined"},
        BadSection{"photo answer undetermined",
                   [](os::Value& j) { j["photos"]["answer"] = "notDetermined"; }, "photos.answer",
                   "answer"},
        BadSection{"album kind", [](os::Value& j) { j["photos"]["albums"][0]["kind"] = "event"; },
                   "photos.albums[0].kind", "savedPhotos"},
        BadSection{"album count", [](os::Value& j) { j["photos"]["albums"][0]["photos"] = 1.5; },
                   "photos.albums[0].photos", "whole"}));

}  // namespace
