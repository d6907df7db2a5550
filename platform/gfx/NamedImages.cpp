#include "gfx/NamedImages.h"

#include "os/EnvironmentSlot.h"

namespace gfx {

NamedImages* NamedImages::current() {
    using Slot = os::EnvironmentSlot<NamedImages>;
    return Slot::exists() ? &Slot::current().get() : nullptr;
}

Image NamedImages::get(const std::string& key, const std::function<Image()>& load) {
    {
        std::lock_guard lock(mutex_);
        if (const auto kept = images_.find(key); kept != images_.end()) return kept->second;
    }
    // Decoded outside the lock: two threads asking at once both decode, and keep the same pixels.
    Image image = load();
    if (image) {
        std::lock_guard lock(mutex_);
        images_.emplace(key, image);
    }
    return image;
}

}  // namespace gfx
