#pragma once
// The device's photo library: the user's permission (a prompt whose answer the profile or a test
// scripts) and the asset groups (albums and the saved-photos roll) with their photo and video
// counts, from the profile's `photos` section. Enumeration hands each group to a block on the main
// queue and ends with a call without a group; without permission the failure block runs instead.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "hw/Device.h"
#include "hw/Timeline.h"

namespace photos {

using AuthorizationStatus = hw::Profile::PhotoAuthorization;

// Kinds of group, as a mask.
inline constexpr uint32_t kGroupLibrary = 1 << 0;
inline constexpr uint32_t kGroupAlbum = 1 << 1;
inline constexpr uint32_t kGroupEvent = 1 << 2;
inline constexpr uint32_t kGroupFaces = 1 << 3;
inline constexpr uint32_t kGroupSavedPhotos = 1 << 4;
inline constexpr uint32_t kGroupPhotoStream = 1 << 5;
inline constexpr uint32_t kGroupAll = 0xFFFFFFFF;

// The enumeration's failure when the user has not given access.
inline constexpr int kErrorAccessUserDenied = -3311;
// Saving a picture that has no pixels.
inline constexpr int kErrorNoImage = -3302;

enum class AssetsFilter { AllAssets, AllPhotos, AllVideos };

class AssetsGroup {
  public:
    explicit AssetsGroup(hw::Profile::PhotoAlbum album) : album_(std::move(album)) {}

    // Name of the group (empty for an album without one).
    const std::string& name() const { return album_.name; }
    uint32_t type() const { return album_.savedPhotos ? kGroupSavedPhotos : kGroupAlbum; }
    void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
    // Assets that pass the filter.
    int64_t numberOfAssets() const;
    // A small picture of the group's newest asset; empty when the group has none.
    gfx::Image posterImage() const;

  private:
    hw::Profile::PhotoAlbum album_;
    AssetsFilter filter_ = AssetsFilter::AllAssets;
};

class PhotoLibrary : public hw::DeviceService {
  public:
    using GroupBlock = std::function<void(AssetsGroup* group, bool& stop)>;
    using FailureBlock = std::function<void(int error)>;

    static PhotoLibrary& current();

    explicit PhotoLibrary(hw::Device& device);
    ~PhotoLibrary() override;
    void load(const hw::Profile& profile) override;

    AuthorizationStatus authorizationStatus() const;
    // Asks the user when the answer is not known yet; `handler` gets the status on a background
    // queue (at once when it is known, after the user's answer otherwise; never when the user does
    // not answer).
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

    // Scripting: the status as if changed in the settings, the user's next answer (nullopt: never
    // answers), the albums.
    void setAuthorizationStatus(AuthorizationStatus status);
    void setAuthorizationAnswer(std::optional<AuthorizationStatus> answer);
    void setAlbums(std::vector<hw::Profile::PhotoAlbum> albums);
    int prompts() const;

    // Adds the picture to the saved-photos roll (made when missing), asking the user first when
    // the answer is not known yet. `completion` runs on main with nullopt once it is saved, or
    // with kErrorAccessUserDenied (no access) or kErrorNoImage (an empty picture).
    using SaveCompletion = std::function<void(std::optional<int> error)>;
    void writeImageToSavedPhotosAlbum(const gfx::Image& image, SaveCompletion completion);
    // What has been saved so far, oldest first.
    std::vector<gfx::Image> savedImages() const;

    // Groups of the kinds in `types`, in the library's order: the saved-photos roll last. A `stop`
    // set by the block ends the enumeration (the end call still comes).
    void enumerateGroupsWithTypes_usingBlock_failureBlock(uint32_t types, GroupBlock block,
                                                          FailureBlock failure);

  private:
    // With the user's answer known: saves or fails, on main.
    void finishSaving(const gfx::Image& image, AuthorizationStatus status,
                      const SaveCompletion& completion);

    mutable std::mutex mutex_;
    AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
    std::optional<AuthorizationStatus> answer_;
    double answerDelay_ = 0.5;
    bool prompting_ = false;
    int prompts_ = 0;
    std::vector<std::function<void(AuthorizationStatus)>> waiting_;
    std::vector<hw::Profile::PhotoAlbum> albums_;
    std::vector<gfx::Image> saved_;
    hw::Timeline timeline_;
};

}  // namespace photos
