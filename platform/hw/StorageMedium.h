#pragma once
// The device's flash as the app's files reach it. A worn-out medium (a profile's
// `"storage": {"dead": true}` fault) loses what is written through to it: the file is there, but
// holds nothing when it is looked at or read back.
#include <filesystem>

namespace hw {

// The part whose fault wears the storage out.
inline constexpr const char* kPartStorage = "storage";

class StorageMedium {
  public:
    StorageMedium() = delete;

    // `path` has just been written through to the storage (synced).
    static void wroteThrough(const std::filesystem::path& path);
};

}  // namespace hw
