#pragma once
// What the Wi-Fi and cellular connection tests measure: the device's own Wi-Fi address, the public
// address as two outside services report it, and the error counters of a radio's interfaces.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ConnectionProbe {

// The dotted IPv4 text of `text` when it is one (four numbers of 0 to 255), else nullopt.
std::optional<std::string> validAddress(const std::string& text);
// The last IPv4 address of the interface named exactly `interface`, or "-".
std::string interfaceAddress(const std::string& interface);
// The input and output error totals of the link entries whose names begin with `prefix`; 0 when
// the list cannot be read.
uint64_t errorTotal(const std::string& prefix);
// New errors between two totals; a total that fell (counters reset) counts from zero.
uint64_t errorsSince(uint64_t before, uint64_t now);

// The address within a plain-text echo's answer, or nullopt.
std::optional<std::string> addressFromEcho(const std::string& body);
// The address on a report page's line "My IP Address: a.b.c.d", or nullopt.
std::optional<std::string> addressFromPage(const std::string& html);

// What a look-up of the public address found.
struct AddressLookup {
    std::string address = "-";
    // Each service that gave no address: its host and what came back instead.
    std::vector<std::string> unanswered;
    bool offline = false;  // the device had no network to ask over
};

// Looks the public address up without blocking: the echo service, then the report page; "-" when
// neither answers with an address. `done` runs on the main thread.
void lookUpPublicAddress(std::function<void(const AddressLookup& lookup)> done);

}  // namespace ConnectionProbe
