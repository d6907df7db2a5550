/*
 * Fills the NFC, Bluetooth and nearby-peer parts of the profile, three optional sections that
 * leave their part of p alone when absent. Each reads its list through ProfileReader::objects and
 * appends one record per entry. Delays named "after" are limited to 0 to 3600 and have a default,
 * so an entry needs few fields. NFC messages are written as hex text and stored as raw bytes.
 */
#include <string>

#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// Joins digits in pairs, with spaces and colons allowed between bytes only. "D1 01" becomes the
// two bytes 209 and 1. The key is required, but its text may be empty and then gives no bytes.
std::string hexBytes(const ProfileReader& r, const std::string& key) {
    const std::string text = r.string(key, true);
    std::string bytes;
    // Holds the first digit of a pair; -1 means none is waiting, because 0 is itself a valid
    // digit.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c == ' ' || c == ':') {
            // "D 1" stops here with 13 waiting, while "D1:01" passes because the pair was already
            // stored.
            if (high >= 0) throw ProfileError(r.field(key), "a byte is split");
            continue;
        } else {
            throw ProfileError(r.field(key), "must be bytes in hex");
        }
        if (high < 0) {
            high = v;
        } else {
            // For "D1" this is 13 * 16 + 1 = 209.
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    // A digit still waiting at the end means an incomplete last byte, as in "D10".
    if (high >= 0) throw ProfileError(r.field(key), "has an odd number of hex digits");
    return bytes;
}

}  // namespace

void readNfcSection(const ProfileReader& r, Profile& p) {
    if (!r.has("nfc")) return;
    ProfileReader n = r.object("nfc");
    n.onlyKeys({"tags"});
    n.objects("tags", [&](const ProfileReader& t, size_t) {
        t.onlyKeys({"after", "message"});
        p.nfc.tags.push_back({t.number("after", 0, 3600, 1), hexBytes(t, "message")});
    });
}

void readBluetoothSection(const ProfileReader& r, Profile& p) {
    if (!r.has("bluetooth")) return;
    ProfileReader b = r.object("bluetooth");
    b.onlyKeys({"poweredOn", "peripherals"});
    p.bluetooth.poweredOn = b.boolean("poweredOn", true);
    b.objects("peripherals", [&](const ProfileReader& e, size_t i) {
        e.onlyKeys({"name", "identifier", "rssi", "after", "services"});
        Profile::BluetoothPeripheral peripheral;
        peripheral.name = e.string("name", std::string());
        // The default is built from the entry's index, so generated identifiers differ within the
        // list. Adding i to a twelve-digit number keeps the last group at twelve digits: the first
        // entry ends in 100000000000, the second in 100000000001.
        peripheral.identifier =
            e.string("identifier", "00000000-0000-4000-8000-" + std::to_string(100000000000 + i));
        peripheral.rssi = e.number("rssi", -127, 20, -60);
        peripheral.after = e.number("after", 0, 3600, 0.5);
        peripheral.services = e.strings("services", false);
        p.bluetooth.peripherals.push_back(std::move(peripheral));
    });
}

void readPeersSection(const ProfileReader& r, Profile& p) {
    if (!r.has("peers")) return;
    // The limit is tested before any entry is read. A value that is not a list skips this test and
    // is refused by objects() below.
    if (const os::Value& list = r.need("peers"); list.is_array() && list.size() > kMaxNearbyPeers)
        throw ProfileError("peers", "at most " + std::to_string(kMaxNearbyPeers) +
                                        " phones nearby, not " + std::to_string(list.size()));
    r.objects("peers", [&](const ProfileReader& e, size_t) {
        e.onlyKeys({"displayName", "serviceType", "after", "advertises", "browses", "invites",
                    "acceptsInvitations", "discoveryInfo", "reply"});
        Profile::NearbyPeer peer;
        peer.displayName = e.string("displayName");
        peer.serviceType = e.string("serviceType");
        peer.after = e.number("after", 0, 3600, 1);
        peer.advertises = e.boolean("advertises", true);
        peer.browses = e.boolean("browses", true);
        peer.invites = e.boolean("invites", false);
        peer.acceptsInvitations = e.boolean("acceptsInvitations", true);
        if (e.has("discoveryInfo")) {
            ProfileReader info = e.object("discoveryInfo");
            // Keys are free here, so there is no onlyKeys() call. Values must be text and may be
            // empty; a null value throws as missing.
            for (const auto& [key, v] : info.value().items())
                peer.discoveryInfo[key] = info.string(key, true);
        }
        // An empty reply is accepted and stored; without the key the peer keeps its default.
        if (e.has("reply")) peer.reply = e.string("reply", true);
        p.peers.push_back(std::move(peer));
    });
}

}  // namespace hw
