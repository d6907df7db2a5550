/*
 * Fills p.photos from the optional photos object and leaves it untouched when there is none. The
 * starting authorization and the answer share one lambda that turns a name into the enum or falls
 * back to a default. Albums are appended in list order, each with its kind and item counts
 * checked.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// Matches the exact spelling and case. An unknown name gives nullopt rather than an error, because
// only the caller knows the field's path.
std::optional<Profile::PhotoAuthorization> photoAuthorization(std::string_view name) {
    using A = Profile::PhotoAuthorization;
    if (name == "notDetermined") return A::NotDetermined;
    if (name == "restricted") return A::Restricted;
    if (name == "denied") return A::Denied;
    if (name == "authorized") return A::Authorized;
    if (name == "limited") return A::Limited;
    return std::nullopt;
}

}  // namespace

void readPhotosSection(const ProfileReader& r, Profile& p) {
    if (!r.has("photos")) return;
    ProfileReader ph = r.object("photos");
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
    // The fallback is the value already in p, so leaving the key out changes nothing.
    p.photos.authorization = status("authorization", p.photos.authorization);
    // The answer has three outcomes: "none" clears it, a missing key means Authorized, and a name
    // sets that status. "notDetermined" is a valid name for the lambda but not an answer, so it is
    // refused afterwards.
    if (ph.has("answer") && ph.string("answer") == "none") {
        p.photos.answer.reset();
    } else {
        p.photos.answer = status("answer", Profile::PhotoAuthorization::Authorized);
        if (*p.photos.answer == Profile::PhotoAuthorization::NotDetermined)
            throw ProfileError(ph.field("answer"), "must be an answer or none");
    }
    p.photos.answerDelay = ph.number("answerDelay", 0, 3600, p.photos.answerDelay);
    ph.objects("albums", [&](const ProfileReader& a, size_t) {
        a.onlyKeys({"name", "kind", "photos", "videos"});
        Profile::PhotoAlbum album;
        album.name = a.string("name", std::string());
        const std::string kind = a.string("kind", std::string("album"));
        if (kind != "album" && kind != "savedPhotos")
            throw ProfileError(a.field("kind"), "must be album or savedPhotos");
        album.savedPhotos = kind == "savedPhotos";
        auto count = [&](const char* key) {
            // Counts are read as doubles and must equal their floor: 12 passes, 2.5 throws. Up to
            // 1e9 a double holds whole numbers exactly, so the cast loses nothing.
            const double n = a.number(key, 0, 1e9, 0);
            if (n != std::floor(n)) throw ProfileError(a.field(key), "must be a whole number");
            return static_cast<int64_t>(n);
        };
        album.photos = count("photos");
        album.videos = count("videos");
        p.photos.albums.push_back(std::move(album));
    });
}

}  // namespace hw
