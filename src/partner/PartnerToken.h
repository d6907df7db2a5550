#pragma once
// The partner member token (`userToken`): a secret, so it lives in the secure store. A token that
// an earlier version left in the user defaults is moved over on first use and removed there.
#include <optional>
#include <string>

class PartnerToken {
  public:
    PartnerToken() = delete;

    static constexpr const char* kKey = "userToken";

    static std::optional<std::string> get();
    // nullopt removes it.
    static void set(const std::optional<std::string>& token);
    static void remove();
};
