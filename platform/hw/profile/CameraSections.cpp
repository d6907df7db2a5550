// The profile's `cameras` and `depth` sections:
//
//   "cameras": {"authorization": "notDetermined", "answer": "authorized", "answerDelay": 0.5,
//               "devices": [{"type": "wide", "position": "back", "aperture": 1.8, ...}],
//               "scenes": {"front": {"brightness": 0.3, "face": {"x": 0.3, ...}}, "back": {...}},
//               "timeline": [{"at": 2, "position": "back", "face": false}]}
//   "depth": {"startDelay": 0.5, "verticesPerSecond": 600, "verticesPerAnchor": 1500,
//             "maxVertices": 60000}
#include <cmath>
#include <limits>
#include <sstream>

#include "hw/Profile.h"
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// Builds the path an error reports, such as "cameras.devices[0].iso".
std::string cameraField(const std::string& at, const std::string& key) {
    return at + "." + key;
}

// Null counts as missing, so callers use their fallback for either. The pointer refers into
// `object` and must not outlive it.
const os::Value* cameraMember(const os::Value& object, const std::string& key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Refuses anything but an object, then any key not in `known`. A misspelt key is therefore an
// error rather than a silently used default, even if its value is null.
void cameraOnlyKeys(const os::Value& object, const std::string& at,
                    std::initializer_list<std::string_view> known) {
    if (!object.is_object()) throw ProfileError(at, "must be an object");
    for (const auto& [key, v] : object.items()) {
        bool ok = false;
        for (auto k : known) ok = ok || k == key;
        if (!ok) throw ProfileError(cameraField(at, key), "unknown field");
    }
}

// Both bounds are allowed values. The fallback is returned unchecked, so a caller can pass one
// outside the range to recognise a missing key, as the timeline does with -1.
double cameraNumber(const os::Value& object, const std::string& at, const std::string& key,
                    double min, double max, double fallback) {
    const os::Value* v = cameraMember(object, key);
    if (!v) return fallback;
    // The type test comes first so that get<double>() only runs on numbers. The isfinite test is
    // needed because NaN compares false with both bounds and would otherwise pass.
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < min ||
        v->get<double>() > max) {
        std::ostringstream text;
        text << "must be a number from " << min << " to " << max;
        throw ProfileError(cameraField(at, key), text.str());
    }
    return v->get<double>();
}

// Accepts one of `allowed`, or any non-empty text when that list is empty. The fallback is
// returned unchecked and may be empty.
std::string cameraText(const os::Value& object, const std::string& at, const std::string& key,
                       std::initializer_list<std::string_view> allowed,
                       const std::string& fallback) {
    const os::Value* v = cameraMember(object, key);
    if (!v) return fallback;
    // Another type becomes empty text here; the is_string() tests below keep it from being
    // accepted as such.
    std::string text = v->is_string() ? v->get<std::string>() : std::string();
    bool ok = false;
    for (auto a : allowed) ok = ok || (a == text && v->is_string());
    if (ok || (allowed.size() == 0 && v->is_string() && !text.empty())) return text;
    // The choices are joined for the message, as in "must be one of front, back".
    std::string list;
    for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    throw ProfileError(cameraField(at, key),
                       list.empty() ? "must be non-empty text" : "must be one of " + list);
}

// Takes real booleans only: 0, 1 and "true" are errors.
bool cameraFlag(const os::Value& object, const std::string& at, const std::string& key,
                bool fallback) {
    const os::Value* v = cameraMember(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw ProfileError(cameraField(at, key), "must be true or false");
    return v->get<bool>();
}

// A face: {x, y, width, height} inside 0 ... 1, or false for none.
std::optional<Profile::CameraFace> cameraFace(const os::Value& v, const std::string& at) {
    // Just false means no face; true falls through and is refused below as not being an object.
    if (v.is_boolean() && !v.get<bool>()) return std::nullopt;
    cameraOnlyKeys(v, at, {"x", "y", "width", "height"});
    Profile::CameraFace face;
    // Omitted members are 0, so an empty object gives a face of no size at the origin.
    face.x = cameraNumber(v, at, "x", 0, 1, 0);
    face.y = cameraNumber(v, at, "y", 0, 1, 0);
    face.width = cameraNumber(v, at, "width", 0, 1, 0);
    face.height = cameraNumber(v, at, "height", 0, 1, 0);
    // Each member can be in range while the rectangle is not: x 0.75 with width 0.5 ends at 1.25
    // and is refused. Ending exactly at 1 is fine.
    if (face.x + face.width > 1 || face.y + face.height > 1)
        throw ProfileError(at, "must lie inside the picture");
    return face;
}

// Overwrites the fields that `v` names and leaves the rest of `scene` as it was. `change` marks a
// timeline entry, which may also carry "at" and "position"; those two are accepted here but read
// by the caller.
void readScene(const os::Value& v, const std::string& at, Profile::CameraScene& scene,
               bool change) {
    if (change)
        cameraOnlyKeys(v, at,
                       {"at", "position", "brightness", "torchReflection", "face", "faceDepth",
                        "backgroundDepth"});
    else
        cameraOnlyKeys(v, at,
                       {"brightness", "torchReflection", "face", "faceDepth", "backgroundDepth"});
    scene.brightness = cameraNumber(v, at, "brightness", 0, 1, scene.brightness);
    scene.torchReflection = cameraNumber(v, at, "torchReflection", 0, 1, scene.torchReflection);
    // Looked up directly rather than with cameraMember(), so null is refused by cameraFace()
    // instead of counting as missing. A missing key keeps the present face, while false removes
    // it.
    if (auto it = v.find("face"); it != v.end())
        scene.face = cameraFace(*it, cameraField(at, "face"));
    scene.faceDepth = cameraNumber(v, at, "faceDepth", 0.05, 100, scene.faceDepth);
    scene.backgroundDepth =
        cameraNumber(v, at, "backgroundDepth", 0.05, 100, scene.backgroundDepth);
}

}  // namespace

// Both sections are optional, and null counts as missing. Values go into `p` as they are read, so
// an error leaves the earlier ones set.
void readCameraSections(const ProfileReader& r, Profile& p) {
    const os::Value& json = r.value();
    if (const os::Value* c = cameraMember(json, "cameras")) {
        const std::string at = "cameras";
        cameraOnlyKeys(*c, at,
                       {"authorization", "answer", "answerDelay", "devices", "scenes", "timeline"});
        const std::string status =
            cameraText(*c, at, "authorization",
                       {"notDetermined", "restricted", "denied", "authorized"}, "notDetermined");
        // The text was checked above, so the last branch can only be "notDetermined".
        p.cameras.authorization = status == "restricted"   ? AuthorizationStatus::Restricted
                                  : status == "denied"     ? AuthorizationStatus::Denied
                                  : status == "authorized" ? AuthorizationStatus::AuthorizedAlways
                                                           : AuthorizationStatus::NotDetermined;
        const std::string answer =
            cameraText(*c, at, "answer", {"authorized", "denied", "none"}, "authorized");
        // Three outcomes in an optional: "authorized" is true, "denied" is false, and "none" is no
        // value at all.
        p.cameras.answer =
            answer == "none" ? std::nullopt : std::optional<bool>(answer == "authorized");
        p.cameras.answerDelay = cameraNumber(*c, at, "answerDelay", 0, 3600, 0.5);

        if (const os::Value* devices = cameraMember(*c, "devices")) {
            if (!devices->is_array()) throw ProfileError("cameras.devices", "must be a list");
            for (size_t i = 0; i < devices->size(); ++i) {
                // The index goes into the path, so an error in the second device reads
                // "cameras.devices[1]...".
                const std::string d = "cameras.devices[" + std::to_string(i) + "]";
                const os::Value& v = (*devices)[i];
                cameraOnlyKeys(v, d,
                               {"type", "position", "name", "aperture", "iso", "exposureDuration",
                                "maxFrameRate", "lowLightBoost", "faces"});
                Profile::CameraSpec spec;
                // The spec's own defaults serve as fallbacks, here and for the fields below except
                // the name.
                spec.type = cameraText(v, d, "type", {"wide", "telephoto", "ultraWide", "depth"},
                                       spec.type);
                spec.position = cameraText(v, d, "position", {"front", "back"}, spec.position);
                // The empty list allows any non-empty text; a camera without a name gets "".
                spec.name = cameraText(v, d, "name", {}, "");
                spec.aperture = cameraNumber(v, d, "aperture", 0.5, 64, spec.aperture);
                spec.iso = cameraNumber(v, d, "iso", 1, 1e6, spec.iso);
                spec.exposureDuration =
                    cameraNumber(v, d, "exposureDuration", 1e-6, 10, spec.exposureDuration);
                spec.maxFrameRate = cameraNumber(v, d, "maxFrameRate", 1, 240, spec.maxFrameRate);
                spec.lowLightBoost = cameraFlag(v, d, "lowLightBoost", spec.lowLightBoost);
                spec.faces = cameraFlag(v, d, "faces", spec.faces);
                p.cameras.devices.push_back(std::move(spec));
            }
        }
        if (const os::Value* scenes = cameraMember(*c, "scenes")) {
            cameraOnlyKeys(*scenes, "cameras.scenes", {"front", "back"});
            // Each scene is read over the one already in the profile, so a section with just a
            // brightness keeps the other values.
            if (const os::Value* f = cameraMember(*scenes, "front"))
                readScene(*f, "cameras.scenes.front", p.cameras.front, false);
            if (const os::Value* b = cameraMember(*scenes, "back"))
                readScene(*b, "cameras.scenes.back", p.cameras.back, false);
        }
        if (const os::Value* timeline = cameraMember(*c, "timeline")) {
            if (!timeline->is_array()) throw ProfileError("cameras.timeline", "must be a list");
            for (size_t i = 0; i < timeline->size(); ++i) {
                const std::string t = "cameras.timeline[" + std::to_string(i) + "]";
                const os::Value& v = (*timeline)[i];
                if (!v.is_object()) throw ProfileError(t, "must be an object");
                Change change;
                // The lowest accepted time is 0, so -1 can only be the fallback and means the key
                // is missing.
                change.at = cameraNumber(v, t, "at", 0, std::numeric_limits<double>::max(), -1);
                if (change.at < 0) throw ProfileError(cameraField(t, "at"), "missing");
                // Tested separately because cameraText() would return its fallback for a missing
                // position without an error.
                if (!cameraMember(v, "position"))
                    throw ProfileError(cameraField(t, "position"), "missing");
                // Called for its check alone; the position stays in the raw values stored below.
                cameraText(v, t, "position", {"front", "back"}, "");
                // A throwaway scene: reading into it reports bad values while the profile loads.
                // The change itself is kept as raw values, which preserves which fields it names.
                Profile::CameraScene check;
                readScene(v, t, check, true);
                change.values = v;
                // The time already lives in change.at. An entry {"at": 2, "position": "back",
                // "face": false} is stored as at 2 with the values {"position": "back", "face":
                // false}.
                change.values.erase("at");
                // Changes keep the order of the list; they are not sorted by time here.
                p.cameras.timeline.push_back(std::move(change));
            }
        }
    }
    if (const os::Value* d = cameraMember(json, "depth")) {
        const std::string at = "depth";
        cameraOnlyKeys(*d, at,
                       {"startDelay", "verticesPerSecond", "verticesPerAnchor", "maxVertices"});
        p.depth.startDelay = cameraNumber(*d, at, "startDelay", 0, 3600, p.depth.startDelay);
        p.depth.verticesPerSecond =
            cameraNumber(*d, at, "verticesPerSecond", 0, 1e6, p.depth.verticesPerSecond);
        // Read as a double and cut to a whole number: 1500.7 becomes 1500. The upper limits here
        // and below keep the result within a 32-bit int.
        p.depth.verticesPerAnchor = static_cast<int>(
            cameraNumber(*d, at, "verticesPerAnchor", 16, 1e6, p.depth.verticesPerAnchor));
        p.depth.maxVertices =
            static_cast<int>(cameraNumber(*d, at, "maxVertices", 0, 1e7, p.depth.maxVertices));
    }
}

}  // namespace hw
