#pragma once
// Which addresses a button of a server push message may open: https addresses on the domains of
// the app's own servers (the server catalogue's deployment hosts) and of the partner service. A
// message that names anything else, or an address with user information, a backslash or a
// control character, opens nothing. Callers open the very text they had checked.
#include <string>
#include <vector>

class PushMessageLinks {
  public:
    PushMessageLinks() = delete;

    static bool isTrusted(const std::string& url);
    // The domains trusted now (the last two labels of each server host), without duplicates.
    static std::vector<std::string> trustedDomains();
};
