#pragma once
// Every fuzz target's entry function: it takes one input of any bytes and returns 0. Each is
// linked into its own libFuzzer program (fuzz preset) and into the replay test, which feeds it
// every file under fuzz/corpus/<name>/ and fuzz/crashes/<name>/.
#include <cstddef>
#include <cstdint>

namespace kvfuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

int json(const uint8_t* data, size_t size);
int serverReply(const uint8_t* data, size_t size);
int actionLink(const uint8_t* data, size_t size);
int url(const uint8_t* data, size_t size);
int query(const uint8_t* data, size_t size);
int propertyList(const uint8_t* data, size_t size);
int base64(const uint8_t* data, size_t size);
int cipher(const uint8_t* data, size_t size);
int image(const uint8_t* data, size_t size);
int deviceProfile(const uint8_t* data, size_t size);
int configFile(const uint8_t* data, size_t size);
int ndef(const uint8_t* data, size_t size);
int soundStandard(const uint8_t* data, size_t size);
int webCommand(const uint8_t* data, size_t size);
int accountReply(const uint8_t* data, size_t size);
int htmlPage(const uint8_t* data, size_t size);
int speedConfig(const uint8_t* data, size_t size);
int accountFile(const uint8_t* data, size_t size);
int logText(const uint8_t* data, size_t size);
int signInReply(const uint8_t* data, size_t size);
int optionValue(const uint8_t* data, size_t size);
int httpReply(const uint8_t* data, size_t size);
int storedDates(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // the folder under fuzz/corpus and fuzz/crashes, and the program's suffix
    Entry entry;
};

inline constexpr Target kTargets[] = {
    {"json", json},
    {"server_reply", serverReply},
    {"action_link", actionLink},
    {"url", url},
    {"query", query},
    {"plist", propertyList},
    {"base64", base64},
    {"cipher", cipher},
    {"image", image},
    {"device_profile", deviceProfile},
    {"config_file", configFile},
    {"ndef", ndef},
    {"sound_standard", soundStandard},
    {"web_command", webCommand},
    {"account_reply", accountReply},
    {"html", htmlPage},
    {"speed_config", speedConfig},
    {"account_file", accountFile},
    {"log_text", logText},
    {"sign_in_reply", signInReply},
    {"option_value", optionValue},
    {"http_reply", httpReply},
    {"stored_dates", storedDates},
};

}  // namespace kvfuzz
