/*
 * Reads the silent switch's starting state and its scripted changes; without the section the
 * profile is left alone.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

void readButtonsSection(const ProfileReader& r, Profile& p) {
    if (!r.has("buttons")) return;
    ProfileReader b = r.object("buttons");
    b.onlyKeys({"silent", "timeline"});
    p.buttons.silent = b.boolean("silent", false);
    // The callback reads `silent` from a change and discards the value.
    readProfileTimeline(b, "timeline", {"silent"}, p.buttons.timeline,
                        [](const ProfileReader& t) { t.boolean("silent", false); });
}

}  // namespace hw
