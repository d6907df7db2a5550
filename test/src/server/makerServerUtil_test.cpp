// The server catalogue: addresses from the deployment settings, ports, names, API paths, general
// services, reply texts and the device-record key lists.
#include "server/makerServerUtil.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "os/Bundle.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace {

// Expected addresses are read from the same settings file that the catalogue uses. The tests
// therefore check which entry is chosen and how the URL is put together, and a changed host in the
// settings does not break them.
class ServerCatalogue : public kvtest::EnvironmentTest {
  public:
    // The shipped deployment settings, as the catalogue reads them.
    os::Value servers() const {
        auto path = os::Sandbox::shared().resourcePath("config/servers.json");
        // A missing resource gives a null value, and an unreadable file is parsed as empty text.
        // The first test asserts that the result is an object before relying on it.
        return path ? os::parseJSON(os::file::read(*path).value_or("")) : os::Value();
    }
    std::string address(int type) const {
        // JSON object keys are strings, so the numeric type is converted before the lookup.
        return servers()["serverAddresses"][std::to_string(type)];
    }
    std::string host(int type) const { return servers()["serverHosts"][std::to_string(type)]; }
    std::string ip(size_t i) const { return servers()["localServerIPs"][i]; }
};

TEST_F(ServerCatalogue, DeploymentSettingsAreWellFormed) {
    const os::Value s = servers();
    ASSERT_TRUE(s.is_object());
    for (int type = 0; type <= 34; ++type) {
        const std::string url = makerServerUtil::serverURL(type);
        EXPECT_FALSE(url.empty()) << type;
        EXPECT_EQ(url.back(), '/') << type;
        // Plain http is expected for types 6 to 9, 21 and 23 to 26. Type 22 lies inside the second
        // range but uses https, hence the extra condition.
        const bool http = (type >= 6 && type <= 9) || (type >= 21 && type <= 26 && type != 22);
        // rfind with position 0 can match at the very start only, which makes it a prefix test.
        EXPECT_EQ(url.rfind(http ? "http://" : "https://", 0), 0u) << type << " " << url;
    }
    EXPECT_EQ(s["localServerIPs"].size(), 3u);
}

// The expected address is a function of the fixture because it depends on settings that are read
// at run time, so it cannot be a constant in the table.
struct AddressCase {
    int64_t type;
    std::function<std::string(const ServerCatalogue&)> expected;
};

TEST_F(ServerCatalogue, ServerAddressesByType) {
    // Types 6 and 7 share the first local address, while 8 and 9 take the second and third. Types
    // 23 to 26 add a port: 23 and 24 differ just by 8080 against 9080 on the same machine. Types
    // 35 and -1 lie outside the known range and fall back to the address of type 0.
    const AddressCase cases[] = {
        {28, [](const auto& c) { return c.address(28); }},
        {17, [](const auto& c) { return c.address(17); }},
        {21, [](const auto& c) { return c.address(21); }},
        {6, [](const auto& c) { return "http://" + c.ip(0) + "/"; }},
        {7, [](const auto& c) { return "http://" + c.ip(0) + "/"; }},
        {8, [](const auto& c) { return "http://" + c.ip(1) + "/"; }},
        {9, [](const auto& c) { return "http://" + c.ip(2) + "/"; }},
        {23, [](const auto& c) { return "http://" + c.ip(0) + ":8080/"; }},
        {24, [](const auto& c) { return "http://" + c.ip(0) + ":9080/"; }},
        {25, [](const auto& c) { return "http://" + c.ip(1) + ":8080/"; }},
        {26, [](const auto& c) { return "http://" + c.ip(2) + ":8080/"; }},
        {12, [](const auto& c) { return "https://" + c.host(12) + ":8443/"; }},
        {16, [](const auto& c) { return "https://" + c.host(16) + "/"; }},
        {33, [](const auto& c) { return "https://" + c.host(33) + ":8443/"; }},
        {34, [](const auto& c) { return "https://" + c.host(34) + "/"; }},
        {0, [](const auto& c) { return c.address(0); }},
        {35, [](const auto& c) { return c.address(0); }},
        {-1, [](const auto& c) { return c.address(0); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makerServerUtil::serverURL(c.type), c.expected(*this)) << c.type;
    // The table compares type 28 with the settings file, so it would accept whatever scheme is
    // written there. This line pins https.
    EXPECT_EQ(makerServerUtil::serverURL(28).rfind("https://", 0), 0u);
}

TEST_F(ServerCatalogue, PortsNamesAndInHouseAddresses) {
    // An empty string means that the URL carries no port. Type 16 has none, and the unknown type
    // 99 gives the same answer instead of an error. Type 21 reports a port although its expected
    // address is taken whole from the settings.
    const std::pair<int64_t, const char*> ports[] = {
        {12, "8443"}, {15, "8443"}, {21, "8443"}, {29, "8443"}, {33, "8443"}, {23, "8080"},
        {25, "8080"}, {26, "8080"}, {24, "9080"}, {16, ""},     {0, ""},      {99, ""}};
    for (const auto& [type, port] : ports)
        EXPECT_EQ(makerServerUtil::serverPort(type), port) << type;

    // Several types may share a name, as 0 and 17 do. Types outside the range give an empty name,
    // unlike serverURL, which falls back to type 0.
    const std::pair<int64_t, const char*> names[] = {
        {0, "General"},    {11, "QMR"}, {13, "United State"},
        {17, "General"},   {28, "QMR"}, {32, "Anti-Fraud"},
        {34, "Brisko HK"}, {35, ""},    {-1, ""}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(makerServerUtil::serverDescriptionForServerURLType(type), name);

    // Types 24 and 9 list three machines, but type 0 lists the first two, in settings order.
    EXPECT_EQ(makerServerUtil::localServerIPs(24).size(), 3u);
    EXPECT_EQ(makerServerUtil::localServerIPs(9).size(), 3u);
    EXPECT_EQ(makerServerUtil::localServerIPs(0), (std::vector<std::string>{ip(0), ip(1)}));

    EXPECT_EQ(makerServerUtil::httpsURLWithServer_port_url("h", "", "p"), "https://h/p");
    EXPECT_EQ(makerServerUtil::httpsURLWithServer_port_url("h", "8443", "p"), "https://h:8443/p");
    EXPECT_EQ(makerServerUtil::httpURLWithServer_port_url("h", "81", ""), "http://h:81/");
}

struct PathCase {
    uint64_t index;
    uint64_t targetType;
    const char* path;
    const char* description;
};

TEST_F(ServerCatalogue, ApiPathsByIndexAndPartner) {
    // A partner's own path replaces the general one just where that partner has one: target 4
    // changes index 0 but not 17, and target 6 changes index 4 but not 5. Index 18 keeps one path
    // for targets 4 and 0 and varies the description. The unknown target 99 gets the general path,
    // and index 22 gives an empty path and description.
    const PathCase cases[] = {
        {0, 1, "api/app/login", "Login"},
        {0, 0, "api/app/login", "Login"},
        {17, 4, "api/app/exam/photo/result", "Checking appearance result."},
        {21, 0, "api/app/regDevice/ocr", "Testing"},
        {22, 0, "", ""},
        {20, 2, "api/tarnex/regDevice", "Downloading profile."},
        {2, 2, "api/app/exam/start", "Start testing"},
        {0, 4, "api/velloran/login", "(Velloran) Login"},
        {18, 4, "api/velloran/exam/rank", "(Velloran) Sending appearance rank."},
        {18, 0, "api/velloran/exam/rank", "(Not Velloran) Sending appearance rank."},
        {4, 6, "api/tallyfin/end", "(Tallyfin) Finish testing"},
        {5, 6, "api/app/exam/update", "Update test result"},
        {5, 8, "api/brisko/exam/update", "(Brisko) Update test result"},
        {10, 99, "api/app/crash", "Sending crash log"},
    };
    for (const auto& c : cases) {
        // The starting text proves that the call writes the description, even when the result is
        // empty as for index 22.
        std::string description = "unchanged";
        EXPECT_EQ(makerServerUtil::serverAPIURL_targetType_flag_debugInfo(c.index, c.targetType, 1,
                                                                          &description),
                  c.path)
            << c.index << "/" << c.targetType;
        EXPECT_EQ(description, c.description);
    }
    // The description pointer can be left out, so callers that need just the path pass three
    // arguments.
    EXPECT_EQ(makerServerUtil::serverAPIURL_targetType_flag_debugInfo(3, 0, 0),
              "api/app/exam/resume");
}

// The expected URL is the host entry followed directly by the path, so entries under generalHosts
// have to end with a slash.
struct GeneralCase {
    uint64_t index;
    uint64_t targetType;
    uint64_t flags;
    const char* hostKey;  // nullptr: empty URL
    const char* path;
    const char* description;
};

TEST_F(ServerCatalogue, GeneralServicesFollowTheEnvironmentFlags) {
    // The logger moves to its test host under either the test or the development flag, except for
    // target 3, which stays on the normal one. The China flag wins over the test flag. With test
    // and development both set, index 4 takes the test host; development alone sends index 7 to
    // the development host.
    const GeneralCase cases[] = {
        {0, 0, 0, "headquarters", "api/record/new", "Get authorization."},
        {1, 0, 0, "logger", "api/upload_log", "Logger."},
        {1, 0, kServerFlagTest, "loggerTest", "api/upload_log", "Logger."},
        {1, 0, kServerFlagDevelopment, "loggerTest", "api/upload_log", "Logger."},
        {1, 3, kServerFlagTest, "logger", "api/upload_log", "Logger."},
        {1, 0, kServerFlagChina | kServerFlagTest, "chinaLogger", "api/upload_log", "Logger."},
        {2, 0, kServerFlagChinaAlt, "chinaHeadquarters", "api/ipa/expiration", "Expiration date."},
        {3, 0, kServerFlagChina, "orvex", "app/login", "Orvex login."},
        {4, 0, kServerFlagTest | kServerFlagDevelopment, "orvexTest", "inspect/start",
         "Orvex inspect start."},
        {7, 0, kServerFlagDevelopment, "orvexDevelopment", "clean/end", "Orvex clean end."},
        {8, 0, 0, nullptr, "", ""},
    };
    const os::Value hosts = servers()["generalHosts"];
    for (const auto& c : cases) {
        std::string description = "unchanged";
        // A null host key must skip the lookup, because the expected result is then an empty
        // string and not a host.
        const std::string expected = c.hostKey ? hosts[c.hostKey].get<std::string>() + c.path : "";
        EXPECT_EQ(makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(
                      c.index, c.targetType, c.flags, &description),
                  expected)
            << c.index << " flags " << c.flags;
        EXPECT_EQ(description, c.description);
    }
}

TEST_F(ServerCatalogue, ReplyTextsAndAppTypes) {
    // Known replies run downwards from 0. The codes 1 and -26 lie just outside the two ends and
    // check that both sides give the fallback text.
    const std::pair<int64_t, const char*> texts[] = {
        {0, "API succeeded."},
        {-1, "The parameter is incorrect."},
        {-2, "Login failed."},
        {-8, "Examination data invalid"},
        {-19, "The number of recover data of test have reached the celling."},
        {-25, "The balance of the branch is not sufficient."},
        {1, "Unknown."},
        {-26, "Unknown."}};
    for (const auto& [code, text] : texts)
        EXPECT_EQ(makerServerUtil::debugInfoWithServerReply(code), text) << code;
    EXPECT_EQ(makerServerUtil::debugInfoWithServerReply(ServerReplyCodeModelUnsupported),
              "Model unsupported.");

    EXPECT_EQ(makerServerUtil::appTypeString(0), "Preparation");
    EXPECT_EQ(makerServerUtil::appTypeString(5), "AntiFraud");
    EXPECT_EQ(makerServerUtil::appTypeString(6), "Tag");
    // The cast turns -1 into the largest unsigned value, so this checks that a huge type gets the
    // same name as type 6.
    EXPECT_EQ(makerServerUtil::appTypeString(static_cast<uint64_t>(-1)), "Tag");
}

TEST_F(ServerCatalogue, DeviceRecordKeyLists) {
    // The IDs start at 1, with the first key giving 1. That leaves 0 free to mean that the key is
    // not in the list.
    const auto extra = makerServerUtil::extraInfoKeyArray();
    ASSERT_EQ(extra.size(), 85u);
    EXPECT_EQ(extra.front(), "ExtraInfoPhoneName");
    EXPECT_EQ(extra[15], "ExtraInfoGPSLatitude");
    EXPECT_EQ(makerServerUtil::getIDOfExtraInfoWithKey("ExtraInfoPhoneName"), 1);
    EXPECT_EQ(makerServerUtil::getIDOfExtraInfoWithKey("ExtraInfoBatteryLevel"), 53);
    EXPECT_EQ(makerServerUtil::getIDOfExtraInfoWithKey("ExtraInfoMacBatteryManufactureDate"), 85);
    EXPECT_EQ(makerServerUtil::getIDOfExtraInfoWithKey("NoSuchKey"), 0);

    const auto device = makerServerUtil::deviceInfoKeyArray();
    ASSERT_EQ(device.size(), 49u);
    EXPECT_EQ(device.front(), "SERIAL");
    EXPECT_EQ(device[9], "PRODUCT_TYPE");
    EXPECT_EQ(device.back(), "JASPER_SNUM");
    // A second call must give the same list, which would fail if the keys were appended again to
    // shared storage.
    EXPECT_EQ(makerServerUtil::deviceInfoKeyArray(), device);
}

TEST_F(ServerCatalogue, MissingDeploymentSettingsGiveEmptyAddressesNotACrash) {
    // The catalogue has to look its settings up again after this switch. If it kept values from an
    // earlier call, the addresses below would not be empty.
    os::Sandbox::shared().setResourceDir(env.root() / "empty-bundle");
    EXPECT_EQ(makerServerUtil::serverURL(28), "");
    std::string description = "unchanged";
    EXPECT_EQ(makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(1, 0, 0, &description),
              "");
    // The description is cleared together with the address, although index 1 normally describes
    // itself as "Logger."
    EXPECT_EQ(description, "");
    EXPECT_TRUE(makerServerUtil::localServerIPs(24).empty());
}

TEST_F(ServerCatalogue, ConfigurationOverridesPointTheCatalogueAtOtherServers) {
    // Taken before the override so that the later comparison shows this host was not disturbed.
    const std::string headquarters =
        makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(0, 0, 0);
    // The override is merged into the nested objects and does not replace them: two entries
    // change, while their siblings under generalHosts and serverAddresses stay.
    ASSERT_TRUE(os::Bundle::main().setConfigurationOverrides(os::Value::parse(R"({
        "servers": {"generalHosts": {"logger": "http://127.0.0.1:8080/"},
                    "serverAddresses": {"28": "http://127.0.0.1:8081/"}}})")));
    EXPECT_EQ(makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(1, 0, 0),
              "http://127.0.0.1:8080/api/upload_log");
    // The override is keyed by "28", so this also requires the named constant to be 28.
    EXPECT_EQ(makerServerUtil::serverURL(makerServerUtil::kInspectionServerType),
              "http://127.0.0.1:8081/");
    // What the override does not name stays as shipped.
    EXPECT_EQ(makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(0, 0, 0),
              headquarters);
    EXPECT_EQ(makerServerUtil::serverURL(17), address(17));
    EXPECT_EQ(makerServerUtil::localServerIPs(24).size(), 3u);
    // Dropping the overrides must bring the shipped address back without reloading anything by
    // hand.
    os::Bundle::main().reset();
    EXPECT_EQ(makerServerUtil::serverURL(28), address(28));
}

}  // namespace
