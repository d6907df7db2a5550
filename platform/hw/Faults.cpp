/*
 * Turns the JSON of worn parts into a map from part name to Fault, and answers what is wrong with
 * a part afterwards. Parsing runs from the part's name, through its fields, down to single
 * numbers, and every step passes along the path of the field it reads, so an error names the exact
 * place, such as "faults.display.pixels[3][0]". The first bad value throws, so a caller gets a
 * complete set or none. Lookups and later changes work on the same map. Nothing here locks, so
 * whoever shares a Faults between threads must guard it.
 */
#include "hw/Faults.h"

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hw/Component.h"
#include "hw/MemoryPressure.h"
#include "hw/Profile.h"
#include "hw/StorageMedium.h"
#include "os/TextCase.h"

namespace hw {

// The divisor is 20 because the factor applies to amplitude, not power: -14 dB gives about 0.2, 0
// dB gives 1 and 40 dB gives 100. A dead part is silent whatever its gainDb says.
double Fault::gain() const {
    return dead ? 0.0 : std::pow(10.0, gainDb / 20.0);
}

namespace {

// The parts a fault may be given for that are no component of the model.
constexpr const char* kPartsBesideComponents[] = {kPartEarphone,       kPartHeadsetMicrophone,
                                                  kPartVolumeUpButton, kPartVolumeDownButton,
                                                  kPartCharger,        kPartMemory,
                                                  kPartStorage};

}  // namespace

bool Faults::isPart(std::string_view name) {
    for (std::string_view part : kPartsBesideComponents)
        if (name == part) return true;
    return componentFromName(name).has_value();
}

// Also false for a name that is no part at all, so a caller that wants to tell the two cases apart
// has to ask isPart first, as parse does.
bool Faults::isSimulated(std::string_view name) {
    // Parts whose wear nothing on the device would show: a fault given for them would pass every
    // check unseen, so a profile may not claim one.
    static constexpr std::string_view kUnsimulated[] = {"dynamicIsland", "notch"};
    for (std::string_view part : kUnsimulated)
        if (name == part) return false;
    return isPart(name);
}

namespace {

// Every part a fault may be given for, to name the one a misspelt part was meant for.
std::vector<std::string> simulatedParts() {
    std::vector<std::string> parts(std::begin(kPartsBesideComponents),
                                   std::end(kPartsBesideComponents));
    // Parts that are not simulated stay out of the list, otherwise the error could suggest a name
    // that parse refuses on the next try.
    for (Component component : allComponents())
        if (std::string name(componentName(component)); Faults::isSimulated(name))
            parts.push_back(std::move(name));
    return parts;
}

// Both bounds are allowed values. The finiteness test is needed because NaN compares false with
// either bound and would otherwise pass as in range.
double numberIn(const os::Value& v, const std::string& field, double min, double max) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < min ||
        v.get<double>() > max) {
        // A stream prints the bounds in short form, 0.01 rather than the 0.010000 that
        // std::to_string would give.
        std::ostringstream text;
        text << "must be a number from " << min << " to " << max;
        throw ProfileError(field, text.str());
    }
    return v.get<double>();
}

// Dead pixels are few on any screen worth testing; a list longer than this is a mistake.
constexpr size_t kMaxFaultPlaces = 4096;

// Hands back the same list it was given, not a copy, so the result lives only as long as the
// caller's value. The size is checked before any entry is read.
const os::Value& placesIn(const os::Value& v, const std::string& field) {
    if (!v.is_array()) throw ProfileError(field, "must be a list");
    if (v.size() > kMaxFaultPlaces) throw ProfileError(field, "has too many entries");
    return v;
}

std::vector<FaultPixel> pixelsIn(const os::Value& v, const std::string& field) {
    std::vector<FaultPixel> out;
    const os::Value& list = placesIn(v, field);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = field + "[" + std::to_string(i) + "]";
        const os::Value& p = list[i];
        // Two numbers leave the colour at its default of 0, 0, 0, which is a black pixel; five
        // numbers set a stuck colour.
        if (!p.is_array() || (p.size() != 2 && p.size() != 5))
            throw ProfileError(at, "must be [x, y] or [x, y, red, green, blue]");
        FaultPixel pixel;
        // The range is checked before the cast, so the conversion always fits. A fraction is cut
        // off: 12.9 becomes column 12.
        pixel.x = static_cast<int>(numberIn(p[0], at + "[0]", 0, 65535));
        pixel.y = static_cast<int>(numberIn(p[1], at + "[1]", 0, 65535));
        if (p.size() == 5) {
            pixel.r = static_cast<uint8_t>(numberIn(p[2], at + "[2]", 0, 255));
            pixel.g = static_cast<uint8_t>(numberIn(p[3], at + "[3]", 0, 255));
            pixel.b = static_cast<uint8_t>(numberIn(p[4], at + "[4]", 0, 255));
        }
        out.push_back(pixel);
    }
    return out;
}

// Coordinates stay fractional because zones are in points. A width or height of 0 is accepted and
// gives a zone that contains no point, since FaultZone::contains excludes the far edges.
std::vector<FaultZone> zonesIn(const os::Value& v, const std::string& field) {
    std::vector<FaultZone> out;
    const os::Value& list = placesIn(v, field);
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = field + "[" + std::to_string(i) + "]";
        const os::Value& z = list[i];
        if (!z.is_array() || z.size() != 4) throw ProfileError(at, "must be [x, y, width, height]");
        out.push_back({numberIn(z[0], at + "[0]", 0, 1e5), numberIn(z[1], at + "[1]", 0, 1e5),
                       numberIn(z[2], at + "[2]", 0, 1e5), numberIn(z[3], at + "[3]", 0, 1e5)});
    }
    return out;
}

}  // namespace

Faults Faults::parse(const os::Value& json) {
    Faults out;
    if (json.is_null()) return out;
    if (!json.is_object()) throw ProfileError("faults", "must be an object");
    for (const auto& [part, spec] : json.items()) {
        const std::string at = "faults." + part;
        if (!isPart(part)) {
            const auto meant = os::nearestText(part, simulatedParts());
            throw ProfileError(
                at, "unknown part" + (meant ? "; did you mean '" + *meant + "'?" : std::string()));
        }
        // Comes after the isPart test, so a name that fails here is a real part and the message
        // can say so.
        if (!isSimulated(part))
            throw ProfileError(at, "is not simulated: the device cannot show a fault of this part");
        if (!spec.is_object()) throw ProfileError(at, "must be an object");
        // Starts healthy, so a field the profile leaves out keeps its default.
        Fault fault;
        for (const auto& [key, v] : spec.items()) {
            const std::string field = at + "." + key;
            if (key == "dead") {
                if (!v.is_boolean()) throw ProfileError(field, "must be true or false");
                fault.dead = v.get<bool>();
            } else if (key == "gainDb") {
                fault.gainDb = numberIn(v, field, -120, 40);
            } else if (key == "distortion") {
                fault.distortion = numberIn(v, field, 0, 1);
            } else if (key == "noise") {
                fault.noise = numberIn(v, field, 0, 1e6);
            } else if (key == "pixels" && part == "display") {
                // Reached for the display alone: the same key under another part falls through to
                // the unknown field error.
                fault.pixels = pixelsIn(v, field);
            } else if (key == "zones" && part == "touch") {
                fault.zones = zonesIn(v, field);
            } else if (key == "bandwidthKBps" && (part == "wifi" || part == "cellular")) {
                // The lower bound is above 0 because 0 in a Fault means no cap, so a profile
                // cannot ask for a radio of zero bandwidth; "dead" expresses that.
                fault.bandwidthKBps = numberIn(v, field, 0.01, 1e7);
            } else if (key == "stuck") {
                if (!v.is_boolean()) throw ProfileError(field, "must be true or false");
                fault.stuck = v.get<bool>();
            } else {
                // The fields this part takes, for the nearest to a misspelt one.
                std::vector<std::string> fields = {"dead", "gainDb", "distortion", "noise",
                                                   "stuck"};
                if (part == "display") fields.push_back("pixels");
                if (part == "touch") fields.push_back("zones");
                if (part == "wifi" || part == "cellular") fields.push_back("bandwidthKBps");
                const auto meant = os::nearestText(key, fields);
                throw ProfileError(
                    field,
                    "unknown field" + (meant ? "; did you mean '" + *meant + "'?" : std::string()));
            }
        }
        out.faults_[part] = fault;
    }
    return out;
}

// A part without an entry is healthy. The result is a copy, so later changes to the map do not
// reach it. The map's transparent comparison lets find take the string_view without building a
// string.
Fault Faults::of(std::string_view part) const {
    auto it = faults_.find(part);
    return it == faults_.end() ? Fault{} : it->second;
}

// A healthy fault removes the entry instead of storing it, which gives the same answer from of().
// The name and the values are taken as given; parse is where they are checked.
void Faults::set(const std::string& part, const Fault& fault) {
    if (fault.healthy())
        faults_.erase(part);
    else
        faults_[part] = fault;
}

void Faults::clear(const std::string& part) {
    faults_.erase(part);
}

}  // namespace hw
