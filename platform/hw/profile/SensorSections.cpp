/*
 * Fills the battery, proximity and location parts of the profile. The battery object is required,
 * while the other two leave their part of p alone when absent. Current values are stored as typed
 * fields, but battery and proximity timelines stay as JSON members whose checks run while reading.
 * Location fixes are turned into Location values at once, paired with their times.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// Knows "unknown" as a name, though both battery callers refuse that state; nullopt stands for a
// name that is not in the list.
std::optional<BatteryState> batteryStateFromName(std::string_view name) {
    if (name == "unknown") return BatteryState::Unknown;
    if (name == "unplugged") return BatteryState::Unplugged;
    if (name == "charging") return BatteryState::Charging;
    if (name == "full") return BatteryState::Full;
    return std::nullopt;
}

// Only the coordinate is required. A fix with nothing else gets altitude 0, both accuracies 5, and
// speed and course -1. The "at" of an entry is left to the caller.
Location profileFix(const ProfileReader& r) {
    Location l;
    l.coordinate.latitude = r.number("latitude", -90, 90);
    l.coordinate.longitude = r.number("longitude", -180, 180);
    l.altitude = r.number("altitude", -1000, 100000, 0);
    l.horizontalAccuracy = r.number("horizontalAccuracy", -1, 100000, 5);
    l.verticalAccuracy = r.number("verticalAccuracy", -1, 100000, 5);
    l.speed = r.number("speed", -1, 1000, -1);
    l.course = r.number("course", -1, 360, -1);
    return l;
}

// A missing key gives the fallback, but a name that is not recognised throws instead of falling
// back.
AuthorizationStatus locationAuthorization(const ProfileReader& r, const std::string& key,
                                          AuthorizationStatus fallback) {
    if (!r.has(key)) return fallback;
    auto status = authorizationFromName(r.string(key));
    if (!status) {
        throw ProfileError(r.field(key),
                           "must be one of notDetermined, restricted, denied, always, whenInUse");
    }
    return *status;
}

}  // namespace

void readBatterySection(const ProfileReader& r, Profile& p) {
    ProfileReader b = r.object("battery");
    b.onlyKeys({"level", "state", "chargeRate", "timeline", "charger", "taperFrom", "capacity"});
    p.battery.level = b.number("level", 0, 1);
    auto state = batteryStateFromName(b.string("state", std::string("unplugged")));
    // An unrecognised name and the recognised "unknown" are refused alike, so the stored state is
    // Unplugged, Charging or Full.
    if (!state || *state == BatteryState::Unknown) {
        throw ProfileError("battery.state", "must be unplugged, charging or full");
    }
    p.battery.state = *state;
    p.battery.chargeRate = b.number("chargeRate", 0, 1, 0);
    p.battery.taperFrom = b.number("taperFrom", 0, 1, 1);
    // 0 lies below the lower limit of 100, so it can only mean that the profile gives no capacity.
    p.battery.capacity = b.number("capacity", 100, 100000, 0);
    // The default charger follows from the state, so the state must be read first: unplugged gives
    // None, charging and full give Cable. An explicit charger then replaces it, whatever the
    // state.
    p.battery.charger = p.battery.state == BatteryState::Unplugged ? Charger::None : Charger::Cable;
    if (b.has("charger")) {
        auto charger = chargerFromName(b.string("charger"));
        if (!charger) throw ProfileError(b.field("charger"), "must be none, cable or wireless");
        p.battery.charger = *charger;
    }
    readProfileTimeline(
        b, "timeline", {"level", "state", "charger"}, p.battery.timeline,
        [](const ProfileReader& t) {
            // Each member is optional in a change, so each is checked only when present.
            if (t.has("charger") && !chargerFromName(t.string("charger")))
                throw ProfileError(t.field("charger"), "must be none, cable or wireless");
            // Called only for the error it throws; the number is dropped here, because the change
            // keeps its members as JSON.
            if (t.has("level")) t.number("level", 0, 1);
            if (t.has("state")) {
                auto s = batteryStateFromName(t.string("state"));
                if (!s || *s == BatteryState::Unknown)
                    throw ProfileError(t.field("state"), "must be unplugged, charging or full");
            }
        });
}

void readProximitySection(const ProfileReader& r, Profile& p) {
    if (!r.has("proximity")) return;
    ProfileReader x = r.object("proximity");
    x.onlyKeys({"near", "timeline"});
    p.proximity.near = x.boolean("near", false);
    // The getter's result is dropped: the call only makes sure that "near", if given, is true or
    // false.
    readProfileTimeline(x, "timeline", {"near"}, p.proximity.timeline,
                        [](const ProfileReader& t) { t.boolean("near", false); });
}

void readLocationSection(const ProfileReader& r, Profile& p) {
    if (!r.has("location")) return;
    ProfileReader l = r.object("location");
    l.onlyKeys({"servicesEnabled", "authorization", "answer", "answerDelay", "fixDelay", "fixes",
                "placemarks", "geocodeDelay"});
    p.location.servicesEnabled = l.boolean("servicesEnabled", true);
    p.location.authorization =
        locationAuthorization(l, "authorization", AuthorizationStatus::NotDetermined);
    // "none" clears the answer, and a missing key becomes AuthorizedWhenInUse. The test has to
    // come first, since "none" is not in the list of names that locationAuthorization() reports as
    // valid.
    if (l.has("answer") && l.string("answer") == "none") {
        p.location.answer.reset();
    } else {
        p.location.answer =
            locationAuthorization(l, "answer", AuthorizationStatus::AuthorizedWhenInUse);
        // The value was assigned just above, so it can be dereferenced. NotDetermined is fine as
        // the starting authorization but is not an answer.
        if (*p.location.answer == AuthorizationStatus::NotDetermined) {
            throw ProfileError("location.answer",
                               "must be an answer: restricted, denied, always, whenInUse or none");
        }
    }
    p.location.answerDelay = l.number("answerDelay", 0, 3600, 0.5);
    p.location.fixDelay = l.number("fixDelay", 0, 3600, 1.0);
    p.location.geocodeDelay = l.number("geocodeDelay", 0, 3600, 0.3);
    l.objects("fixes", [&](const ProfileReader& f, size_t) {
        f.onlyKeys({"at", "latitude", "longitude", "altitude", "horizontalAccuracy",
                    "verticalAccuracy", "speed", "course"});
        // profileFix() reads the same object again for everything but its time. Fixes keep the
        // order of the list.
        p.location.fixes.emplace_back(f.number("at", 0, kProfileMaxDouble), profileFix(f));
    });
    l.objects("placemarks", [&](const ProfileReader& m, size_t) {
        m.onlyKeys({"latitude", "longitude", "name", "thoroughfare", "subLocality", "locality",
                    "administrativeArea", "postalCode", "country", "isoCountryCode"});
        Placemark pm;
        // A placemark needs its coordinate; its texts default to empty and may also be given as
        // empty.
        pm.coordinate = {m.number("latitude", -90, 90), m.number("longitude", -180, 180)};
        pm.name = m.string("name", std::string());
        pm.thoroughfare = m.string("thoroughfare", std::string());
        pm.subLocality = m.string("subLocality", std::string());
        pm.locality = m.string("locality", std::string());
        pm.administrativeArea = m.string("administrativeArea", std::string());
        pm.postalCode = m.string("postalCode", std::string());
        pm.country = m.string("country", std::string());
        pm.isoCountryCode = m.string("isoCountryCode", std::string());
        p.location.placemarks.push_back(std::move(pm));
    });
}

}  // namespace hw
