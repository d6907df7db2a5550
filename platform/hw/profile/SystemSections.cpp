/*
 * Fills the parts of the profile that describe the device itself, from its identity, screen,
 * memory and cpu to its components, root files and host settings. Each reader takes the whole
 * profile, reads its own keys and tests how they fit together, such as free space against
 * capacity. Some depend on earlier results: the components reader compares p.faults with
 * p.components, so the faults have to be read before it. A failed check throws ProfileError and
 * leaves whatever was already stored in p.
 */
#include <string>

#include "hw/Component.h"
#include "hw/Faults.h"
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// The smallest screen, in points, the app's layouts are made for (a 4-inch phone is 320 by 568).
constexpr double kMinScreenWidth = 320;
// Both minimums are themselves accepted, so 320 by 480 passes. Width and height are compared
// separately, so 844 by 390 fails on its height.
constexpr double kMinScreenHeight = 480;

bool isVersion(const std::string& text) {
    // "17", "17.5", "17.5.1": digits separated by single dots.
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    // Remembers whether the previous character was a dot, which is how "17..5" is caught.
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

}  // namespace

void readIdentitySection(const ProfileReader& r, Profile& p) {
    p.modelIdentifier = r.string("modelIdentifier");
    p.boardName = r.string("boardName");
    p.deviceName = r.string("deviceName");
    p.systemName = r.string("systemName", std::string("iOS"));
    p.systemVersion = r.string("systemVersion");
    // The text is already stored in p when it is tested; the error is what stops a bad version
    // from being used.
    if (!isVersion(p.systemVersion)) throw ProfileError("systemVersion", "must look like 17.5.1");
    p.systemBuild = r.string("systemBuild");
    // The model name the phone's settings show (and its box); only its owner reads it.
    if (r.has("modelName")) r.string("modelName");
}

void readKernelSection(const ProfileReader& r, Profile& p) {
    ProfileReader k = r.object("kernel");
    k.onlyKeys({"type", "release", "revision", "version", "hostname", "uuid"});
    p.kernel.type = k.string("type", std::string("Simkern"));
    p.kernel.release = k.string("release");
    // Without the key, revision keeps the default it has in Profile.
    if (k.has("revision")) p.kernel.revision = k.integer("revision");
    // The default is built from the release, so the release has to be read first: release "23.5.0"
    // gives "Simkern Version 23.5.0".
    p.kernel.version = k.string("version", "Simkern Version " + p.kernel.release);
    p.kernel.hostname = k.string("hostname", std::string("localhost"));
    p.kernel.uuid = k.string("uuid", std::string(""));
}

// The idiom is required, while the interface style falls back to light. An unknown name in either
// throws.
void readIdiomSection(const ProfileReader& r, Profile& p) {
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
    // Only "light" and "dark" get past the test above, so anything but dark is light.
    p.interfaceStyle = style == "dark" ? InterfaceStyle::Dark : InterfaceStyle::Light;
}

void readScreenSection(const ProfileReader& r, Profile& p) {
    ProfileReader s = r.object("screen");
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
            // Written as not at least 1 so that NaN is refused as well. Bounds of 390 by 844 at
            // scale 3 come to 1170 by 2532, and both sides must be within the limit.
            if (!(side >= 1) || side > kMaxScreenPixels) {
                std::ostringstream text;
                text << "cannot be drawn: each side times the scale must come to 1 to "
                     << kMaxScreenPixels << " pixels";
                throw ProfileError(s.field(key), text.str());
            }
        }
    };
    drawable("bounds", p.screen.bounds, p.screen.scale);
    // The app's screens are laid out for a phone: a narrower or shorter one cannot show them.
    if (p.screen.bounds.width < kMinScreenWidth || p.screen.bounds.height < kMinScreenHeight) {
        std::ostringstream text;
        text << "must be at least " << kMinScreenWidth << " by " << kMinScreenHeight
             << " points, the smallest screen the app is laid out for";
        throw ProfileError(s.field("bounds"), text.str());
    }
    // The scale is 1 because nativeBounds is already compared in pixels.
    drawable("nativeBounds", p.screen.nativeBounds, 1);
    ProfileReader insets = s.object("safeAreaInsets");
    insets.onlyKeys({"top", "left", "bottom", "right"});
    // All four insets are required. They are stored by position, so the order top, left, bottom,
    // right has to match the fields of the insets type.
    p.screen.safeAreaInsets = {insets.number("top", 0, 1000), insets.number("left", 0, 1000),
                               insets.number("bottom", 0, 1000), insets.number("right", 0, 1000)};
    p.screen.statusBarHeight = s.number("statusBarHeight", 0, 1000);
    p.screen.brightness = s.number("brightness", 0, 1, 0.5);
}

void readStorageSection(const ProfileReader& r, Profile& p) {
    ProfileReader s = r.object("storage");
    s.onlyKeys({"capacity", "free", "importantFree", "volumeQueryFails"});
    p.storage.capacity = s.unsignedInt("capacity");
    // unsignedInt() lets 0 through, so an empty disk has to be refused here.
    if (p.storage.capacity == 0)
        throw ProfileError("storage.capacity", "must be a positive number");
    p.storage.free = s.unsignedInt("free");
    if (p.storage.free > p.storage.capacity)
        throw ProfileError("storage.free", "must not exceed the capacity");
    // Defaults to the free space, so free must be read first. A given value may be larger than
    // free but not larger than the capacity: with capacity 100 and free 20, 30 passes and 120
    // throws.
    p.storage.importantFree = s.unsignedInt("importantFree", p.storage.free);
    if (p.storage.importantFree > p.storage.capacity) {
        throw ProfileError("storage.importantFree", "must not exceed the capacity");
    }
    p.storage.volumeQueryFails = s.boolean("volumeQueryFails", false);
}

void readMemorySection(const ProfileReader& r, Profile& p) {
    ProfileReader m = r.object("memory");
    m.onlyKeys({"physical", "pageSize", "pages"});
    p.memory.physical = m.unsignedInt("physical");
    if (p.memory.physical == 0) throw ProfileError("memory.physical", "must be a positive number");
    p.memory.pageSize = m.unsignedInt("pageSize", 16384);
    // A power of two has a single bit set, so clearing its lowest set bit leaves 0: 16384 & 16383
    // is 0, while 12288 & 12287 is 8192. Zero would pass that test too and is excluded on its own.
    if (p.memory.pageSize == 0 || (p.memory.pageSize & (p.memory.pageSize - 1)) != 0) {
        throw ProfileError("memory.pageSize", "must be a power of two");
    }
    // Page counts are optional as a group, but once the object is given all four are required.
    if (m.has("pages")) {
        ProfileReader pages = m.object("pages");
        pages.onlyKeys({"free", "active", "inactive", "wired"});
        auto count = [&](const char* key) {
            uint64_t n = pages.unsignedInt(key);
            // The limit is tested on the 64-bit value, because the cast after it would silently
            // drop the high bits.
            if (n > 0xFFFFFFFFu) throw ProfileError(pages.field(key), "must fit in 32 bits");
            return static_cast<uint32_t>(n);
        };
        p.memory.freePages = count("free");
        p.memory.activePages = count("active");
        p.memory.inactivePages = count("inactive");
        p.memory.wiredPages = count("wired");
        // The first term is widened so that the whole sum runs in 64 bits; four 32-bit counts can
        // add up to more than 32 bits hold.
        uint64_t total = uint64_t{p.memory.freePages} + p.memory.activePages +
                         p.memory.inactivePages + p.memory.wiredPages;
        // The pages may fill the memory exactly or leave some of it uncounted. With 4294967296
        // bytes and pages of 16384, up to 262144 pages fit.
        if (total * p.memory.pageSize > p.memory.physical) {
            throw ProfileError("memory.pages", "add up to more than the physical memory");
        }
    }
}

void readCpuSection(const ProfileReader& r, Profile& p) {
    ProfileReader c = r.object("cpu");
    c.onlyKeys({"type", "subtype", "is64bit", "physicalCores", "logicalCores", "family",
                "frequency", "cacheLine", "l1i", "l1d", "l2", "l3", "machdepFamily", "machdepModel",
                "ticks", "load"});
    // Checks the range before narrowing, so a value outside 32 bits gives an error instead of a
    // different number.
    auto int32 = [&](const char* key) {
        int64_t v = c.integer(key);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            throw ProfileError(c.field(key), "must fit in 32 bits");
        }
        return static_cast<int32_t>(v);
    };
    p.cpu.type = int32("type");
    p.cpu.subtype = int32("subtype");
    p.cpu.is64bit = c.boolean("is64bit", true);
    p.cpu.physicalCores = static_cast<int32_t>(c.number("physicalCores", 1, 256));
    // Without its own key this equals physicalCores, which therefore has to be read first.
    p.cpu.logicalCores =
        static_cast<int32_t>(c.number("logicalCores", 1, 512, p.cpu.physicalCores));
    // Optional fields from here on are assigned only when given and otherwise keep the defaults of
    // Profile.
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
        // Compared with logicalCores, so it must follow the core counts: a profile with 6 logical
        // cores needs 6 entries.
        if (!ticks.is_array() || ticks.size() != static_cast<size_t>(p.cpu.logicalCores)) {
            throw ProfileError("cpu.ticks",
                               "must list one [user, system, idle, nice] per logical core");
        }
        for (size_t i = 0; i < ticks.size(); ++i) {
            const os::Value& t = ticks[i];
            std::vector<uint32_t> core;
            // An entry of the wrong type or length leaves `core` empty, so the size test below
            // covers that case as well as bad numbers.
            if (t.is_array() && t.size() == 4) {
                for (const auto& n : t) {
                    // Stops at the first count that is not a whole number from 0 to 4294967295.
                    // [1, -2, 3, 4] leaves one element in `core`, which then fails the size test.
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

void readUptimeSection(const ProfileReader& r, Profile& p) {
    // Ten years: more than any device stays up, and its clock ticks still fit their counters.
    constexpr double kMaxUptime = 10 * 365.25 * 86400;
    // Without the key the uptime is 86400 seconds, one day. The limit works out to 315576000
    // seconds, and that value itself is accepted.
    p.uptime = r.number("uptime", 0, kMaxUptime, 86400);
}

void readFaultsSection(const ProfileReader& r, Profile& p) {
    // The raw JSON is handed over whole, without a reader of its own. Without the key p.faults
    // stays as it is.
    if (r.has("faults")) p.faults = Faults::parse(r.need("faults"));
}

void readRegionSection(const ProfileReader& r, Profile& p) {
    p.languages = r.strings("languages", true);
    // strings() demands the key but accepts an empty list, so emptiness has to be tested here.
    if (p.languages.empty()) throw ProfileError("languages", "must name at least one language");
    p.locale = r.string("locale");
    p.timeZone = r.string("timeZone");
    // The identifier must be present, but the read that follows allows it to be empty.
    if (!r.has("deviceIdentifier")) throw ProfileError("deviceIdentifier", "missing");
    p.deviceIdentifier = r.string("deviceIdentifier", true);
    p.urlSchemes = r.strings("urlSchemes", false);
    // URL schemes are case-insensitive, so they are stored in lower case: "MyApp" becomes "myapp".
    for (auto& scheme : p.urlSchemes) {
        for (char& ch : scheme)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
}

void readComponentsSection(const ProfileReader& r, Profile& p) {
    p.components = profileComponentSet(r, "components", true);
    p.broken = profileComponentSet(r, "broken", false);
    // Broken parts must be a subset of the components, so a part is listed in both to exist and be
    // broken.
    for (Component c : p.broken) {
        if (!p.components.count(c)) {
            throw ProfileError("broken", "'" + std::string(componentName(c)) +
                                             "' is not a component of this device");
        }
    }
    // A fault of a part the model lacks would change nothing and pass unseen.
    for (const auto& [part, fault] : p.faults.all()) {
        const auto component = componentFromName(part);
        // A fault whose name is not a component's is let through; only a known component that this
        // device does not list is refused.
        if (component && !p.components.count(*component)) {
            throw ProfileError("faults." + part,
                               "is not a component of this device ('" + part +
                                   "' is not in its components), so its fault would change "
                                   "nothing");
        }
    }
}

void readRootFilesSection(const ProfileReader& r, Profile& p) {
    p.rootFiles = r.strings("rootFiles", false);
    for (size_t i = 0; i < p.rootFiles.size(); ++i) {
        const std::string& path = p.rootFiles[i];
        // front() is valid because strings() refuses empty entries. Any two dots in a row are
        // refused, even inside a name, so "/a..b" fails as "/a/../b" does.
        if (path.front() != '/' || path.find("..") != std::string::npos) {
            throw ProfileError("rootFiles[" + std::to_string(i) + "]",
                               "must be an absolute path without ..");
        }
    }
    p.rootWritable = r.boolean("rootWritable", false);
}

void readHostSection(const ProfileReader& r, Profile& p) {
    if (!r.has("host")) return;
    const os::Value& h = r.need("host");
    if (h.is_boolean()) {
        bool all = h.get<bool>();
        // One boolean sets all five fields, so this list needs as many values as the host type has
        // switches.
        p.host = {all, all, all, all, all};
    } else {
        // A list turns on the parts it names and leaves the others as they were; repeats have no
        // effect. Anything that is neither a boolean nor a list throws inside strings().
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

}  // namespace hw
