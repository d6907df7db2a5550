#include "hw/Profile.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace hw {

ProfileError::ProfileError(std::string field, std::string message, const std::string& context)
    : std::runtime_error((context.empty() ? std::string() : context + ": ") +
                         (field.empty() ? message : field + ": " + message)),
      field_(std::move(field)),
      message_(std::move(message)) {}

namespace {

// Reads one JSON object, naming each field by its path for error messages.
class Reader {
  public:
    Reader(const os::Value& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) throw ProfileError(path_, "must be an object");
    }

    std::string field(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    const os::Value* find(const std::string& key) const {
        auto it = value_.find(key);
        return it == value_.end() || it->is_null() ? nullptr : &*it;
    }
    bool has(const std::string& key) const { return find(key) != nullptr; }
    const os::Value& need(const std::string& key) const {
        const os::Value* v = find(key);
        if (!v) throw ProfileError(field(key), "missing");
        return *v;
    }

    void onlyKeys(std::initializer_list<std::string_view> known) const {
        for (const auto& [key, v] : value_.items()) {
            bool ok = false;
            for (auto k : known) ok = ok || k == key;
            if (!ok) throw ProfileError(field(key), "unknown field");
        }
    }

    std::string string(const std::string& key, bool allowEmpty = false) const {
        const os::Value& v = need(key);
        if (!v.is_string()) throw ProfileError(field(key), "must be text");
        std::string s = v.get<std::string>();
        if (s.empty() && !allowEmpty) throw ProfileError(field(key), "must not be empty");
        return s;
    }
    std::string string(const std::string& key, const std::string& fallback) const {
        return has(key) ? string(key, true) : fallback;
    }

    double number(const std::string& key, double min, double max) const {
        const os::Value& v = need(key);
        if (!v.is_number()) throw ProfileError(field(key), "must be a number");
        double d = v.get<double>();
        if (!std::isfinite(d) || d < min || d > max) {
            std::ostringstream text;
            text << "must be between " << min << " and " << max;
            throw ProfileError(field(key), text.str());
        }
        return d;
    }
    double number(const std::string& key, double min, double max, double fallback) const {
        return has(key) ? number(key, min, max) : fallback;
    }
    double positive(const std::string& key) const {
        const os::Value& v = need(key);
        if (!v.is_number() || !(v.get<double>() > 0) || !std::isfinite(v.get<double>())) {
            throw ProfileError(field(key), "must be a positive number");
        }
        return v.get<double>();
    }

    uint64_t unsignedInt(const std::string& key) const {
        const os::Value& v = need(key);
        if (!v.is_number_integer() ||
            (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() < 0)) {
            throw ProfileError(field(key), "must be a whole number of at least 0");
        }
        return v.get<uint64_t>();
    }
    uint64_t unsignedInt(const std::string& key, uint64_t fallback) const {
        return has(key) ? unsignedInt(key) : fallback;
    }
    int64_t integer(const std::string& key) const {
        const os::Value& v = need(key);
        if (!v.is_number_integer()) throw ProfileError(field(key), "must be a whole number");
        return v.get<int64_t>();
    }

    bool boolean(const std::string& key, bool fallback) const {
        if (!has(key)) return fallback;
        const os::Value& v = need(key);
        if (!v.is_boolean()) throw ProfileError(field(key), "must be true or false");
        return v.get<bool>();
    }

    std::vector<std::string> strings(const std::string& key, bool required) const {
        if (!has(key)) {
            if (required) throw ProfileError(field(key), "missing");
            return {};
        }
        const os::Value& v = need(key);
        if (!v.is_array()) throw ProfileError(field(key), "must be a list of texts");
        std::vector<std::string> out;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_string() || v[i].get<std::string>().empty()) {
                throw ProfileError(field(key) + "[" + std::to_string(i) + "]",
                                   "must be non-empty text");
            }
            out.push_back(v[i].get<std::string>());
        }
        return out;
    }

    Reader object(const std::string& key) const { return Reader(need(key), field(key)); }

    // Calls `each` with a reader and index for every member of an array of objects.
    template <typename F>
    void objects(const std::string& key, F each) const {
        if (!has(key)) return;
        const os::Value& v = need(key);
        if (!v.is_array()) throw ProfileError(field(key), "must be a list");
        for (size_t i = 0; i < v.size(); ++i)
            each(Reader(v[i], field(key) + "[" + std::to_string(i) + "]"), i);
    }

    Size size(const std::string& key) const {
        const os::Value& v = need(key);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            !(v[0].get<double>() > 0) || !(v[1].get<double>() > 0)) {
            throw ProfileError(field(key), "must be [width, height] of positive numbers");
        }
        return {v[0].get<double>(), v[1].get<double>()};
    }

    const os::Value& value() const { return value_; }
    const std::string& path() const { return path_; }

  private:
    const os::Value& value_;
    std::string path_;
};

constexpr double kMaxDouble = std::numeric_limits<double>::max();

bool isVersion(const std::string& text) {
    // "17", "17.5", "17.5.1": digits separated by single dots.
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    bool lastDot = false;
    for (char c : text) {
        if (c == '.') {
            if (lastDot) return false;
            lastDot = true;
        } else if (c >= '0' && c <= '9') {
            lastDot = false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<BatteryState> batteryStateFromName(std::string_view name) {
    if (name == "unknown") return BatteryState::Unknown;
    if (name == "unplugged") return BatteryState::Unplugged;
    if (name == "charging") return BatteryState::Charging;
    if (name == "full") return BatteryState::Full;
    return std::nullopt;
}

uint32_t flagsFrom(const Reader& r, const std::string& key) {
    if (!r.has(key)) return 0;
    const os::Value& v = r.need(key);
    if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 0xFFFFFFFF) {
        return static_cast<uint32_t>(v.get<int64_t>());
    }
    if (!v.is_array()) throw ProfileError(r.field(key), "must be a number or a list of flag names");
    static const std::pair<std::string_view, uint32_t> kFlags[] = {
        {"up", kIffUp},
        {"broadcast", kIffBroadcast},
        {"loopback", kIffLoopback},
        {"pointToPoint", kIffPointToPoint},
        {"smart", kIffSmart},
        {"running", kIffRunning},
        {"noArp", kIffNoArp},
        {"promisc", kIffPromisc},
        {"simplex", kIffSimplex},
        {"multicast", kIffMulticast}};
    uint32_t flags = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        bool found = false;
        for (const auto& [name, bit] : kFlags) {
            if (v[i].is_string() && v[i].get<std::string>() == name) {
                flags |= bit;
                found = true;
            }
        }
        if (!found)
            throw ProfileError(r.field(key) + "[" + std::to_string(i) + "]",
                               "unknown interface flag");
    }
    return flags;
}

Location readLocation(const Reader& r) {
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

AuthorizationStatus authorization(const Reader& r, const std::string& key,
                                  AuthorizationStatus fallback) {
    if (!r.has(key)) return fallback;
    auto status = authorizationFromName(r.string(key));
    if (!status) {
        throw ProfileError(r.field(key),
                           "must be one of notDetermined, restricted, denied, always, whenInUse");
    }
    return *status;
}

std::set<Component> componentSet(const Reader& r, const std::string& key, bool required) {
    std::set<Component> out;
    auto names = r.strings(key, required);
    for (size_t i = 0; i < names.size(); ++i) {
        auto c = componentFromName(names[i]);
        if (!c)
            throw ProfileError(r.field(key) + "[" + std::to_string(i) + "]",
                               "unknown component '" + names[i] + "'");
        out.insert(*c);
    }
    return out;
}

void readTimeline(const Reader& r, const std::string& key,
                  std::initializer_list<std::string_view> members, std::vector<Change>& out,
                  const std::function<void(const Reader&)>& check) {
    r.objects(key, [&](const Reader& item, size_t) {
        Change change;
        change.at = item.number("at", 0, kMaxDouble);
        std::vector<std::string_view> allowed(members);
        allowed.push_back("at");
        for (const auto& [k, v] : item.value().items()) {
            bool ok = false;
            for (auto a : allowed) ok = ok || a == k;
            if (!ok) throw ProfileError(item.field(k), "unknown field");
        }
        check(item);
        change.values = item.value();
        change.values.erase("at");
        out.push_back(std::move(change));
    });
}

// ---- radios and the photo library ----

std::string hexBytes(const Reader& r, const std::string& key) {
    const std::string text = r.string(key, true);
    std::string bytes;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c == ' ' || c == ':') {
            if (high >= 0) throw ProfileError(r.field(key), "a byte is split");
            continue;
        } else {
            throw ProfileError(r.field(key), "must be bytes in hex");
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw ProfileError(r.field(key), "has an odd number of hex digits");
    return bytes;
}

std::optional<Profile::PhotoAuthorization> photoAuthorization(std::string_view name) {
    using A = Profile::PhotoAuthorization;
    if (name == "notDetermined") return A::NotDetermined;
    if (name == "restricted") return A::Restricted;
    if (name == "denied") return A::Denied;
    if (name == "authorized") return A::Authorized;
    if (name == "limited") return A::Limited;
    return std::nullopt;
}

void readRadiosAndPhotos(const Reader& r, Profile& p) {
    if (r.has("nfc")) {
        Reader n = r.object("nfc");
        n.onlyKeys({"tags"});
        n.objects("tags", [&](const Reader& t, size_t) {
            t.onlyKeys({"after", "message"});
            p.nfc.tags.push_back({t.number("after", 0, 3600, 1), hexBytes(t, "message")});
        });
    }
    if (r.has("bluetooth")) {
        Reader b = r.object("bluetooth");
        b.onlyKeys({"poweredOn", "peripherals"});
        p.bluetooth.poweredOn = b.boolean("poweredOn", true);
        b.objects("peripherals", [&](const Reader& e, size_t i) {
            e.onlyKeys({"name", "identifier", "rssi", "after", "services"});
            Profile::BluetoothPeripheral peripheral;
            peripheral.name = e.string("name", std::string());
            peripheral.identifier = e.string(
                "identifier", "00000000-0000-4000-8000-" + std::to_string(100000000000 + i));
            peripheral.rssi = e.number("rssi", -127, 20, -60);
            peripheral.after = e.number("after", 0, 3600, 0.5);
            peripheral.services = e.strings("services", false);
            p.bluetooth.peripherals.push_back(std::move(peripheral));
        });
    }
    if (r.has("peers")) {
        r.objects("peers", [&](const Reader& e, size_t) {
            e.onlyKeys({"displayName", "serviceType", "after", "advertises", "browses", "invites",
                        "acceptsInvitations", "discoveryInfo", "reply"});
            Profile::NearbyPeer peer;
            peer.displayName = e.string("displayName");
            peer.serviceType = e.string("serviceType");
            peer.after = e.number("after", 0, 3600, 1);
            peer.advertises = e.boolean("advertises", true);
            peer.browses = e.boolean("browses", true);
            peer.invites = e.boolean("invites", false);
            peer.acceptsInvitations = e.boolean("acceptsInvitations", true);
            if (e.has("discoveryInfo")) {
                Reader info = e.object("discoveryInfo");
                for (const auto& [key, v] : info.value().items())
                    peer.discoveryInfo[key] = info.string(key, true);
            }
            if (e.has("reply")) peer.reply = e.string("reply", true);
            p.peers.push_back(std::move(peer));
        });
    }
    if (r.has("photos")) {
        Reader ph = r.object("photos");
        ph.onlyKeys({"authorization", "answer", "answerDelay", "albums"});
        auto status = [&](const char* key, Profile::PhotoAuthorization fallback) {
            if (!ph.has(key)) return fallback;
            auto s = photoAuthorization(ph.string(key));
            if (!s)
                throw ProfileError(ph.field(key),
                                   "must be notDetermined, restricted, denied, authorized or "
                                   "limited");
            return *s;
        };
        p.photos.authorization = status("authorization", p.photos.authorization);
        if (ph.has("answer") && ph.string("answer") == "none") {
            p.photos.answer.reset();
        } else {
            p.photos.answer = status("answer", Profile::PhotoAuthorization::Authorized);
            if (*p.photos.answer == Profile::PhotoAuthorization::NotDetermined)
                throw ProfileError(ph.field("answer"), "must be an answer or none");
        }
        p.photos.answerDelay = ph.number("answerDelay", 0, 3600, p.photos.answerDelay);
        ph.objects("albums", [&](const Reader& a, size_t) {
            a.onlyKeys({"name", "kind", "photos", "videos"});
            Profile::PhotoAlbum album;
            album.name = a.string("name", std::string());
            const std::string kind = a.string("kind", std::string("album"));
            if (kind != "album" && kind != "savedPhotos")
                throw ProfileError(a.field("kind"), "must be album or savedPhotos");
            album.savedPhotos = kind == "savedPhotos";
            auto count = [&](const char* key) {
                const double n = a.number(key, 0, 1e9, 0);
                if (n != std::floor(n)) throw ProfileError(a.field(key), "must be a whole number");
                return static_cast<int64_t>(n);
            };
            album.photos = count("photos");
            album.videos = count("videos");
            p.photos.albums.push_back(std::move(album));
        });
    }
}

// Sections that the later device services read from Profile::json themselves.
constexpr std::string_view kTopLevel[] = {
    "description", "modelIdentifier", "boardName", "deviceName", "systemName", "systemVersion",
    "systemBuild", "kernel", "idiom", "interfaceStyle", "screen", "storage", "memory", "cpu",
    "uptime", "network", "carrier", "audio", "battery", "proximity", "languages", "locale",
    "timeZone", "deviceIdentifier", "urlSchemes", "components", "broken", "rootFiles",
    "rootWritable", "location", "host",
    // read by the services of the sensors, cameras, biometrics and radios
    "motion", "cameras", "biometrics", "buttons", "nfc", "bluetooth", "peers", "accessories",
    "photos", "calls", "acoustics", "depth", "faults"};

// ---- the motion sensors, buttons, biometrics and accessories ----

constexpr std::string_view kMotionPermissions[] = {"notDetermined", "restricted", "denied",
                                                   "authorized"};
constexpr std::string_view kBiometricReplies[] = {"success", "failed", "cancel", "fallback",
                                                  "systemCancel"};

void readSensorKeys(const Reader& r, const std::string& key, bool scalar, double min, double max,
                    std::vector<SensorKey>& out) {
    r.objects(key, [&](const Reader& k, size_t) {
        SensorKey sk;
        if (scalar) {
            k.onlyKeys({"at", "value", "ramp"});
            sk.x = k.number("value", min, max);
        } else {
            k.onlyKeys({"at", "x", "y", "z", "ramp"});
            sk.x = k.number("x", min, max, 0);
            sk.y = k.number("y", min, max, 0);
            sk.z = k.number("z", min, max, 0);
        }
        sk.at = k.number("at", 0, kMaxDouble);
        sk.ramp = k.boolean("ramp", false);
        out.push_back(sk);
    });
}

int motionPermission(const Reader& r, const std::string& key, int fallback) {
    if (!r.has(key)) return fallback;
    const std::string name = r.string(key);
    for (size_t i = 0; i < std::size(kMotionPermissions); ++i) {
        if (kMotionPermissions[i] == name) return static_cast<int>(i);
    }
    throw ProfileError(r.field(key), "must be notDetermined, restricted, denied or authorized");
}

void readDeviceServices(const Reader& r, Profile& p) {
    if (r.has("motion")) {
        Reader m = r.object("motion");
        m.onlyKeys({"accelerometer", "gyroscope", "heading", "pressure", "declination",
                    "authorization", "answer", "answerDelay"});
        readSensorKeys(m, "accelerometer", false, -16, 16, p.motion.accelerometer);
        readSensorKeys(m, "gyroscope", false, -70, 70, p.motion.gyroscope);
        readSensorKeys(m, "heading", true, -36000, 36000, p.motion.heading);
        readSensorKeys(m, "pressure", true, 30, 110, p.motion.pressure);
        p.motion.declination = m.number("declination", -180, 180, 0);
        p.motion.authorization = motionPermission(m, "authorization", 3);
        p.motion.answer = motionPermission(m, "answer", 3);
        if (p.motion.answer == 0)
            throw ProfileError(m.field("answer"), "must be restricted, denied or authorized");
        p.motion.answerDelay = m.number("answerDelay", 0, 3600, 0.5);
    }
    if (r.has("buttons")) {
        Reader b = r.object("buttons");
        b.onlyKeys({"silent", "timeline"});
        p.buttons.silent = b.boolean("silent", false);
        readTimeline(b, "timeline", {"silent"}, p.buttons.timeline,
                     [](const Reader& t) { t.boolean("silent", false); });
    }
    if (r.has("biometrics")) {
        Reader b = r.object("biometrics");
        b.onlyKeys({"enrolled", "passcodeSet", "replies", "replyDelay"});
        p.biometrics.enrolled = b.boolean("enrolled", true);
        p.biometrics.passcodeSet = b.boolean("passcodeSet", true);
        p.biometrics.replyDelay = b.number("replyDelay", 0, 3600, 1.0);
        p.biometrics.replies = b.strings("replies", false);
        for (size_t i = 0; i < p.biometrics.replies.size(); ++i) {
            bool known = false;
            for (auto name : kBiometricReplies) known = known || name == p.biometrics.replies[i];
            if (!known) {
                throw ProfileError(b.field("replies") + "[" + std::to_string(i) + "]",
                                   "must be success, failed, cancel, fallback or systemCancel");
            }
        }
    }
    r.objects("accessories", [&](const Reader& a, size_t) {
        a.onlyKeys({"name", "manufacturer", "modelNumber", "serialNumber", "firmwareRevision",
                    "hardwareRevision", "dockType", "protocols"});
        AccessorySpec spec;
        spec.name = a.string("name");
        spec.manufacturer = a.string("manufacturer", std::string());
        spec.modelNumber = a.string("modelNumber", std::string());
        spec.serialNumber = a.string("serialNumber", std::string());
        spec.firmwareRevision = a.string("firmwareRevision", std::string());
        spec.hardwareRevision = a.string("hardwareRevision", std::string());
        spec.dockType = a.string("dockType", std::string());
        spec.protocols = a.strings("protocols", false);
        p.accessories.push_back(std::move(spec));
    });
}

}  // namespace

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

std::optional<AuthorizationStatus> authorizationFromName(std::string_view name) {
    for (auto s : {AuthorizationStatus::NotDetermined, AuthorizationStatus::Restricted,
                   AuthorizationStatus::Denied, AuthorizationStatus::AuthorizedAlways,
                   AuthorizationStatus::AuthorizedWhenInUse}) {
        if (authorizationName(s) == name) return s;
    }
    return std::nullopt;
}

Profile Profile::parse(const os::Value& json, const std::string& name) {
    Reader r(json, "");
    for (const auto& [key, v] : json.items()) {
        bool known = false;
        for (auto k : kTopLevel) known = known || k == key;
        if (!known) throw ProfileError(key, "unknown field");
    }
    Profile p;
    p.name = name;
    p.json = json;

    p.modelIdentifier = r.string("modelIdentifier");
    p.boardName = r.string("boardName");
    p.deviceName = r.string("deviceName");
    p.systemName = r.string("systemName", std::string("iOS"));
    p.systemVersion = r.string("systemVersion");
    if (!isVersion(p.systemVersion)) throw ProfileError("systemVersion", "must look like 17.5.1");
    p.systemBuild = r.string("systemBuild");

    {
        Reader k = r.object("kernel");
        k.onlyKeys({"type", "release", "revision", "version", "hostname", "uuid"});
        p.kernel.type = k.string("type", std::string("Simkern"));
        p.kernel.release = k.string("release");
        if (k.has("revision")) p.kernel.revision = k.integer("revision");
        p.kernel.version = k.string("version", "Simkern Version " + p.kernel.release);
        p.kernel.hostname = k.string("hostname", std::string("localhost"));
        p.kernel.uuid = k.string("uuid", std::string(""));
    }

    std::string idiom = r.string("idiom");
    if (idiom == "phone") {
        p.idiom = Idiom::Phone;
    } else if (idiom == "pad") {
        p.idiom = Idiom::Pad;
    } else {
        throw ProfileError("idiom", "must be phone or pad");
    }
    std::string style = r.string("interfaceStyle", std::string("light"));
    if (style != "light" && style != "dark")
        throw ProfileError("interfaceStyle", "must be light or dark");
    p.interfaceStyle = style == "dark" ? InterfaceStyle::Dark : InterfaceStyle::Light;

    {
        Reader s = r.object("screen");
        s.onlyKeys({"bounds", "scale", "nativeBounds", "nativeScale", "safeAreaInsets",
                    "statusBarHeight", "brightness"});
        p.screen.bounds = s.size("bounds");
        p.screen.scale = s.positive("scale");
        p.screen.nativeBounds = s.size("nativeBounds");
        p.screen.nativeScale = s.positive("nativeScale");
        // The whole screen is drawn into one image (a screenshot, a snapshot): each side must
        // come to at least a pixel and fit a picture the drawing library can hold.
        auto drawable = [&](const std::string& key, Size size, double scale) {
            for (double side : {size.width * scale, size.height * scale}) {
                if (!(side >= 1) || side > kMaxScreenPixels) {
                    std::ostringstream text;
                    text << "cannot be drawn: each side times the scale must come to 1 to "
                         << kMaxScreenPixels << " pixels";
                    throw ProfileError(s.field(key), text.str());
                }
            }
        };
        drawable("bounds", p.screen.bounds, p.screen.scale);
        drawable("nativeBounds", p.screen.nativeBounds, 1);
        Reader insets = s.object("safeAreaInsets");
        insets.onlyKeys({"top", "left", "bottom", "right"});
        p.screen.safeAreaInsets = {insets.number("top", 0, 1000), insets.number("left", 0, 1000),
                                   insets.number("bottom", 0, 1000),
                                   insets.number("right", 0, 1000)};
        p.screen.statusBarHeight = s.number("statusBarHeight", 0, 1000);
        p.screen.brightness = s.number("brightness", 0, 1, 0.5);
    }

    {
        Reader s = r.object("storage");
        s.onlyKeys({"capacity", "free", "importantFree", "volumeQueryFails"});
        p.storage.capacity = s.unsignedInt("capacity");
        if (p.storage.capacity == 0)
            throw ProfileError("storage.capacity", "must be a positive number");
        p.storage.free = s.unsignedInt("free");
        if (p.storage.free > p.storage.capacity)
            throw ProfileError("storage.free", "must not exceed the capacity");
        p.storage.importantFree = s.unsignedInt("importantFree", p.storage.free);
        if (p.storage.importantFree > p.storage.capacity) {
            throw ProfileError("storage.importantFree", "must not exceed the capacity");
        }
        p.storage.volumeQueryFails = s.boolean("volumeQueryFails", false);
    }

    {
        Reader m = r.object("memory");
        m.onlyKeys({"physical", "pageSize", "pages"});
        p.memory.physical = m.unsignedInt("physical");
        if (p.memory.physical == 0)
            throw ProfileError("memory.physical", "must be a positive number");
        p.memory.pageSize = m.unsignedInt("pageSize", 16384);
        if (p.memory.pageSize == 0 || (p.memory.pageSize & (p.memory.pageSize - 1)) != 0) {
            throw ProfileError("memory.pageSize", "must be a power of two");
        }
        if (m.has("pages")) {
            Reader pages = m.object("pages");
            pages.onlyKeys({"free", "active", "inactive", "wired"});
            auto count = [&](const char* key) {
                uint64_t n = pages.unsignedInt(key);
                if (n > 0xFFFFFFFFu) throw ProfileError(pages.field(key), "must fit in 32 bits");
                return static_cast<uint32_t>(n);
            };
            p.memory.freePages = count("free");
            p.memory.activePages = count("active");
            p.memory.inactivePages = count("inactive");
            p.memory.wiredPages = count("wired");
            uint64_t total = uint64_t{p.memory.freePages} + p.memory.activePages +
                             p.memory.inactivePages + p.memory.wiredPages;
            if (total * p.memory.pageSize > p.memory.physical) {
                throw ProfileError("memory.pages", "add up to more than the physical memory");
            }
        }
    }

    {
        Reader c = r.object("cpu");
        c.onlyKeys({"type", "subtype", "is64bit", "physicalCores", "logicalCores", "family",
                    "frequency", "cacheLine", "l1i", "l1d", "l2", "l3", "machdepFamily",
                    "machdepModel", "ticks", "load"});
        auto int32 = [&](const char* key) {
            int64_t v = c.integer(key);
            if (v < std::numeric_limits<int32_t>::min() ||
                v > std::numeric_limits<int32_t>::max()) {
                throw ProfileError(c.field(key), "must fit in 32 bits");
            }
            return static_cast<int32_t>(v);
        };
        p.cpu.type = int32("type");
        p.cpu.subtype = int32("subtype");
        p.cpu.is64bit = c.boolean("is64bit", true);
        p.cpu.physicalCores = static_cast<int32_t>(c.number("physicalCores", 1, 256));
        p.cpu.logicalCores =
            static_cast<int32_t>(c.number("logicalCores", 1, 512, p.cpu.physicalCores));
        if (c.has("family")) p.cpu.family = static_cast<uint32_t>(c.unsignedInt("family"));
        if (c.has("frequency")) p.cpu.frequency = c.unsignedInt("frequency");
        p.cpu.cacheLine = static_cast<int64_t>(c.unsignedInt("cacheLine", 128));
        if (c.has("l1i")) p.cpu.l1i = static_cast<int64_t>(c.unsignedInt("l1i"));
        if (c.has("l1d")) p.cpu.l1d = static_cast<int64_t>(c.unsignedInt("l1d"));
        if (c.has("l2")) p.cpu.l2 = static_cast<int64_t>(c.unsignedInt("l2"));
        if (c.has("l3")) p.cpu.l3 = static_cast<int64_t>(c.unsignedInt("l3"));
        if (c.has("machdepFamily")) p.cpu.machdepFamily = int32("machdepFamily");
        if (c.has("machdepModel")) p.cpu.machdepModel = int32("machdepModel");
        p.cpu.load = c.number("load", 0, 1, 0.2);
        if (c.has("ticks")) {
            const os::Value& ticks = c.need("ticks");
            if (!ticks.is_array() || ticks.size() != static_cast<size_t>(p.cpu.logicalCores)) {
                throw ProfileError("cpu.ticks",
                                   "must list one [user, system, idle, nice] per logical core");
            }
            for (size_t i = 0; i < ticks.size(); ++i) {
                const os::Value& t = ticks[i];
                std::vector<uint32_t> core;
                if (t.is_array() && t.size() == 4) {
                    for (const auto& n : t) {
                        if (!n.is_number_integer() || n.get<int64_t>() < 0 ||
                            n.get<int64_t>() > 0xFFFFFFFF)
                            break;
                        core.push_back(static_cast<uint32_t>(n.get<int64_t>()));
                    }
                }
                if (core.size() != 4) {
                    throw ProfileError("cpu.ticks[" + std::to_string(i) + "]",
                                       "must be four 32-bit counts: user, system, idle, nice");
                }
                p.cpu.ticks.push_back(std::move(core));
            }
        }
    }

    p.uptime = r.number("uptime", 0, kMaxDouble, 86400);

    {
        Reader n = r.object("network");
        n.onlyKeys({"interfaces", "reachability", "timeline"});
        n.objects("interfaces", [&](const Reader& i, size_t) {
            i.onlyKeys({"name", "flags", "ipv4", "netmask", "ipv6", "bytesIn", "bytesOut",
                        "packetsIn", "packetsOut", "errorsIn", "errorsOut"});
            InterfaceSpec spec;
            spec.name = i.string("name");
            spec.flags = flagsFrom(i, "flags");
            if (i.has("ipv4")) spec.ipv4 = i.string("ipv4");
            spec.netmask = i.string("netmask", std::string("255.255.255.0"));
            spec.ipv6 = i.strings("ipv6", false);
            spec.bytesIn = i.unsignedInt("bytesIn", 0);
            spec.bytesOut = i.unsignedInt("bytesOut", 0);
            spec.packetsIn = i.unsignedInt("packetsIn", 0);
            spec.packetsOut = i.unsignedInt("packetsOut", 0);
            spec.errorsIn = i.unsignedInt("errorsIn", 0);
            spec.errorsOut = i.unsignedInt("errorsOut", 0);
            p.network.interfaces.push_back(std::move(spec));
        });
        auto checkStatus = [](const std::string& field, const std::string& status) {
            if (status != "wifi" && status != "cellular" && status != "none") {
                throw ProfileError(field, "must be wifi, cellular or none");
            }
        };
        p.network.reachability = n.string("reachability", std::string("wifi"));
        checkStatus("network.reachability", p.network.reachability);
        n.objects("timeline", [&](const Reader& t, size_t) {
            t.onlyKeys({"at", "status"});
            double at = t.number("at", 0, kMaxDouble);
            std::string status = t.string("status");
            checkStatus(t.field("status"), status);
            p.network.timeline.emplace_back(at, status);
        });
    }

    {
        Reader a = r.object("audio");
        a.onlyKeys({"outputs", "inputs", "volume"});
        auto ports = [&](const char* key, std::vector<AudioPortSpec>& out) {
            a.objects(key, [&](const Reader& port, size_t) {
                port.onlyKeys({"type", "name"});
                AudioPortSpec spec;
                spec.type = port.string("type");
                spec.name = port.string("name", spec.type);
                out.push_back(std::move(spec));
            });
        };
        ports("outputs", p.audio.outputs);
        ports("inputs", p.audio.inputs);
        p.audio.volume = a.number("volume", 0, 1, 0.5);
    }

    if (r.has("acoustics")) {
        Reader a = r.object("acoustics");
        a.onlyKeys({"ambientDb", "selfNoiseDb", "paths", "recordPermission",
                    "recordPermissionAnswer", "answerDelay"});
        p.acoustics.ambientDb = a.number("ambientDb", -200, 0, p.acoustics.ambientDb);
        p.acoustics.selfNoiseDb = a.number("selfNoiseDb", -200, 0, p.acoustics.selfNoiseDb);
        if (a.has("paths")) {
            Reader paths = a.object("paths");
            for (const auto& [output, inputs] : paths.value().items()) {
                if (output != "speaker" && output != "receiver" && output != kPartEarphone)
                    throw ProfileError(paths.field(output),
                                       "must be speaker, receiver or earphone");
                Reader in = paths.object(output);
                for (const auto& [input, gain] : in.value().items()) {
                    bool microphone = input == kPartHeadsetMicrophone ||
                                      input == "bottomMicrophone" || input == "frontMicrophone" ||
                                      input == "backMicrophone" || input == "topMicrophone";
                    if (!microphone) throw ProfileError(in.field(input), "not a microphone");
                    p.acoustics.paths[output][input] = in.number(input, -200, 40);
                }
            }
        }
        auto permission = [&](const char* key, const std::string& fallback, bool undetermined) {
            std::string v = a.string(key, fallback);
            if (v != "granted" && v != "denied" && !(undetermined && v == "undetermined"))
                throw ProfileError(a.field(key), undetermined
                                                     ? "must be undetermined, granted or denied"
                                                     : "must be granted or denied");
            return v;
        };
        p.acoustics.recordPermission =
            permission("recordPermission", p.acoustics.recordPermission, true);
        p.acoustics.recordPermissionAnswer =
            permission("recordPermissionAnswer", p.acoustics.recordPermissionAnswer, false);
        p.acoustics.answerDelay = a.number("answerDelay", 0, 3600, p.acoustics.answerDelay);
    }
    if (r.has("faults")) p.faults = Faults::parse(r.need("faults"));

    {
        Reader b = r.object("battery");
        b.onlyKeys({"level", "state", "chargeRate", "timeline", "charger", "taperFrom"});
        p.battery.level = b.number("level", 0, 1);
        auto state = batteryStateFromName(b.string("state", std::string("unplugged")));
        if (!state || *state == BatteryState::Unknown) {
            throw ProfileError("battery.state", "must be unplugged, charging or full");
        }
        p.battery.state = *state;
        p.battery.chargeRate = b.number("chargeRate", 0, 1, 0);
        p.battery.taperFrom = b.number("taperFrom", 0, 1, 1);
        p.battery.charger =
            p.battery.state == BatteryState::Unplugged ? Charger::None : Charger::Cable;
        if (b.has("charger")) {
            auto charger = chargerFromName(b.string("charger"));
            if (!charger) throw ProfileError(b.field("charger"), "must be none, cable or wireless");
            p.battery.charger = *charger;
        }
        readTimeline(
            b, "timeline", {"level", "state", "charger"}, p.battery.timeline, [](const Reader& t) {
                if (t.has("charger") && !chargerFromName(t.string("charger")))
                    throw ProfileError(t.field("charger"), "must be none, cable or wireless");
                if (t.has("level")) t.number("level", 0, 1);
                if (t.has("state")) {
                    auto s = batteryStateFromName(t.string("state"));
                    if (!s || *s == BatteryState::Unknown)
                        throw ProfileError(t.field("state"), "must be unplugged, charging or full");
                }
            });
    }

    if (r.has("proximity")) {
        Reader x = r.object("proximity");
        x.onlyKeys({"near", "timeline"});
        p.proximity.near = x.boolean("near", false);
        readTimeline(x, "timeline", {"near"}, p.proximity.timeline,
                     [](const Reader& t) { t.boolean("near", false); });
    }

    p.languages = r.strings("languages", true);
    if (p.languages.empty()) throw ProfileError("languages", "must name at least one language");
    p.locale = r.string("locale");
    p.timeZone = r.string("timeZone");
    if (!r.has("deviceIdentifier")) throw ProfileError("deviceIdentifier", "missing");
    p.deviceIdentifier = r.string("deviceIdentifier", true);
    p.urlSchemes = r.strings("urlSchemes", false);
    for (auto& scheme : p.urlSchemes) {
        for (char& ch : scheme)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    p.components = componentSet(r, "components", true);
    p.broken = componentSet(r, "broken", false);
    for (Component c : p.broken) {
        if (!p.components.count(c)) {
            throw ProfileError("broken", "'" + std::string(componentName(c)) +
                                             "' is not a component of this device");
        }
    }
    p.rootFiles = r.strings("rootFiles", false);
    for (size_t i = 0; i < p.rootFiles.size(); ++i) {
        const std::string& path = p.rootFiles[i];
        if (path.front() != '/' || path.find("..") != std::string::npos) {
            throw ProfileError("rootFiles[" + std::to_string(i) + "]",
                               "must be an absolute path without ..");
        }
    }
    p.rootWritable = r.boolean("rootWritable", false);

    if (r.has("carrier")) {
        Reader c = r.object("carrier");
        c.onlyKeys({"name", "mcc", "mnc", "iso", "radio", "allowsVOIP", "signalBars"});
        CarrierSpec carrier;
        carrier.name = c.string("name");
        carrier.mcc = c.string("mcc");
        carrier.mnc = c.string("mnc");
        carrier.iso = c.string("iso");
        if (c.has("radio")) carrier.radio = c.string("radio");
        carrier.allowsVOIP = c.boolean("allowsVOIP", true);
        const double bars = c.number("signalBars", 0, 4, 4);
        if (bars != std::floor(bars))
            throw ProfileError(c.field("signalBars"), "must be a whole number from 0 to 4");
        carrier.signalBars = static_cast<int>(bars);
        p.carrier = carrier;
        if (!p.components.count(Component::Cellular))
            throw ProfileError("carrier", "needs the cellular component");
    }

    if (r.has("location")) {
        Reader l = r.object("location");
        l.onlyKeys({"servicesEnabled", "authorization", "answer", "answerDelay", "fixDelay",
                    "fixes", "placemarks", "geocodeDelay"});
        p.location.servicesEnabled = l.boolean("servicesEnabled", true);
        p.location.authorization =
            authorization(l, "authorization", AuthorizationStatus::NotDetermined);
        if (l.has("answer") && l.string("answer") == "none") {
            p.location.answer.reset();
        } else {
            p.location.answer =
                authorization(l, "answer", AuthorizationStatus::AuthorizedWhenInUse);
            if (*p.location.answer == AuthorizationStatus::NotDetermined) {
                throw ProfileError(
                    "location.answer",
                    "must be an answer: restricted, denied, always, whenInUse or none");
            }
        }
        p.location.answerDelay = l.number("answerDelay", 0, 3600, 0.5);
        p.location.fixDelay = l.number("fixDelay", 0, 3600, 1.0);
        p.location.geocodeDelay = l.number("geocodeDelay", 0, 3600, 0.3);
        l.objects("fixes", [&](const Reader& f, size_t) {
            f.onlyKeys({"at", "latitude", "longitude", "altitude", "horizontalAccuracy",
                        "verticalAccuracy", "speed", "course"});
            p.location.fixes.emplace_back(f.number("at", 0, kMaxDouble), readLocation(f));
        });
        l.objects("placemarks", [&](const Reader& m, size_t) {
            m.onlyKeys({"latitude", "longitude", "name", "thoroughfare", "subLocality", "locality",
                        "administrativeArea", "postalCode", "country", "isoCountryCode"});
            Placemark pm;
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

    readCameraSections(json, p);
    readRadiosAndPhotos(r, p);

    if (r.has("host")) {
        const os::Value& h = r.need("host");
        if (h.is_boolean()) {
            bool all = h.get<bool>();
            p.host = {all, all, all, all, all};
        } else {
            for (const auto& item : r.strings("host", true)) {
                if (item == "memory") {
                    p.host.memory = true;
                } else if (item == "storage") {
                    p.host.storage = true;
                } else if (item == "cpu") {
                    p.host.cpu = true;
                } else if (item == "interfaces") {
                    p.host.interfaces = true;
                } else if (item == "uptime") {
                    p.host.uptime = true;
                } else {
                    throw ProfileError(
                        "host",
                        "'" + item + "' is not one of memory, storage, cpu, interfaces, uptime");
                }
            }
        }
    }
    readDeviceServices(r, p);
    return p;
}

Profile Profile::parseFile(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ProfileError("", "cannot be read", path);
    std::stringstream text;
    text << in.rdbuf();
    os::Value json = os::parseJSON(text.str());
    if (json.is_discarded()) {
        const auto error = os::findJSONError(text.str());
        throw ProfileError("", "not valid JSON" + (error ? ": " + error->describe() : ""), path);
    }
    try {
        return parse(json, name);
    } catch (const ProfileError& e) {
        throw ProfileError(e.field(), e.message(), path);
    }
}

}  // namespace hw
