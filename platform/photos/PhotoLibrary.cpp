/*
 * Holds a scripted photo library's permission, albums and saved pictures, and answers callers
 * through queues rather than directly. Requests made before a decision are collected behind one
 * prompt; a timeline delivers the scripted answer, and setAuthorizationStatus releases the waiting
 * handlers to the global queue. Saving goes through the same request while nothing is decided and
 * finishes on the main queue; enumeration works on a copy of the matching albums. The shared state
 * is guarded by mutex_, which is released before handlers, blocks and completions run.
 */
#include "photos/PhotoLibrary.h"

#include <algorithm>
#include <functional>

#include "os/Queue.h"

namespace photos {

namespace {

// The same colour for the same album, whoever asks.
gfx::Color posterColor(const std::string& name) {
    const size_t h = std::hash<std::string>{}(name);
    // Each channel takes one byte of the hash, scaled into 0.3 to 0.9: byte 0 gives 0.3 and byte
    // 255 gives 0.9, so no poster is black or white.
    return {0.3 + 0.6 * static_cast<double>(h & 0xFF) / 255.0,
            0.3 + 0.6 * static_cast<double>((h >> 8) & 0xFF) / 255.0,
            0.3 + 0.6 * static_cast<double>((h >> 16) & 0xFF) / 255.0};
}

// Limited access counts as access, for saving as well as for enumeration; NotDetermined does not.
bool mayRead(AuthorizationStatus status) {
    return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Limited;
}

}  // namespace

int64_t AssetsGroup::numberOfAssets() const {
    switch (filter_) {
        case AssetsFilter::AllPhotos:
            return album_.photos;
        case AssetsFilter::AllVideos:
            return album_.videos;
        case AssetsFilter::AllAssets:
            break;
    }
    return album_.photos + album_.videos;
}

gfx::Image AssetsGroup::posterImage() const {
    // Both counts matter here whatever the filter: a group with 0 photos and 3 videos, filtered to
    // AllPhotos, counts 0 assets but still has a poster.
    if (album_.photos + album_.videos == 0) return {};
    return gfx::Image::withColor(posterColor(album_.name), {64, 64}, 2);
}

PhotoLibrary& PhotoLibrary::current() {
    return hw::Device::current().service<PhotoLibrary>();
}

PhotoLibrary::PhotoLibrary(hw::Device&) {}

PhotoLibrary::~PhotoLibrary() {
    // A scheduled answer captures this, so it must not outlive the library.
    timeline_.cancel();
}

void PhotoLibrary::load(const hw::Profile& profile) {
    // Drops the answer scheduled under the previous profile, which would otherwise overwrite the
    // status loaded below.
    timeline_.cancel();
    std::lock_guard lock(mutex_);
    status_ = profile.photos.authorization;
    answer_ = profile.photos.answer;
    answerDelay_ = profile.photos.answerDelay;
    prompting_ = false;
    prompts_ = 0;
    waiting_.clear();  // a prompt of the last device is gone
    albums_ = profile.photos.albums;
    saved_.clear();
}

AuthorizationStatus PhotoLibrary::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    std::optional<AuthorizationStatus> answer;
    double delay;
    {
        std::lock_guard lock(mutex_);
        if (status_ != AuthorizationStatus::NotDetermined) {
            // The status is captured by value because the job runs after the lock is gone.
            os::Queue::global().async([handler, status = status_] {
                if (handler) handler(status);
            });
            return;
        }
        // An empty handler is queued too; the check comes at delivery. Two requests before an
        // answer leave two entries here but raise prompts_ by one.
        waiting_.push_back(std::move(handler));
        if (prompting_) return;  // one prompt answers every request
        prompting_ = true;
        ++prompts_;
        // The answer is fixed when the prompt goes up, so a later setAuthorizationAnswer affects
        // the next prompt, not this one.
        answer = answer_;
        delay = answerDelay_;
    }
    if (!answer) return;  // the prompt stays up
    timeline_.add(delay, [this, status = *answer] { setAuthorizationStatus(status); });
}

// Serves both the prompt's scheduled answer and a scripted change, so a scripted decision also
// releases handlers waiting on an unanswered prompt.
void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
    std::vector<std::function<void(AuthorizationStatus)>> waiting;
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        if (status != AuthorizationStatus::NotDetermined) {
            prompting_ = false;
            // Swapping under the lock empties waiting_, so a handler is delivered once even if the
            // status changes again; setting NotDetermined leaves the handlers waiting.
            waiting.swap(waiting_);
        }
    }
    for (auto& handler : waiting) {
        os::Queue::global().async([handler = std::move(handler), status] {
            if (handler) handler(status);
        });
    }
}

void PhotoLibrary::setAuthorizationAnswer(std::optional<AuthorizationStatus> answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void PhotoLibrary::setAlbums(std::vector<hw::Profile::PhotoAlbum> albums) {
    std::lock_guard lock(mutex_);
    albums_ = std::move(albums);
}

int PhotoLibrary::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

void PhotoLibrary::writeImageToSavedPhotosAlbum(const gfx::Image& image,
                                                SaveCompletion completion) {
    const AuthorizationStatus status = authorizationStatus();
    if (status != AuthorizationStatus::NotDetermined) {
        os::Queue::main().async([image, status, completion = std::move(completion)] {
            // The library is looked up when the job runs instead of capturing this, so the job
            // holds no pointer to a library that may have gone.
            PhotoLibrary::current().finishSaving(image, status, completion);
        });
        return;
    }
    // The handler arrives on the global queue, hence the second hop to main. If the prompt is
    // never answered, the completion never runs.
    requestAuthorization([image, completion = std::move(completion)](AuthorizationStatus answer) {
        os::Queue::main().async([image, answer, completion] {
            PhotoLibrary::current().finishSaving(image, answer, completion);
        });
    });
}

void PhotoLibrary::finishSaving(const gfx::Image& image, AuthorizationStatus status,
                                const SaveCompletion& completion) {
    std::optional<int> error;
    // Access is checked before the picture, so an empty picture without permission reports
    // kErrorAccessUserDenied, not kErrorNoImage.
    if (!mayRead(status)) {
        error = kErrorAccessUserDenied;
    } else if (!image) {
        error = kErrorNoImage;
    } else {
        std::lock_guard lock(mutex_);
        saved_.push_back(image);
        auto roll = std::find_if(albums_.begin(), albums_.end(),
                                 [](const auto& album) { return album.savedPhotos; });
        if (roll == albums_.end()) {
            hw::Profile::PhotoAlbum made;
            made.name = "Camera Roll";
            made.savedPhotos = true;
            // Insertion can move the vector's storage, so roll is taken anew from the returned
            // iterator before its count is raised.
            roll = albums_.insert(albums_.end(), made);
        }
        ++roll->photos;
    }
    // Runs after the lock's scope has ended; mutex_ is not recursive, so a completion that calls
    // savedImages() would otherwise block itself.
    if (completion) completion(error);
}

std::vector<gfx::Image> PhotoLibrary::savedImages() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

void PhotoLibrary::enumerateGroupsWithTypes_usingBlock_failureBlock(uint32_t types,
                                                                    GroupBlock block,
                                                                    FailureBlock failure) {
    AuthorizationStatus status;
    std::vector<hw::Profile::PhotoAlbum> albums;
    {
        std::lock_guard lock(mutex_);
        status = status_;
        // The roll comes after the albums.
        for (const auto& album : albums_) {
            if (!album.savedPhotos && (types & kGroupAlbum)) albums.push_back(album);
        }
        // A second pass puts the roll last wherever it is stored: roll, A, B comes out as A, B,
        // roll. A mask with neither bit, such as kGroupLibrary alone, yields just the end call.
        for (const auto& album : albums_) {
            if (album.savedPhotos && (types & kGroupSavedPhotos)) albums.push_back(album);
        }
    }
    // An undecided status fails as well; enumerating does not raise the prompt.
    if (!mayRead(status)) {
        os::Queue::main().async([failure = std::move(failure)] {
            if (failure) failure(kErrorAccessUserDenied);
        });
        return;
    }
    os::Queue::main().async([albums = std::move(albums), block = std::move(block)] {
        if (!block) return;
        bool stop = false;
        for (const auto& album : albums) {
            // The group lives for one turn of the loop, so the block must not keep the pointer
            // after it returns.
            AssetsGroup group(album);
            block(&group, stop);
            if (stop) break;
        }
        block(nullptr, stop);
    });
}

}  // namespace photos
