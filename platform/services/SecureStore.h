#pragma once
// The secure store for secrets (tokens, passwords, keys). Secrets live on the device outside the
// app's sandbox, so they outlast a reinstall, in one file readable only by the owner (mode 0600),
// encrypted with AES-256-GCM under a per-device key kept beside it with the same mode. A key or
// file that can no longer be used is moved aside (kept, never deleted) on the next write, which
// starts afresh under a new key. Nothing here logs a secret.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

class SecureStore {
  public:
    static SecureStore& shared();
    SecureStore() = default;  // made by the environment

    bool set(const std::string& key, const std::string& secret);
    std::optional<std::string> get(const std::string& key) const;
    bool remove(const std::string& key);
    bool removeAll();

    std::filesystem::path filePath() const;
    std::filesystem::path keyPath() const;

  private:
    // nullopt when the file exists but cannot be opened with the device's key.
    std::optional<std::map<std::string, std::string>> readLocked() const;
    bool writeLocked(const std::map<std::string, std::string>& secrets) const;

    mutable std::mutex mutex_;
};

}  // namespace services
