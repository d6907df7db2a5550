// Through the module, and names that only look like the system's: none is an offence.
#include <algorithm>
#include <vector>

#include "os/Sandbox.h"

void clean(const std::filesystem::path& path, std::vector<int>& numbers, Store& store) {
    os::file::rename(path, path.string() + ".previous");  // rather than ::rename(...)
    numbers.erase(std::remove(numbers.begin(), numbers.end(), 0), numbers.end());
    store.open(path);
    const auto sound = SoundFiles::open(path);
    os::file::remove(path);
}
