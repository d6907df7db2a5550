/*
 * Reads interface addresses and error counters from the device's system information, and asks two
 * configured services for the public address. Address text from every source passes through
 * validAddress, so callers get a well-formed dotted address or else "-" or nullopt. The public
 * look-up is a chain of two requests: the second is sent from the first one's callback, and only
 * when the first gave no address. One shared AddressLookup collects the outcome of both, and the
 * caller's callback runs at the step that ends the chain.
 */
#include "hwtests/connection/ConnectionProbe.h"

#include <memory>
#include <regex>
#include <sstream>

#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "net/Transport.h"
#include "net/Url.h"
#include "os/Format.h"

namespace ConnectionProbe {

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks has no first character to keep; without this return, substr
    // would be given npos as its start and throw.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<std::string> validAddress(const std::string& text) {
    static const std::regex kDotted(
        R"(^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.)"
        R"((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)$)");
    if (text.size() < 7 || text.size() > 15 || !std::regex_match(text, kDotted))
        return std::nullopt;
    return text;
}

std::string interfaceAddress(const std::string& interface) {
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return "-";
    // Each match overwrites the one before. With no match this stays empty, which validAddress
    // refuses by its length, so the result is "-".
    std::string found;
    for (const hw::InterfaceAddress& entry : *list)
        if (entry.name == interface && entry.family == hw::AddressFamily::IPv4)
            found = entry.address;
    return validAddress(found).value_or("-");
}

uint64_t errorTotal(const std::string& prefix) {
    const auto list = hw::Device::current().system().interfaceAddresses();
    if (!list) return 0;
    uint64_t total = 0;
    // rfind with position 0 tests the start of the name only, so "en" takes in en0 and en1. The
    // first counter is widened before the addition, so the sum is made in 64 bits.
    for (const hw::InterfaceAddress& entry : *list)
        if (entry.family == hw::AddressFamily::Link && entry.name.rfind(prefix, 0) == 0)
            total += uint64_t{entry.data.errorsIn} + entry.data.errorsOut;
    return total;
}

uint64_t errorsSince(uint64_t before, uint64_t now) {
    // From 100 to 130 gives 30. From 100 to 5 gives 5, where a plain unsigned subtraction would
    // wrap to a huge number.
    return now >= before ? now - before : now;
}

std::optional<std::string> addressFromEcho(const std::string& body) {
    return validAddress(trimmed(body));
}

std::optional<std::string> addressFromPage(const std::string& html) {
    static const std::regex kLine(R"(^My IP Address:\s*(\S+)\s*$)");
    std::istringstream lines(CustomUtil::convertHTML2Text(html));
    std::string line;
    // A line with the right label but no valid address after it does not end the search; later
    // lines are still tried.
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, kLine))
            if (auto address = validAddress(match[1].str())) return address;
    }
    return std::nullopt;
}

void lookUpPublicAddress(std::function<void(const AddressLookup& lookup)> done) {
    auto finish = std::make_shared<std::function<void(const AddressLookup&)>>(std::move(done));
    auto lookup = std::make_shared<AddressLookup>();
    // Why `reply` from the service at `url` gave no address.
    const auto unanswered = [lookup](const std::string& url, const net::Response& reply,
                                     const std::string& answered) {
        // A URL that does not parse, or has no host, is reported whole instead.
        const auto parsed = net::Url::parse(url);
        const std::string host = parsed && !parsed->host.empty() ? parsed->host : url;
        // The caller's wording stands only when the request got through with a 2xx status; a
        // transport error is named first, then any other status.
        std::string why = answered;
        if (!reply.transportSucceeded())
            why = std::string(net::errorName(reply.error));
        else if (reply.status / 100 != 2)
            why = os::format("status %d", reply.status);
        lookup->unanswered.push_back(os::format("%@ (%@)", host, why));
        if (reply.error == net::TransportError::NotConnected) lookup->offline = true;
    };
    net::Request echo;
    echo.url = Deployment::string("publicAddressEchoURL");
    echo.maxBodyBytes = 4096;
    net::Transport::shared()->send(
        echo, [finish, lookup, unanswered, url = echo.url](const net::Response& reply) {
            if (reply.transportSucceeded() && reply.status / 100 == 2)
                if (auto address = addressFromEcho(reply.body)) {
                    lookup->address = *address;
                    (*finish)(*lookup);
                    return;
                }
            // Recorded before the second request is sent, so the echo service comes first in the
            // list when both fail.
            unanswered(url, reply, "no address in its answer");
            net::Request page;
            page.url = Deployment::string("publicAddressPageURL");
            page.maxBodyBytes = 256 * 1024;
            net::Transport::shared()->send(
                page, [finish, lookup, unanswered, url = page.url](const net::Response& r) {
                    std::optional<std::string> address;
                    if (r.transportSucceeded() && r.status / 100 == 2)
                        address = addressFromPage(r.body);
                    if (address)
                        lookup->address = *address;
                    else
                        unanswered(url, r, "no address on the page");
                    (*finish)(*lookup);
                });
        });
}

}  // namespace ConnectionProbe
