/*
 * Reads the biometrics section: enrolment, passcode, and the scripted replies with their delay.
 * Without the section the profile is left untouched; with it, omitted flags become true and the
 * delay 1.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

constexpr std::string_view kBiometricReplies[] = {"success", "failed", "cancel", "fallback",
                                                  "systemCancel"};

}  // namespace

void readBiometricsSection(const ProfileReader& r, Profile& p) {
    if (!r.has("biometrics")) return;
    ProfileReader b = r.object("biometrics");
    b.onlyKeys({"enrolled", "passcodeSet", "replies", "replyDelay"});
    p.biometrics.enrolled = b.boolean("enrolled", true);
    p.biometrics.passcodeSet = b.boolean("passcodeSet", true);
    p.biometrics.replyDelay = b.number("replyDelay", 0, 3600, 1.0);
    p.biometrics.replies = b.strings("replies", false);
    // The replies are stored first and checked in place, so an error can name the entry: a bad
    // third reply is reported at index [2]. An empty list passes.
    for (size_t i = 0; i < p.biometrics.replies.size(); ++i) {
        bool known = false;
        for (auto name : kBiometricReplies) known = known || name == p.biometrics.replies[i];
        if (!known) {
            throw ProfileError(b.field("replies") + "[" + std::to_string(i) + "]",
                               "must be success, failed, cancel, fallback or systemCancel");
        }
    }
}

}  // namespace hw
