/*
 * Writes settings through the shared defaults object, has it read its file again, and checks what
 * comes back. reload() plays the part of an app relaunch: it drops what is in memory, so later
 * reads show what reached the disk. Some tests put a file in place by hand first, in XML, damaged,
 * oversized or with a NUL in a key, and then reload to see how the reader copes. The file's path
 * follows the sandbox home, so changing the home changes which settings are visible. Most checks
 * therefore depend on the order write, reload, read.
 */
#include "os/UserDefaults.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BinaryPlist.h"
#include "TestEnvironment.h"
#include "os/PropertyList.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

namespace {

using os::PropertyList;
using os::UserDefaults;
using os::Value;

class UserDefaultsTest : public kvtest::EnvironmentTest {
  protected:
    UserDefaults& defaults = UserDefaults::standard();
};

// One value type, as a writer and a matching check. The key is given apart from the two functions
// because expectAbsent needs it alone, so it must equal the key written inside both of them.
struct TypedCase {
    const char* key;
    std::function<void(UserDefaults&)> set;
    std::function<void(const UserDefaults&)> expectPresent;
};

const std::vector<TypedCase>& typedCases() {
    static const std::vector<TypedCase> cases = {
        {"bool", [](UserDefaults& d) { d.setBool("bool", true); },
         [](const UserDefaults& d) {
             EXPECT_TRUE(d.boolForKey("bool"));
             // The typed reader would also accept a number here. Comparing the raw object shows
             // that the flag came back as a boolean.
             EXPECT_EQ(d.objectForKey("bool"), Value(true));
         }},
        {"integer", [](UserDefaults& d) { d.setInteger("integer", -1234567890123); },
         [](const UserDefaults& d) { EXPECT_EQ(d.integerForKey("integer"), -1234567890123); }},
        {"double", [](UserDefaults& d) { d.setDouble("double", 0.1); },
         [](const UserDefaults& d) { EXPECT_DOUBLE_EQ(d.doubleForKey("double"), 0.1); }},
        {"string", [](UserDefaults& d) { d.setString("string", "繁體 text"); },
         [](const UserDefaults& d) { EXPECT_EQ(d.stringForKey("string"), "繁體 text"); }},
        {"data",
         [](UserDefaults& d) {
             // The zero bytes at both ends would be lost if the data were handled as a C string
             // anywhere on the way.
             d.setData("data", {0, 0x7f, 0xff, 0});
         },
         [](const UserDefaults& d) {
             EXPECT_EQ(d.dataForKey("data"), (std::vector<uint8_t>{0, 0x7f, 0xff, 0}));
         }},
        {"date", [](UserDefaults& d) { EXPECT_TRUE(d.setDate("date", 1772442000.5)); },
         [](const UserDefaults& d) {
             // The assertion returns from this lambda only, which is enough to keep the next line
             // from dereferencing an empty optional.
             ASSERT_TRUE(d.dateForKey("date"));
             // Property lists count dates from 2001, so the round trip shifts the number twice.
             // Doubles of this size are about 2.4e-7 apart, so 1e-5 allows for rounding and still
             // proves that the half second was kept.
             EXPECT_NEAR(*d.dateForKey("date"), 1772442000.5, 1e-5);
         }},
        {"array",
         [](UserDefaults& d) {
             EXPECT_TRUE(d.setValue("array", Value::array({1, "two", 3.5})));
         },
         [](const UserDefaults& d) {
             EXPECT_EQ(d.arrayForKey("array"), Value::array({1, "two", 3.5}));
         }},
        {"dictionary",
         [](UserDefaults& d) {
             // The date sits inside the dictionary to show that typed nodes survive within a
             // container, not just at the top level.
             EXPECT_TRUE(d.setValue(
                 "dictionary", Value{{"DIMENSION", "1x2x3"}, {"when", PropertyList::date(10)}}));
         },
         [](const UserDefaults& d) {
             EXPECT_EQ(d.dictionaryForKey("dictionary"),
                       (Value{{"DIMENSION", "1x2x3"}, {"when", PropertyList::date(10)}}));
         }},
    };
    return cases;
}

// Checks what each reader falls back to for a missing key. Only the raw object and the date tell a
// missing key from a stored zero or empty value; the other readers return the same for both.
void expectAbsent(const UserDefaults& d, const std::string& key) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(d.objectForKey(key).is_null());
    EXPECT_FALSE(d.boolForKey(key));
    EXPECT_EQ(d.integerForKey(key), 0);
    EXPECT_EQ(d.doubleForKey(key), 0.0);
    EXPECT_EQ(d.stringForKey(key), "");
    EXPECT_TRUE(d.dataForKey(key).empty());
    EXPECT_FALSE(d.dateForKey(key));
    EXPECT_EQ(d.arrayForKey(key), Value::array());
    EXPECT_EQ(d.dictionaryForKey(key), Value::object());
}

TEST_F(UserDefaultsTest, EveryTypeSurvivesARelaunchAndIsAbsentInAFreshSandbox) {
    for (const auto& c : typedCases()) {
        expectAbsent(defaults, c.key);
        // All types are written before the single reload, so they have to live together in one
        // file.
        c.set(defaults);
    }
    defaults.reload();  // a relaunch: everything comes from the file
    for (const auto& c : typedCases()) {
        SCOPED_TRACE(c.key);
        c.expectPresent(defaults);
    }

    // A copy, since the sandbox reports a different home after the next line.
    const auto home = os::Sandbox::shared().home();
    // There is no reload after this switch or the one back. The defaults must notice by themselves
    // that the home, and with it the file, has changed.
    os::Sandbox::shared().setHome(env.root() / "other-install");
    for (const auto& c : typedCases()) expectAbsent(defaults, c.key);

    os::Sandbox::shared().setHome(home);
    for (const auto& c : typedCases()) {
        SCOPED_TRACE(c.key);
        c.expectPresent(defaults);
    }
}

TEST_F(UserDefaultsTest, StoresABinaryPlistWithDataAndDateNodes) {
    defaults.setData("data", {1, 2});
    defaults.setDate("date", 1772442000);
    defaults.setInteger("n", 7);

    const auto path = UserDefaults::storePath();
    EXPECT_EQ(path, env.home() / "Library" / "Preferences" / "com.kestrelvale.app.plist");
    const auto bytes = os::file::read(path);
    ASSERT_TRUE(bytes);
    // A reverse search starting at position 0 can match only there, so this is a "starts with"
    // test.
    EXPECT_EQ(bytes->rfind("bplist00", 0), 0u);

    plist_t root = nullptr;
    // Parsed with libplist directly, so that an error shared by the project's own writer and
    // reader could not hide.
    plist_from_bin(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
    ASSERT_NE(root, nullptr);
    // The items are borrowed from root, and the one plist_free below releases them all. These
    // checks are EXPECT rather than ASSERT so that a failure still reaches it.
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(root, "data")), PLIST_DATA);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(root, "date")), PLIST_DATE);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(root, "n")), PLIST_UINT);
    plist_free(root);
}

TEST_F(UserDefaultsTest, ReadsAnXmlPreferencesFile) {
    const Value values{{"flag", true}, {"name", "x"}, {"when", PropertyList::date(1772442000)}};
    // The file is written behind the defaults' back, so they know nothing of it until the reload.
    ASSERT_TRUE(os::file::writeAtomically(
        UserDefaults::storePath(), *PropertyList::serialize(values, PropertyList::Format::XML)));
    defaults.reload();
    EXPECT_TRUE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.stringForKey("name"), "x");
    // An empty optional compares unequal to a number, so a missing date fails here without being
    // dereferenced.
    EXPECT_EQ(defaults.dateForKey("when"), 1772442000.0);
}

TEST_F(UserDefaultsTest, TypedReadersConvertLeniently) {
    struct Case {
        Value stored;
        bool asBool;
        int64_t asInteger;
        double asDouble;
        std::string asString;
    };
    // Text is read by its leading number: "12abc" gives 12, and "2.5" gives 2 as an integer
    // because the fraction is cut off. "YES" is true although its number is 0. Arrays and data
    // give zero, false and an empty string, not their JSON text.
    const Case cases[] = {
        {Value("YES"), true, 0, 0.0, "YES"},
        {Value("12abc"), true, 12, 12.0, "12abc"},
        {Value("2.5"), true, 2, 2.5, "2.5"},
        {Value(42), true, 42, 42.0, "42"},
        {Value(0), false, 0, 0.0, "0"},
        {Value(true), true, 1, 1.0, "1"},
        {Value(1.75), true, 1, 1.75, "1.75"},
        {Value::array({1}), false, 0, 0.0, ""},
        {PropertyList::data({1}), false, 0, 0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // One key serves every case, so each write must fully replace a value of another type.
        ASSERT_TRUE(defaults.setValue("k", c.stored));
        EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("k"), c.asString);
        EXPECT_EQ(defaults.dataForKey("k").empty(), !PropertyList::isData(c.stored));
        // No case stores a date, and a plain number such as 42 must not be taken for one.
        EXPECT_FALSE(defaults.dateForKey("k"));
    }
    // The wrong container reads as empty.
    EXPECT_EQ(defaults.dictionaryForKey("k"), Value::object());
    // Until here the key held data from the last case. Now it holds a dictionary, so the array
    // reader meets the other kind of container.
    defaults.setValue("k", Value{{"a", 1}});
    EXPECT_EQ(defaults.arrayForKey("k"), Value::array());
}

TEST_F(UserDefaultsTest, RemovalsPersistAndUnstorableValuesAreRefused) {
    defaults.setString("userToken", "t");
    defaults.setBool("UserDefaultTarnexMemberLoginStatus", true);
    defaults.removeObjectForKey("userToken");
    EXPECT_TRUE(defaults.setValue("UserDefaultTarnexMemberLoginStatus", nullptr));  // nil removes
    defaults.setInteger("kept", 1);

    // A null inside a container is refused, while a null as the whole value, as above, counts as a
    // removal and succeeds.
    EXPECT_FALSE(defaults.setValue("bad", Value::array({1, nullptr})));
    EXPECT_FALSE(defaults.setDate("bad", 1e10));
    // The byte B0 is a UTF-8 continuation byte with no lead before it, so the string is malformed
    // even though it sits one level down.
    EXPECT_FALSE(defaults.setValue("bad", Value{{"name", "iPhone \xB0"}}));
    EXPECT_TRUE(defaults.objectForKey("bad").is_null());

    defaults.reload();
    EXPECT_TRUE(defaults.objectForKey("userToken").is_null());
    EXPECT_TRUE(defaults.objectForKey("UserDefaultTarnexMemberLoginStatus").is_null());
    // Comparing the whole dictionary proves that neither the removed keys nor the refused one left
    // anything in the file.
    EXPECT_EQ(defaults.dictionaryRepresentation(), (Value{{"kept", 1}}));
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, CorruptFileStartsEmptyAndIsReplacedOnNextWrite) {
    ASSERT_TRUE(os::file::writeAtomically(UserDefaults::storePath(), "not a property list"));
    defaults.reload();
    EXPECT_EQ(defaults.dictionaryRepresentation(), Value::object());
    const auto lines = os::SystemLog::shared().captured();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("unreadable preferences file"), std::string::npos);

    defaults.setInteger("n", 3);
    defaults.reload();
    EXPECT_EQ(defaults.integerForKey("n"), 3);
    // The unreadable file was kept, not overwritten.
    auto kept = UserDefaults::storePath();
    // Appending with += extends the file name itself; the / operator would add a path component.
    kept += ".unreadable";
    EXPECT_EQ(os::file::read(kept), "not a property list");
}

// A preferences file far larger than settings need (a sparse file of 300 MB) is not read: it is
// kept aside as an unreadable one, and the defaults start empty.
TEST_F(UserDefaultsTest, AHugePreferencesFileIsKeptAsideUnread) {
    // Gives truncate an existing file to stretch.
    defaults.setString("name", "before");
    ASSERT_TRUE(defaults.synchronize());
    const auto path = UserDefaults::storePath();
    ASSERT_EQ(::truncate(path.c_str(), 300L * 1024 * 1024), 0);
    defaults.reload();
    EXPECT_EQ(defaults.dictionaryRepresentation(), Value::object());
    const auto lines = os::SystemLog::shared().captured();
    // Guards the index size() - 2 below. The size is logged first and the general message after
    // it, and 300 * 1024 * 1024 is the 314572800 in the text.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("holds 314572800 bytes"), std::string::npos)
        << lines[lines.size() - 2];
    EXPECT_NE(lines.back().find("unreadable preferences file"), std::string::npos);
    const auto keptAs = defaults.unreadableFileKeptAs();
    ASSERT_TRUE(keptAs);
    EXPECT_EQ(std::filesystem::file_size(*keptAs), 300u * 1024 * 1024);
    defaults.setString("name", "after");
    defaults.reload();
    EXPECT_EQ(defaults.stringForKey("name"), "after");
}

// A preferences file whose key holds a NUL made libplist abort every launch.
TEST_F(UserDefaultsTest, PreferencesFileWithANulInAKeyIsKeptAsideAndTheLaunchGoesOn) {
    namespace bp = kvtest::bplist;
    // The lengths are spelled out because a literal would otherwise end at its NUL: 11 letters,
    // the NUL and 5 letters make 17. In the second file the dictionary names its key and value by
    // object number, 1 and 2, in the order listed.
    const std::string files[] = {
        bp::oneEntryDictionary(std::u16string_view(u"UserDefault\0Token", 17)),
        bp::file(
            {bp::dictionary({1}, {2}), bp::ascii(std::string_view("a\0b", 3)), bp::integer(1)}),
    };
    const auto path = UserDefaults::storePath();
    std::vector<std::string> keptNames;
    for (const auto& bytes : files) {
        ASSERT_TRUE(os::file::writeAtomically(path, bytes));
        defaults.reload();
        EXPECT_EQ(defaults.dictionaryRepresentation(), Value::object());
        const auto lines = os::SystemLog::shared().captured();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("unreadable preferences file"), std::string::npos);
        const auto keptAs = defaults.unreadableFileKeptAs();
        ASSERT_TRUE(keptAs);
        EXPECT_EQ(os::file::read(*keptAs), bytes);
        // Defaults work again at once, and the next launch reads them.
        defaults.setString("name", "after");
        defaults.reload();
        EXPECT_EQ(defaults.stringForKey("name"), "after");
        // The kept name describes the latest load only and is cleared by a good one.
        EXPECT_FALSE(defaults.unreadableFileKeptAs());  // this file reads well
        keptNames.push_back(lines.back());
    }
    // Each bad file is kept as it was, the second beside the first.
    auto first = path, second = path;
    first += ".unreadable";
    second += ".unreadable-2";
    EXPECT_EQ(os::file::read(first), files[0]);
    EXPECT_EQ(os::file::read(second), files[1]);
    // The log must name the file actually used, with its "-2", and not the first choice.
    EXPECT_NE(keptNames[1].find(second.filename().string()), std::string::npos) << keptNames[1];
}

TEST_F(UserDefaultsTest, ValueNestedDeeperThanTheReaderGoesIsRefused) {
    // Wraps a string in the given number of arrays: nested(2) is [["leaf"]].
    auto nested = [](int levels) {
        Value value = "leaf";
        for (int i = 0; i < levels; ++i) value = Value::array({std::move(value)});
        return value;
    };
    defaults.setString("kept", "yes");
    // The file's root dictionary is one level: the deepest value that fits holds one level less.
    const int fits = PropertyList::kMaxDepth - 1;
    EXPECT_TRUE(defaults.setValue("deepest", nested(fits)));
    // One level too many, then far too many. The refusal has to come at the write: a file too deep
    // to read back would cost the other settings too at the next launch.
    for (int levels : {fits + 1, 600}) {
        SCOPED_TRACE(levels);
        EXPECT_FALSE(defaults.setValue("server", nested(levels)));
        EXPECT_TRUE(defaults.objectForKey("server").is_null());
    }
    defaults.reload();  // the next launch
    EXPECT_EQ(defaults.stringForKey("kept"), "yes");
    EXPECT_EQ(defaults.arrayForKey("deepest"), nested(fits));
    EXPECT_TRUE(defaults.objectForKey("server").is_null());
}

TEST_F(UserDefaultsTest, WritersOnManyThreadsLoseNothing) {
    constexpr int kThreads = 4, kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int k = 0; k < kKeys; ++k) {
                // The 100 keys are distinct and so are the values, for example 324 under "t3k24",
                // so a lost or crossed write shows up below.
                defaults.setInteger("t" + std::to_string(t) + "k" + std::to_string(k), t * 100 + k);
                (void)defaults.integerForKey("t0k0");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Reading from the file shows that the last write to disk held every thread's keys, not just
    // that memory did.
    defaults.reload();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(defaults.integerForKey("t" + std::to_string(t) + "k" + std::to_string(k)),
                      t * 100 + k);
}

}  // namespace
