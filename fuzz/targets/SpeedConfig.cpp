// What the network tests take from outside: the speed configuration's site list and the public
// address services' answers. Besides not crashing: every site's address has no blank at either
// end, a run keeps no more sites than it tests, and an address taken from an answer is four
// numbers of 0 to 255.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "hwtests/connection/ConnectionProbe.h"
#include "hwtests/speed/SpeedTestEngine.h"
#include "os/Value.h"

namespace kvfuzz {

namespace {

void checkAddress(const std::optional<std::string>& address) {
    if (!address) return;
    check(ConnectionProbe::validAddress(*address).has_value(), "an address taken is valid");
}

}  // namespace

int speedConfig(const uint8_t* data, size_t size) {
    const std::string text(textOf(data, size));
    checkAddress(ConnectionProbe::addressFromEcho(text));
    checkAddress(ConnectionProbe::addressFromPage(text));
    os::Value reply;
    try {
        reply = os::parseJSON(text);
    } catch (...) {
        return 0;
    }
    const os::Value list =
        reply.is_object() && reply.contains("SPEED_CONFIG") ? reply["SPEED_CONFIG"] : reply;
    size_t listed = 0;
    const auto sites = SpeedTestEngine::sitesFromConfig(list, &listed);
    check(sites.size() <= SpeedTestEngine::kMaxSites && sites.size() <= listed,
          "no more sites are kept than the list has, nor than a run tests");
    for (const SpeedSiteRecord& site : sites) {
        const std::string& url = site.kSiteURL;
        check(url.empty() || (url.front() != ' ' && url.front() != '\t' && url.back() != ' ' &&
                              url.back() != '\t'),
              "a site's address is trimmed");
    }
    return 0;
}

}  // namespace kvfuzz
