#pragma once
// Opening addresses in other apps: an address can be opened when an installed app claims its scheme
// (the profile's list, plus the system's own: http, https, mailto, app-settings, and tel and sms on
// devices with cellular). Every open is recorded; nothing leaves the simulated device.
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hw/Profile.h"

namespace hw {

class Device;

// The address of this app's page in the system settings.
inline constexpr const char* kOpenSettingsURLString = "app-settings:";

class UrlOpener {
  public:
    struct Opened {
        std::string url;
        bool success = false;
    };

    explicit UrlOpener(Device& device);
    void load(const Profile& profile);

    bool canOpenURL(const std::string& url) const;
    // Completion (if any) on main in a later turn of the loop, with whether it opened.
    void openURL(const std::string& url, std::function<void(bool)> completion = {});

    std::vector<Opened> openedURLs() const;
    void clearOpened();
    void installScheme(const std::string& scheme);
    void removeScheme(const std::string& scheme);
    std::set<std::string> schemes() const;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> schemes_;
    std::vector<Opened> opened_;
};

}  // namespace hw
