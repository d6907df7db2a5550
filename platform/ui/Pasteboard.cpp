/*
 * Holds the last copied content as texts, an address and an image behind one mutex. The setters
 * all go through replace, which swaps the three together and raises the change count, while
 * readers take the lock and return copies.
 */
#include "ui/Pasteboard.h"

#include "os/EnvironmentSlot.h"

namespace ui {

Pasteboard& Pasteboard::general() {
    return os::shared<Pasteboard>();
}

std::optional<std::string> Pasteboard::string() const {
    std::lock_guard lock(mutex_);
    // Tests the field and not hasStrings(), which would lock the same non-recursive mutex again.
    if (strings_.empty()) return std::nullopt;
    return strings_.front();
}

void Pasteboard::setString(const std::string& text) {
    replace({text}, std::nullopt, {});
}

std::vector<std::string> Pasteboard::strings() const {
    std::lock_guard lock(mutex_);
    return strings_;
}

void Pasteboard::setStrings(std::vector<std::string> texts) {
    replace(std::move(texts), std::nullopt, {});
}

std::optional<std::string> Pasteboard::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

void Pasteboard::setURL(const std::string& url) {
    // An address copied is also readable as text, as other apps paste it.
    replace({url}, url, {});
}

Image Pasteboard::image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

void Pasteboard::setImage(const Image& image) {
    replace({}, std::nullopt, image);
}

bool Pasteboard::hasStrings() const {
    std::lock_guard lock(mutex_);
    return !strings_.empty();
}

bool Pasteboard::hasURLs() const {
    std::lock_guard lock(mutex_);
    return url_.has_value();
}

bool Pasteboard::hasImages() const {
    std::lock_guard lock(mutex_);
    return !image_.isNull();
}

int64_t Pasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

// Replaces all three kinds at once, so nothing from an earlier copy survives: setURL after
// setImage leaves a text and an address but no image. The count rises even when the new content
// equals the old.
void Pasteboard::replace(std::vector<std::string> strings, std::optional<std::string> url,
                         Image image) {
    std::lock_guard lock(mutex_);
    strings_ = std::move(strings);
    url_ = std::move(url);
    image_ = std::move(image);
    ++changes_;
}

}  // namespace ui
