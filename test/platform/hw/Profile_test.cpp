/*
 * Checks how device profiles are read: the shipped ones load with the hardware they should have,
 * and faulty ones are refused with an error that names the field. Most refusals start from a valid
 * shipped profile, change one thing in its JSON and hand it to Profile::parse, which throws
 * ProfileError. The tests at the end go through the device's own loading calls, where names, file
 * kinds, sizes and nesting matter too. They also check that a refused profile leaves the current
 * one in place.
 */
#include "hw/Profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "DeviceFixture.h"
#include "hw/AudioRoute.h"
#include "hw/Device.h"
#include "os/Sandbox.h"

namespace {

using hw::Component;

// Gives the caller its own JSON value, parsed anew from the resource at each call, so a test may
// spoil it without touching the loaded device or another test.
os::Value shippedProfile(const std::string& name) {
    auto path = os::Sandbox::shared().resourcePath("devices/" + name + ".json");
    EXPECT_TRUE(path.has_value()) << name;
    std::ifstream in(*path);
    // The extra parentheses around the first argument keep the line from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return os::parseJSON(text);
}

// The two lists are samples of the hardware, not a full inventory: a component in neither list
// goes unchecked for that device.
struct ShippedCase {
    const char* name;
    const char* model;
    hw::Idiom idiom;
    std::vector<Component> has;
    std::vector<Component> lacks;
};

// Lets GoogleTest print the profile's name for a failing case instead of the struct's bytes.
void PrintTo(const ShippedCase& c, std::ostream* os) {
    *os << c.name;
}

class ShippedProfiles : public kvtest::DeviceTest,
                        public ::testing::WithParamInterface<ShippedCase> {};

TEST_P(ShippedProfiles, LoadWithTheirHardware) {
    const ShippedCase& c = GetParam();
    loadDevice(c.name);
    EXPECT_EQ(device().profileName(), c.name);
    EXPECT_EQ(device().modelIdentifier(), c.model);
    EXPECT_EQ(device().userInterfaceIdiom(), c.idiom);
    // The part's name is added to the message because the loop would otherwise not tell which
    // component failed.
    for (Component part : c.has)
        EXPECT_TRUE(device().hasComponent(part)) << hw::componentName(part);
    for (Component part : c.lacks)
        EXPECT_FALSE(device().hasComponent(part)) << hw::componentName(part);
}

// The devices are picked to differ in the parts apps branch on: an island against a home button,
// Face ID against Touch ID, cellular against none. The iPod counts as a phone by idiom although it
// has no cellular part.
INSTANTIATE_TEST_SUITE_P(
    Devices, ShippedProfiles,
    ::testing::Values(
        ShippedCase{"iphone-15-pro",
                    "iPhone16,1",
                    hw::Idiom::Phone,
                    {Component::DynamicIsland, Component::Cellular, Component::FaceID},
                    {Component::HomeButton, Component::TouchID, Component::ForceTouch}},
        ShippedCase{
            "iphone-8",
            "iPhone10,1",
            hw::Idiom::Phone,
            {Component::HomeButton, Component::TouchID, Component::ForceTouch, Component::Cellular},
            {Component::DynamicIsland, Component::FaceID}},
        ShippedCase{"ipad-air-wifi",
                    "iPad13,16",
                    hw::Idiom::Pad,
                    {Component::WiFi, Component::TouchID},
                    {Component::Cellular, Component::Receiver, Component::GPS}},
        ShippedCase{"ipod-touch-7",
                    "iPod9,1",
                    hw::Idiom::Phone,
                    {Component::HomeButton, Component::HeadphoneJack},
                    {Component::Cellular, Component::TouchID, Component::GPS}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            // Hyphens are not allowed in GoogleTest parameter names, so iphone-8 becomes iphone_8.
            if (ch == '-') ch = '_';
        }
        return name;
    });

// A change to a valid profile and the field the error must name.
struct BadCase {
    const char* what;
    std::function<void(os::Value&)> spoil;
    const char* field;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

class BadProfiles : public kvtest::DeviceTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadProfiles, AreRefusedNamingTheField) {
    const BadCase& c = GetParam();
    // Parsed anew for each case, so a case carries its own change and no other. The iPhone 8 is
    // the base, so the positions and parts named in the table are those of its profile.
    os::Value json = shippedProfile("iphone-8");
    c.spoil(json);
    try {
        hw::Profile::parse(json, "bad");
        // Ends the test here when the spoiled profile was taken; an exception of another type
        // would not be caught below and would fail the test as well.
        FAIL() << c.what << ": accepted";
    } catch (const hw::ProfileError& e) {
        EXPECT_EQ(e.field(), c.field) << c.what;
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        // Searching backwards from position 0 can match at the very start alone, so this demands
        // that the text opens with the field's path.
        EXPECT_EQ(std::string(e.what()).rfind(c.field, 0), 0u) << e.what();
    }
}

// Some neighbouring cases reach different checks of one field. The value 1e15 is floating point
// and must be refused as not a whole number, while the integer 99999999999999 must get as far as
// the comparison with the capacity. Signal bars of 5 break the range, 2.5 the whole number. A
// scale of 0 is blamed on the scale, but 1e-9 is positive and is blamed on the bounds. The index
// in components[30] is the length of the iPhone 8's list, so it moves when that list grows.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadProfiles,
    ::testing::Values(
        BadCase{"no model", [](os::Value& j) { j.erase("modelIdentifier"); }, "modelIdentifier",
                "missing"},
        BadCase{"empty name", [](os::Value& j) { j["deviceName"] = ""; }, "deviceName",
                "must not be empty"},
        BadCase{"odd version", [](os::Value& j) { j["systemVersion"] = "16..7"; }, "systemVersion",
                "17.5.1"},
        BadCase{"idiom", [](os::Value& j) { j["idiom"] = "watch"; }, "idiom", "phone or pad"},
        BadCase{"default microphone",
                [](os::Value& j) { j["audio"]["defaultMicrophone"] = "headsetMicrophone"; },
                "audio.defaultMicrophone", "must be bottomMicrophone"},
        BadCase{"zero scale", [](os::Value& j) { j["screen"]["scale"] = 0; }, "screen.scale",
                "positive"},
        BadCase{"bounds shape", [](os::Value& j) { j["screen"]["bounds"] = {375}; },
                "screen.bounds", "[width, height]"},
        BadCase{"inset text", [](os::Value& j) { j["screen"]["safeAreaInsets"]["top"] = "20"; },
                "screen.safeAreaInsets.top", "must be a number"},
        // Screens that drew as a blank 1x1 picture, or asked for gigabytes for one.
        BadCase{"screen too wide", [](os::Value& j) { j["screen"]["bounds"] = {20000, 852}; },
                "screen.bounds", "cannot be drawn"},
        BadCase{"screen too large at its scale",
                [](os::Value& j) {
                    // The scale counts towards the limit: 3000 points at scale 3 make 9000 by 9000
                    // pixels, 81 million in all. The error still names the bounds and not the
                    // scale.
                    j["screen"]["bounds"] = {3000, 3000};
                    j["screen"]["scale"] = 3;
                },
                "screen.bounds", "cannot be drawn"},
        BadCase{"screen under a pixel", [](os::Value& j) { j["screen"]["bounds"] = {0.001, 0.001}; },
                "screen.bounds", "cannot be drawn"},
        // Drawable, but no screen of the app fits: the run could never end.
        BadCase{"screen half a point wide", [](os::Value& j) { j["screen"]["bounds"] = {0.5, 852}; },
                "screen.bounds", "at least 320 by 480 points"},
        BadCase{"screen a strip", [](os::Value& j) { j["screen"]["bounds"] = {375, 100}; },
                "screen.bounds", "at least 320 by 480 points"},
        // Ticks since boot that no counter holds.
        BadCase{"uptime near the largest number", [](os::Value& j) { j["uptime"] = 1.7e308; },
                "uptime", "between 0 and 315576000"},
        BadCase{"uptime the largest whole number",
                [](os::Value& j) { j["uptime"] = UINT64_MAX; }, "uptime", "between 0 and"},
        BadCase{"uptime negative", [](os::Value& j) { j["uptime"] = -1; }, "uptime",
                "between 0 and"},
        BadCase{"scale under a pixel", [](os::Value& j) { j["screen"]["scale"] = 1e-9; },
                "screen.bounds", "cannot be drawn"},
        BadCase{"native screen too large",
                [](os::Value& j) { j["screen"]["nativeBounds"] = {1e6, 1e6}; },
                "screen.nativeBounds", "cannot be drawn"},
        BadCase{"free above capacity", [](os::Value& j) { j["storage"]["free"] = 1e15; },
                "storage.free", "whole number"},
        BadCase{"free exceeds", [](os::Value& j) { j["storage"]["free"] = 99999999999999ULL; },
                "storage.free", "capacity"},
        BadCase{"page size", [](os::Value& j) { j["memory"]["pageSize"] = 3000; },
                "memory.pageSize", "power of two"},
        BadCase{"ticks per core", [](os::Value& j) { j["cpu"]["ticks"].erase(0); }, "cpu.ticks",
                "per logical core"},
        BadCase{"interface flag",
                [](os::Value& j) {
                    // The first flag is a known one, so the error has to point at position 1 and
                    // not at the list as a whole.
                    j["network"]["interfaces"][1]["flags"] = {"up", "fast"};
                },
                "network.interfaces[1].flags[1]", "unknown interface flag"},
        BadCase{"interface name", [](os::Value& j) { j["network"]["interfaces"][2].erase("name"); },
                "network.interfaces[2].name", "missing"},
        BadCase{"reachability", [](os::Value& j) { j["network"]["reachability"] = "lte"; },
                "network.reachability", "wifi, cellular or none"},
        BadCase{"battery level", [](os::Value& j) { j["battery"]["level"] = 1.5; }, "battery.level",
                "between 0 and 1"},
        BadCase{"battery timeline",
                [](os::Value& j) {
                    // The time is valid and the state is not, so the path must lead through the
                    // list to the state of entry 0.
                    j["battery"]["timeline"] = {{{"at", 5}, {"state", "hot"}}};
                },
                "battery.timeline[0].state", "unplugged, charging or full"},
        BadCase{"component", [](os::Value& j) { j["components"].push_back("antenna"); },
                "components[30]", "unknown component 'antenna'"},
        BadCase{"broken absent", [](os::Value& j) { j["broken"] = {"faceID"}; }, "broken",
                "'faceID' is not a component"},
        BadCase{"carrier without cellular",
                [](os::Value& j) {
                    // A reference, so the erase below changes the profile itself and not a copy.
                    auto& c = j["components"];
                    // The iPhone 8 lists cellular, so the search finds an element to erase. The
                    // carrier section stays behind, and the contradiction is reported on the
                    // carrier, not on the component list.
                    c.erase(std::find(c.begin(), c.end(), "cellular"));
                },
                "carrier", "cellular component"},
        BadCase{"carrier mcc", [](os::Value& j) { j["carrier"]["mcc"] = 466; }, "carrier.mcc",
                "must be text"},
        BadCase{"signal bars", [](os::Value& j) { j["carrier"]["signalBars"] = 5; },
                "carrier.signalBars", "between 0 and 4"},
        BadCase{"half a bar", [](os::Value& j) { j["carrier"]["signalBars"] = 2.5; },
                "carrier.signalBars", "whole number"},
        BadCase{"no languages", [](os::Value& j) { j["languages"] = os::Value::array(); },
                "languages", "at least one"},
        BadCase{"root path", [](os::Value& j) { j["rootFiles"] = {"/bin/../../etc/passwd"}; },
                "rootFiles[0]", "absolute path"},
        BadCase{"permission", [](os::Value& j) { j["location"]["authorization"] = "sometimes"; },
                "location.authorization", "whenInUse"},
        BadCase{"fix latitude", [](os::Value& j) { j["location"]["fixes"][0]["latitude"] = 91; },
                "location.fixes[0].latitude", "between -90 and 90"},
        BadCase{"host fact", [](os::Value& j) { j["host"] = {"gpu"}; }, "host", "'gpu'"},
        BadCase{"typo", [](os::Value& j) { j["batery"] = os::Value::object(); }, "batery",
                "unknown field"},
        BadCase{"section typo", [](os::Value& j) { j["screen"]["scael"] = 2; }, "screen.scael",
                "unknown field"},
        BadCase{"no identifier", [](os::Value& j) { j.erase("deviceIdentifier"); },
                "deviceIdentifier", "missing"},
        BadCase{"fault part", [](os::Value& j) { j["faults"] = {{"antenna", {{"dead", true}}}}; },
                "faults.antenna", "unknown part"},
        // A slip of the keys gets the part it was meant for, in any case.
        BadCase{"misspelt fault part",
                [](os::Value& j) { j["faults"] = {{"speakr", {{"dead", true}}}}; },
                "faults.speakr", "unknown part; did you mean 'speaker'?"},
        BadCase{"fault part in another case",
                [](os::Value& j) { j["faults"] = {{"FrontMicrophone", {{"gainDb", -6}}}}; },
                "faults.FrontMicrophone", "unknown part; did you mean 'frontMicrophone'?"},
        BadCase{"misspelt accessory part",
                [](os::Value& j) { j["faults"] = {{"headsetMicrophon", {{"dead", true}}}}; },
                "faults.headsetMicrophon", "did you mean 'headsetMicrophone'?"},
        BadCase{"fault of a part nothing simulates",
                [](os::Value& j) { j["faults"] = {{"notch", {{"dead", true}}}}; },
                "faults.notch", "not simulated"},
        BadCase{"fault of a part the model lacks",
                [](os::Value& j) { j["faults"] = {{"lidar", {{"dead", true}}}}; },
                "faults.lidar", "is not a component of this device"},
        BadCase{"fault field", [](os::Value& j) { j["faults"] = {{"speaker", {{"rattle", 1}}}}; },
                "faults.speaker.rattle", "unknown field"},
        BadCase{"slow part that carries no data",
                [](os::Value& j) { j["faults"] = {{"speaker", {{"bandwidthKBps", 10}}}}; },
                "faults.speaker.bandwidthKBps", "unknown field"},
        BadCase{"slow radio",
                [](os::Value& j) { j["faults"] = {{"wifi", {{"bandwidthKBps", 0}}}}; },
                "faults.wifi.bandwidthKBps", "from 0.01"},
        BadCase{"link field",
                [](os::Value& j) { j["network"]["links"] = {{"wifi", {{"speed", 10}}}}; },
                "network.links.wifi.speed", "unknown"},
        BadCase{"link bandwidth",
                [](os::Value& j) { j["network"]["links"] = {{"cellular", {{"bandwidthKBps", -1}}}}; },
                "network.links.cellular.bandwidthKBps", ""},
        BadCase{"fault gain",
                [](os::Value& j) { j["faults"] = {{"receiver", {{"gainDb", "-6"}}}}; },
                "faults.receiver.gainDb", "number"},
        BadCase{"fault distortion",
                [](os::Value& j) { j["faults"] = {{"speaker", {{"distortion", 1.5}}}}; },
                "faults.speaker.distortion", "from 0 to 1"},
        BadCase{"acoustic path",
                [](os::Value& j) { j["acoustics"] = {{"paths", {{"speaker", {{"camera", -3}}}}}}; },
                "acoustics.paths.speaker.camera", "not a microphone"},
        BadCase{"record permission",
                [](os::Value& j) { j["acoustics"] = {{"recordPermission", "maybe"}}; },
                "acoustics.recordPermission", "undetermined, granted or denied"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            // The names hold spaces and may hold other signs, so whatever is not a letter or digit
            // is replaced. The cast is needed because isalnum is undefined for negative char
            // values. Two cases must not end up with the same name, as GoogleTest requires them to
            // be unique.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

class ProfileLoading : public kvtest::DeviceTest {};

// The data source heard when none is preferred comes first: the profile's default microphone, else
// the first of bottom, front, back and top the device has.
TEST_F(ProfileLoading, TheDefaultMicrophoneComesFirst) {
    using V = std::vector<std::string>;
    // The iPod shows the profile's default at work: by the fixed order its back microphone would
    // precede the top one, yet top is first. The other two lists agree with the fixed order.
    for (const auto& [profile, sources] :
         {std::pair{"ipod-touch-7", V{hw::kOrientationTop, hw::kOrientationBack}},
          {"ipad-air-wifi", V{hw::kOrientationBack, hw::kOrientationTop}},
          {"iphone-8", V{hw::kOrientationBottom, hw::kOrientationFront, hw::kOrientationBack}}}) {
        loadDevice(profile);
        // Compared as whole lists, so both the order and the absence of further microphones are
        // checked.
        EXPECT_EQ(device().audio().dataSources(), sources) << profile;
    }
}

// The bounds at their edges: a screen of 320 by 480 points and an uptime of ten years are taken,
// a point narrower or shorter and a second longer are not.
TEST_F(ProfileLoading, TheSmallestScreenAndTheLongestUptimeAreTaken) {
    // Ten years of 365.25 days are 3652.5 * 86400 = 315576000 s, the largest uptime taken. The
    // refused cases miss one limit by one unit and keep the other values in range, so the named
    // field is unambiguous.
    struct Case {
        double width, height, uptime;
        const char* field;  // the field refused; nullptr: taken
    };
    for (const Case& c :
         {Case{320, 480, 315576000, nullptr}, Case{319, 480, 0, "screen.bounds"},
          Case{320, 479, 0, "screen.bounds"}, Case{375, 667, 315576001, "uptime"}}) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height << ", up " << c.uptime);
        os::Value json = shippedProfile("iphone-8");
        json["screen"]["bounds"] = {c.width, c.height};
        // The native size follows the points at a factor of two, so it stays in step with the
        // changed bounds and does not become a second reason for a refusal.
        json["screen"]["nativeBounds"] = {c.width * 2, c.height * 2};
        json["uptime"] = c.uptime;
        try {
            hw::Profile::parse(json, "edges");
            // Reached when parse did not throw, which is right just for the case whose field is
            // null.
            EXPECT_FALSE(c.field) << "accepted";
        } catch (const hw::ProfileError& e) {
            EXPECT_EQ(e.field(), c.field ? c.field : "") << e.what();
        }
    }
}

// Loading is all or nothing: the new profile is checked before it replaces the old one.
TEST_F(ProfileLoading, ABadProfileKeepsTheCurrentOne) {
    loadDevice("iphone-8");
    os::Value json = shippedProfile("iphone-15-pro");
    json["screen"]["scale"] = -2;
    // The name given here would become the profile's name if it were taken, so the checks below
    // would notice even a partial switch.
    EXPECT_THROW(device().loadProfile(json, "broken"), hw::ProfileError);
    EXPECT_EQ(device().profileName(), "iphone-8");
    EXPECT_EQ(device().modelIdentifier(), "iPhone10,1");
}

TEST_F(ProfileLoading, NamesAndFilesAreChecked) {
    // A path that leaves the devices folder, a name with no profile, an empty name and one with a
    // space must all end in a ProfileError.
    for (const char* name : {"../config/Info", "no-such-phone", "", "iphone 8"}) {
        EXPECT_THROW(device().load(name), hw::ProfileError) << name;
    }
    // The name may carry its extension; this loads the same profile as the bare name.
    EXPECT_NO_THROW(device().load("iphone-8.json"));

    auto bad = env.root() / "phone.json";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded. The text is 20 bytes long and stops where a value should begin, so
    // the error lies at column 21, one past the last byte.
    std::ofstream(bad) << "{\"modelIdentifier\": ";
    try {
        device().loadFile(bad);
        FAIL() << "malformed JSON accepted";
    } catch (const hw::ProfileError& e) {
        EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("phone.json"), std::string::npos);
        // Where it goes wrong: the end of the cut-off text.
        EXPECT_NE(std::string(e.what()).find("line 1, column 21 (byte 20)"), std::string::npos)
            << e.what();
    }
    // A field given twice: the parser would take the second without a word.
    const std::string shipped = shippedProfile("iphone-8").dump();
    // Splices two uptime fields around the shipped content: substr drops the outer braces, and the
    // new text supplies its own. The duplicate therefore sits at the far ends of an otherwise
    // valid object.
    std::ofstream(bad, std::ios::trunc)
        << "{\"uptime\": 5, " << shipped.substr(1, shipped.size() - 2) << ", \"uptime\": 7}";
    try {
        device().loadFile(bad);
        FAIL() << "a field given twice accepted";
    } catch (const hw::ProfileError& e) {
        EXPECT_EQ(e.field(), "uptime");
        // The message names the file first, then the field, then what is wrong with it.
        EXPECT_NE(std::string(e.what()).find("phone.json: uptime: is given twice"),
                  std::string::npos)
            << e.what();
    }
    // The same path is rewritten with valid content, which shows that the earlier refusals came
    // from the text and not from the file. The profile takes its name from the file without the
    // extension.
    std::ofstream(bad, std::ios::trunc) << shipped;
    device().loadFile(bad);
    EXPECT_EQ(device().profileName(), "phone");
}

// A profile file is read only when it is a regular file of a profile's size: a device or a pipe
// is never read or waited on, a larger file never held whole.
TEST_F(ProfileLoading, OnlyARegularFileOfAProfilesSizeIsRead) {
    // Loaded first as the known state that the refused files must leave untouched.
    loadDevice("iphone-8");
    const auto pipe = env.root() / "pipe.json";
    // Nobody writes to this pipe, so opening it for reading in the ordinary way would block and
    // the test would hang. The loader has to look at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A shipped profile padded past the bound: valid JSON, refused by its size alone.
    std::string padded = shippedProfile("iphone-15-pro").dump();
    // Spaces go in right after the opening brace, where JSON allows them. The number inserted
    // brings the total to exactly kMaxProfileBytes + 1, one byte over the limit.
    padded.insert(1, hw::kMaxProfileBytes + 1 - padded.size(), ' ');
    const auto large = env.root() / "large.json";
    std::ofstream(large) << padded;
    struct Case {
        std::filesystem::path file;
        const char* why;
    } cases[] = {
        {"/dev/null", "is not a regular file"},
        {pipe, "is not a regular file"},
        {large, "is larger than 1048576 bytes"},
    };
    // The reason is checked along with the refusal, because an empty or oversized text might also
    // be refused for something else.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            device().loadFile(c.file);
            FAIL() << "read";
        } catch (const hw::ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(device().profileName(), "iphone-8");
    // One byte less is read.
    padded.erase(1, 1);
    // With one padding space removed the file has exactly kMaxProfileBytes bytes, so the limit
    // itself is still allowed. It is the same content that was refused above, and now it becomes
    // the current profile.
    std::ofstream(large, std::ios::trunc) << padded;
    device().loadFile(large);
    EXPECT_EQ(device().profileName(), "large");
}

TEST_F(ProfileLoading, ADeeplyNestedProfileFileIsRefusedAsMalformed) {
    loadDevice("iphone-8");
    // 8,000 levels in a known field: the profile keeps its JSON, and copying it recursed once per
    // level.
    const auto deep = env.root() / "deep.json";
    // The brackets are balanced, so the text is well-formed and it is the depth that gets it
    // refused. At 16,000 brackets it is also far below the size limit, which therefore cannot be
    // the cause.
    std::ofstream(deep) << "{\"modelIdentifier\": " << std::string(8000, '[')
                        << std::string(8000, ']') << "}";
    try {
        device().loadFile(deep);
        FAIL() << "deeply nested JSON accepted";
    } catch (const hw::ProfileError& e) {
        // Too much depth is reported in the same words as broken syntax, so a caller has one kind
        // of error to handle for unreadable text.
        EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos) << e.what();
    }
    EXPECT_EQ(device().profileName(), "iphone-8");
}

TEST_F(ProfileLoading, DefaultsFillWhatAProfileLeavesOut) {
    // The iPod is used because its profile leaves out what is checked next.
    os::Value json = shippedProfile("ipod-touch-7");
    auto p = hw::Profile::parse(json, "ipod");
    EXPECT_EQ(p.screen.brightness, 0.5);
    EXPECT_EQ(p.storage.importantFree, 2147483648ULL);
    EXPECT_EQ(p.interfaceStyle, hw::InterfaceStyle::Light);
    // The carrier is optional in the parsed profile and stays unset for a device without cellular,
    // so code that reads it has to test for it first.
    EXPECT_FALSE(p.carrier.has_value());
    EXPECT_FALSE(p.location.servicesEnabled);
    // The flags are compared as one combined bit mask, so a missing bit and an extra one both
    // fail.
    EXPECT_EQ(p.network.interfaces[1].flags, hw::kIffUp | hw::kIffBroadcast | hw::kIffSmart |
                                                 hw::kIffRunning | hw::kIffSimplex |
                                                 hw::kIffMulticast);
    // Flags may also be given as a plain number instead of a list of names, and the number is kept
    // unchanged.
    json["network"]["interfaces"][1]["flags"] = 0x8863;
    EXPECT_EQ(hw::Profile::parse(json, "ipod").network.interfaces[1].flags, 0x8863u);
}

}  // namespace
