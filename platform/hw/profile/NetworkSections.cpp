/*
 * Fills the network and carrier parts of a Profile from its JSON. The network object has to be
 * present, while a profile without a carrier leaves p.carrier as it was. Both readers refuse
 * unknown keys first and then take their fields through a ProfileReader, so a bad value ends in a
 * ProfileError. The carrier reader also looks at p.components, so the components have to be read
 * before it.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

namespace {

// Accepts a raw bit mask or a list of flag names; an absent or null key gives 0. A number that is
// negative, fractional or wider than 32 bits is not taken as a mask and falls through to the array
// test, which throws.
uint32_t flagsFrom(const ProfileReader& r, const std::string& key) {
    if (!r.has(key)) return 0;
    const os::Value& v = r.need(key);
    if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 0xFFFFFFFF) {
        return static_cast<uint32_t>(v.get<int64_t>());
    }
    if (!v.is_array()) throw ProfileError(r.field(key), "must be a number or a list of flag names");
    static const std::pair<std::string_view, uint32_t> kFlags[] = {
        {"up", kIffUp},
        {"broadcast", kIffBroadcast},
        {"loopback", kIffLoopback},
        {"pointToPoint", kIffPointToPoint},
        {"smart", kIffSmart},
        {"running", kIffRunning},
        {"noArp", kIffNoArp},
        {"promisc", kIffPromisc},
        {"simplex", kIffSimplex},
        {"multicast", kIffMulticast}};
    // Names combine by OR, so their order and repeats do not matter and an empty list gives 0.
    uint32_t flags = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        bool found = false;
        for (const auto& [name, bit] : kFlags) {
            if (v[i].is_string() && v[i].get<std::string>() == name) {
                flags |= bit;
                found = true;
            }
        }
        // The index becomes part of the path: a wrong second name in the first interface is
        // reported at network.interfaces[0].flags[1].
        if (!found)
            throw ProfileError(r.field(key) + "[" + std::to_string(i) + "]",
                               "unknown interface flag");
    }
    return flags;
}

}  // namespace

void readNetworkSection(const ProfileReader& r, Profile& p) {
    ProfileReader n = r.object("network");
    n.onlyKeys({"interfaces", "reachability", "timeline"});
    n.objects("interfaces", [&](const ProfileReader& i, size_t) {
        i.onlyKeys({"name", "flags", "ipv4", "netmask", "ipv6", "bytesIn", "bytesOut", "packetsIn",
                    "packetsOut", "errorsIn", "errorsOut", "dailyBytesIn", "dailyBytesOut"});
        InterfaceSpec spec;
        spec.name = i.string("name");
        spec.flags = flagsFrom(i, "flags");
        // A missing ipv4 keeps the spec's default, but an empty one throws.
        if (i.has("ipv4")) spec.ipv4 = i.string("ipv4");
        spec.netmask = i.string("netmask", std::string("255.255.255.0"));
        spec.ipv6 = i.strings("ipv6", false);
        spec.bytesIn = i.unsignedInt("bytesIn", 0);
        spec.bytesOut = i.unsignedInt("bytesOut", 0);
        spec.packetsIn = i.unsignedInt("packetsIn", 0);
        spec.packetsOut = i.unsignedInt("packetsOut", 0);
        spec.errorsIn = i.unsignedInt("errorsIn", 0);
        spec.errorsOut = i.unsignedInt("errorsOut", 0);
        spec.dailyBytesIn = i.unsignedInt("dailyBytesIn", 0);
        spec.dailyBytesOut = i.unsignedInt("dailyBytesOut", 0);
        p.network.interfaces.push_back(std::move(spec));
    });
    // The path is a parameter because the starting status and each timeline entry report different
    // fields.
    auto checkStatus = [](const std::string& field, const std::string& status) {
        if (status != "wifi" && status != "cellular" && status != "none") {
            throw ProfileError(field, "must be wifi, cellular or none");
        }
    };
    p.network.reachability = n.string("reachability", std::string("wifi"));
    checkStatus("network.reachability", p.network.reachability);
    n.objects("timeline", [&](const ProfileReader& t, size_t) {
        t.onlyKeys({"at", "status"});
        double at = t.number("at", 0, kProfileMaxDouble);
        std::string status = t.string("status");
        checkStatus(t.field("status"), status);
        // Changes are appended in the order the profile lists them, without sorting by time.
        p.network.timeline.emplace_back(at, status);
    });
}

void readCarrierSection(const ProfileReader& r, Profile& p) {
    if (!r.has("carrier")) return;
    ProfileReader c = r.object("carrier");
    c.onlyKeys({"name", "mcc", "mnc", "iso", "radio", "allowsVOIP", "signalBars"});
    CarrierSpec carrier;
    carrier.name = c.string("name");
    carrier.mcc = c.string("mcc");
    carrier.mnc = c.string("mnc");
    carrier.iso = c.string("iso");
    if (c.has("radio")) carrier.radio = c.string("radio");
    carrier.allowsVOIP = c.boolean("allowsVOIP", true);
    const double bars = c.number("signalBars", 0, 4, 4);
    // The value is read as a double, so 3 passes, while 3.5 differs from its floor of 3 and
    // throws. Without the field it is 4.
    if (bars != std::floor(bars))
        throw ProfileError(c.field("signalBars"), "must be a whole number from 0 to 4");
    carrier.signalBars = static_cast<int>(bars);
    p.carrier = carrier;
    // This throws after p.carrier is set, so a caller that catches the error holds a partly filled
    // profile.
    if (!p.components.count(Component::Cellular))
        throw ProfileError("carrier", "needs the cellular component");
}

}  // namespace hw
