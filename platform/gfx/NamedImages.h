#pragma once
// Bundle images already decoded, by resource folder and name: each is read and decoded once per
// environment, as the system keeps the images it has loaded by name (a list of tests draws the same
// icons again and again; each processor benchmark thread loads the same large picture). Images are
// immutable, so every caller shares the one decoded copy.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "gfx/Image.h"

namespace gfx {

class NamedImages {
  public:
    // The current environment's, when one holds it.
    static NamedImages* current();

    // The image kept under `key`, else what `load` gives (kept when it is not null).
    Image get(const std::string& key, const std::function<Image()>& load);

  private:
    std::mutex mutex_;
    std::map<std::string, Image> images_;
};

}  // namespace gfx
