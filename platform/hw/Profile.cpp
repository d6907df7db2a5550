/*
 * Turns a device's JSON description into a checked Profile and gives a few enums their text names.
 * parseFile reads and checks the text, then hands the value to parse, which tests the top-level
 * keys against one table of sections and runs that table's readers on a single Profile. A problem
 * ends the load with a ProfileError, so a caller gets a whole Profile or none.
 */
#include "hw/Profile.h"

#include <string>
#include <vector>

#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"
#include "os/JsonKeys.h"
#include "os/Sandbox.h"

namespace hw {

// The base class is initialised before the members, so the text is built while `field` and
// `message` still hold their values, and only then are they moved. Empty parts drop out with their
// colon: "a.json", "screen.scale" and "is bad" give "a.json: screen.scale: is bad", and without a
// field "a.json: is bad".
ProfileError::ProfileError(std::string field, std::string message, const std::string& context)
    : std::runtime_error((context.empty() ? std::string() : context + ": ") +
                         (field.empty() ? message : field + ": " + message)),
      field_(std::move(field)),
      message_(std::move(message)) {}

std::string_view chargerName(Charger charger) {
    switch (charger) {
        case Charger::Cable:
            return "cable";
        case Charger::Wireless:
            return "wireless";
        case Charger::None:
            break;
    }
    return "none";
}

// Runs each enumerator through chargerName, so the two directions cannot disagree. The match is
// case-sensitive, and a new Charger must join this list or its name gives nullopt.
std::optional<Charger> chargerFromName(std::string_view name) {
    for (auto c : {Charger::None, Charger::Cable, Charger::Wireless}) {
        if (chargerName(c) == name) return c;
    }
    return std::nullopt;
}

std::string_view batteryStateName(BatteryState state) {
    switch (state) {
        case BatteryState::Unplugged:
            return "unplugged";
        case BatteryState::Charging:
            return "charging";
        case BatteryState::Full:
            return "full";
        case BatteryState::Unknown:
            break;
    }
    return "unknown";
}

std::string_view authorizationName(AuthorizationStatus status) {
    switch (status) {
        case AuthorizationStatus::Restricted:
            return "restricted";
        case AuthorizationStatus::Denied:
            return "denied";
        case AuthorizationStatus::AuthorizedAlways:
            return "always";
        case AuthorizationStatus::AuthorizedWhenInUse:
            return "whenInUse";
        case AuthorizationStatus::NotDetermined:
            break;
    }
    return "notDetermined";
}

// An unknown name gives nullopt rather than NotDetermined, so a caller can tell a misspelling from
// "notDetermined".
std::optional<AuthorizationStatus> authorizationFromName(std::string_view name) {
    for (auto s : {AuthorizationStatus::NotDetermined, AuthorizationStatus::Restricted,
                   AuthorizationStatus::Denied, AuthorizationStatus::AuthorizedAlways,
                   AuthorizationStatus::AuthorizedWhenInUse}) {
        if (authorizationName(s) == name) return s;
    }
    return std::nullopt;
}

// A new top-level key needs a row here, or parse rejects it. Keys that share a row are read by one
// call.
std::vector<ProfileSection> profileSections() {
    return {
        {{"description", "modelIdentifier", "modelName", "boardName", "deviceName", "systemName",
          "systemVersion", "systemBuild"},
         readIdentitySection},
        {{"kernel"}, readKernelSection},
        {{"idiom", "interfaceStyle"}, readIdiomSection},
        {{"screen"}, readScreenSection},
        {{"storage"}, readStorageSection},
        {{"memory"}, readMemorySection},
        {{"cpu"}, readCpuSection},
        {{"uptime"}, readUptimeSection},
        {{"network"}, readNetworkSection},
        {{"audio"}, readAudioSection},
        {{"acoustics"}, readAcousticsSection},
        {{"faults"}, readFaultsSection},
        {{"battery"}, readBatterySection},
        {{"proximity"}, readProximitySection},
        {{"languages", "locale", "timeZone", "deviceIdentifier", "urlSchemes"}, readRegionSection},
        {{"components", "broken"}, readComponentsSection},
        {{"rootFiles", "rootWritable"}, readRootFilesSection},
        {{"carrier"}, readCarrierSection},
        {{"location"}, readLocationSection},
        {{"cameras", "depth"}, readCameraSections},
        {{"nfc"}, readNfcSection},
        {{"bluetooth"}, readBluetoothSection},
        {{"peers"}, readPeersSection},
        {{"photos"}, readPhotosSection},
        {{"host"}, readHostSection},
        {{"motion"}, readMotionSection},
        {{"buttons"}, readButtonsSection},
        {{"biometrics"}, readBiometricsSection},
        {{"accessories"}, readAccessoriesSection},
        // Kept in Profile::json as it is.
        {{"calls"}},
    };
}

Profile Profile::parse(const os::Value& json, const std::string& name) {
    ProfileReader r(json, "");
    const std::vector<ProfileSection> sections = profileSections();
    // Runs before the readers, so a misspelt optional key is an error instead of a silent default.
    for (const auto& [key, v] : json.items()) {
        bool known = false;
        for (const ProfileSection& section : sections) {
            for (auto k : section.keys) known = known || k == key;
        }
        if (!known) throw ProfileError(key, "unknown field");
    }
    Profile p;
    p.name = name;
    p.json = json;
    for (const ProfileSection& section : sections) {
        // A reader is called even when its keys are absent, so it has to deal with that itself.
        // "calls" has no reader and is reachable only through p.json.
        if (section.read) section.read(r, p);
    }
    return p;
}

Profile Profile::parseFile(const std::string& path, const std::string& name) {
    const os::file::BoundedRead read = os::file::readRegularFile(path, kMaxProfileBytes);
    using Problem = os::file::BoundedRead::Problem;
    // These errors have an empty field because the file as a whole is at fault; the path goes in
    // as context.
    switch (read.problem) {
        case Problem::None:
            break;
        case Problem::Folder:
        case Problem::NotRegular:
            throw ProfileError("", "is not a regular file", path);
        case Problem::TooLarge:
            throw ProfileError("", "is larger than " + std::to_string(kMaxProfileBytes) + " bytes",
                               path);
        case Problem::Missing:
        case Problem::Unreadable:
            throw ProfileError("", "cannot be read", path);
    }
    os::Value json = os::parseJSON(read.text);
    // Bad syntax arrives as a discarded value, and the text is scanned again just to describe the
    // error.
    if (json.is_discarded()) {
        const auto error = os::findJSONError(read.text);
        throw ProfileError("", "not valid JSON" + (error ? ": " + error->describe() : ""), path);
    }
    // The parser would keep the last of two values silently.
    if (const auto twice = os::findDuplicateKey(read.text))
        throw ProfileError(*twice, "is given twice", path);
    try {
        return parse(json, name);
    } catch (const ProfileError& e) {
        // parse is not given the path, so its errors are rebuilt with it. Passing message() rather
        // than what() keeps the field from appearing twice.
        throw ProfileError(e.field(), e.message(), path);
    }
}

}  // namespace hw
