/*
 * Reads two profile sections: the audio ports with the volume, and the acoustics with its levels,
 * paths and recording permission. Values are written into the profile as they are read, so a
 * ProfileError part way through leaves it partly filled. Names from a fixed set are checked here,
 * and the error carries the field at fault.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

void readAudioSection(const ProfileReader& r, Profile& p) {
    ProfileReader a = r.object("audio");
    a.onlyKeys({"outputs", "inputs", "volume", "defaultMicrophone"});
    // Shared by both port lists, which have the same entry format and differ only in key and
    // destination.
    auto ports = [&](const char* key, std::vector<AudioPortSpec>& out) {
        a.objects(key, [&](const ProfileReader& port, size_t) {
            port.onlyKeys({"type", "name"});
            AudioPortSpec spec;
            spec.type = port.string("type");
            // The type doubles as the name when none is given: an entry with just the type
            // "speaker" is also named "speaker".
            spec.name = port.string("name", spec.type);
            out.push_back(std::move(spec));
        });
    };
    ports("outputs", p.audio.outputs);
    ports("inputs", p.audio.inputs);
    p.audio.volume = a.number("volume", 0, 1, 0.5);
    // The built-in microphone heard when the app chooses none (the audio route reads it).
    if (a.has("defaultMicrophone")) {
        // Checked but not stored by this function; a misspelt name stops the load here.
        const std::string microphone = a.string("defaultMicrophone");
        if (microphone != "bottomMicrophone" && microphone != "frontMicrophone" &&
            microphone != "backMicrophone" && microphone != "topMicrophone")
            throw ProfileError(a.field("defaultMicrophone"),
                               "must be bottomMicrophone, frontMicrophone, backMicrophone or "
                               "topMicrophone");
    }
}

void readAcousticsSection(const ProfileReader& r, Profile& p) {
    // Without the section, the acoustics already in the profile stay as they are.
    if (!r.has("acoustics")) return;
    ProfileReader a = r.object("acoustics");
    a.onlyKeys({"ambientDb", "selfNoiseDb", "paths", "recordPermission", "recordPermissionAnswer",
                "answerDelay"});
    // The present value is the fallback here and for the other acoustics settings, so a partial
    // section overrides just what it names.
    p.acoustics.ambientDb = a.number("ambientDb", -200, 0, p.acoustics.ambientDb);
    p.acoustics.selfNoiseDb = a.number("selfNoiseDb", -200, 0, p.acoustics.selfNoiseDb);
    if (a.has("paths")) {
        ProfileReader paths = a.object("paths");
        // The keys are themselves data, an output and then an input, so both levels are walked as
        // raw items and each key is checked by hand.
        for (const auto& [output, inputs] : paths.value().items()) {
            if (output != "speaker" && output != "receiver" && output != kPartEarphone)
                throw ProfileError(paths.field(output), "must be speaker, receiver or earphone");
            ProfileReader in = paths.object(output);
            for (const auto& [input, gain] : in.value().items()) {
                bool microphone = input == kPartHeadsetMicrophone || input == "bottomMicrophone" ||
                                  input == "frontMicrophone" || input == "backMicrophone" ||
                                  input == "topMicrophone";
                if (!microphone) throw ProfileError(in.field(input), "not a microphone");
                // Sets a single output and input pair; pairs the section does not mention keep
                // their present gain.
                p.acoustics.paths[output][input] = in.number(input, -200, 40);
            }
        }
    }
    // `undetermined` widens the accepted set. The current permission may still be undecided, but
    // the answer to a request has to be granted or denied, so the second call passes false. The
    // fallback goes through the same check.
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

}  // namespace hw
