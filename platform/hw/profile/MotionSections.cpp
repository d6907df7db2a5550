/*
 * Reads the motion section: four lists of timed sensor keys, the declination, and the permission
 * with its scripted answer. The lists share one reader that takes each sensor's range, and
 * permissions are stored as numbers. Without the section the profile is left untouched.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// The position in this array is the number stored in the profile, from 0 for notDetermined to 3
// for authorized, so reordering it changes what is stored.
constexpr std::string_view kMotionPermissions[] = {"notDetermined", "restricted", "denied",
                                                   "authorized"};
// Scalar sensors keep their "value" in x and leave y and z at their defaults. The others take
// three axes, where an omitted axis is 0. Keys are appended in list order, not sorted by time.
void readSensorKeys(const ProfileReader& r, const std::string& key, bool scalar, double min,
                    double max, std::vector<SensorKey>& out) {
    r.objects(key, [&](const ProfileReader& k, size_t) {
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
        sk.at = k.number("at", 0, kProfileMaxDouble);
        sk.ramp = k.boolean("ramp", false);
        out.push_back(sk);
    });
}

// Maps a name to its array position, so "denied" gives 2. The fallback is such a position too.
int motionPermission(const ProfileReader& r, const std::string& key, int fallback) {
    if (!r.has(key)) return fallback;
    const std::string name = r.string(key);
    for (size_t i = 0; i < std::size(kMotionPermissions); ++i) {
        if (kMotionPermissions[i] == name) return static_cast<int>(i);
    }
    throw ProfileError(r.field(key), "must be notDetermined, restricted, denied or authorized");
}

}  // namespace

void readMotionSection(const ProfileReader& r, Profile& p) {
    if (!r.has("motion")) return;
    ProfileReader m = r.object("motion");
    m.onlyKeys({"accelerometer", "gyroscope", "heading", "pressure", "declination", "authorization",
                "answer", "answerDelay"});
    readSensorKeys(m, "accelerometer", false, -16, 16, p.motion.accelerometer);
    readSensorKeys(m, "gyroscope", false, -70, 70, p.motion.gyroscope);
    readSensorKeys(m, "heading", true, -36000, 36000, p.motion.heading);
    readSensorKeys(m, "pressure", true, 30, 110, p.motion.pressure);
    p.motion.declination = m.number("declination", -180, 180, 0);
    // 3 is authorized, for both the starting state and the answer.
    p.motion.authorization = motionPermission(m, "authorization", 3);
    p.motion.answer = motionPermission(m, "answer", 3);
    // 0 is notDetermined, a valid starting state but not a decision, so it is refused as an
    // answer.
    if (p.motion.answer == 0)
        throw ProfileError(m.field("answer"), "must be restricted, denied or authorized");
    p.motion.answerDelay = m.number("answerDelay", 0, 3600, 0.5);
}

}  // namespace hw
