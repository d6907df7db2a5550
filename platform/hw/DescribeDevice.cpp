/*
 * Builds a text report of the current device, one "key: value" line per fact, in a fixed order.
 * Kernel facts are asked by name through sysctlbyname, the rest through the device's services or
 * the process-wide locale, clock and reachability. A fact that cannot be read shows as a dash or
 * "none", or its line is left out, so the report carries on past it. Values are read one after
 * another and not as one snapshot, so a change made meanwhile may show in the later lines only.
 */
#include "hw/DescribeDevice.h"

#include <cstdint>
#include <cstring>
#include <sstream>

#include "hw/AudioRoute.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "hw/ScreenInfo.h"
#include "hw/SystemInfo.h"
#include "hw/Telephony.h"
#include "hw/UrlOpener.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Locale.h"

namespace hw {

namespace {

// Asks twice: first without a buffer to learn the length, then with one of that size. The length
// counts the closing zero byte, so "iPhone16,1" comes back as 11 and is cut to 10 characters;
// otherwise the zero would end up inside the report. A failed call, or a length of 0 from the
// first one, gives a dash.
std::string textControl(const char* name) {
    size_t length = 0;
    if (sysctlbyname(name, nullptr, &length, nullptr, 0) != 0 || length == 0) return "-";
    std::string buffer(length, '\0');
    if (sysctlbyname(name, buffer.data(), &length, nullptr, 0) != 0) return "-";
    buffer.resize(length > 0 ? length - 1 : 0);
    return buffer;
}

std::string numberControl(const char* name) {
    int64_t wide = 0;
    size_t length = sizeof wide;
    if (sysctlbyname(name, &wide, &length, nullptr, 0) != 0) return "-";
    // The call sets `length` to the size it wrote. For a 4-byte control only the first four bytes
    // of `wide` hold the answer, so they are copied out by address and not cast, which keeps the
    // sign and does not depend on byte order. Any other length is printed as the full 8 bytes.
    if (length == sizeof(int32_t)) {
        int32_t narrow = 0;
        std::memcpy(&narrow, &wide, sizeof narrow);
        return std::to_string(narrow);
    }
    return std::to_string(wide);
}

// Divides by 1024 * 1024: 7971733504 bytes give 7602.4375, printed as "7602.4 MB".
std::string megabytes(uint64_t bytes) {
    return os::format("%.1f MB", static_cast<double>(bytes) / 1048576.0);
}

std::string flagsText(uint32_t flags) {
    static const std::pair<uint32_t, const char*> kNames[] = {{kIffUp, "UP"},
                                                              {kIffBroadcast, "BROADCAST"},
                                                              {kIffLoopback, "LOOPBACK"},
                                                              {kIffPointToPoint, "POINTOPOINT"},
                                                              {kIffSmart, "SMART"},
                                                              {kIffRunning, "RUNNING"},
                                                              {kIffNoArp, "NOARP"},
                                                              {kIffPromisc, "PROMISC"},
                                                              {kIffSimplex, "SIMPLEX"},
                                                              {kIffMulticast, "MULTICAST"}};
    // The hex number keeps bits that have no name in the table. With only UP and RUNNING set, the
    // text after it is "<UP,RUNNING>", in table order; with no named bit the brackets are empty.
    std::string out = os::format("0x%x<", flags);
    bool first = true;
    for (const auto& [bit, name] : kNames) {
        if (flags & bit) {
            if (!first) out += ",";
            out += name;
            first = false;
        }
    }
    return out + ">";
}

}  // namespace

std::string describeDevice() {
    Device& device = Device::current();
    std::ostringstream out;
    auto line = [&](const std::string& key, const std::string& value) {
        out << key << ": " << value << "\n";
    };

    line("Profile", device.profileName());
    line("Model identifier", textControl("hw.machine"));
    line("Board", textControl("hw.model"));
    line("Model", device.model());
    line("Name", device.name());
    line("System", device.systemName() + " " + device.systemVersion() + " (" +
                       textControl("kern.osversion") + ")");
    line("Kernel", textControl("kern.ostype") + " " + textControl("kern.osrelease"));
    line("Idiom", device.userInterfaceIdiom() == Idiom::Pad ? "pad" : "phone");
    line("Interface style", device.interfaceStyle() == InterfaceStyle::Dark ? "dark" : "light");

    ScreenInfo& screen = device.screen();
    Size b = screen.bounds(), n = screen.nativeBounds();
    Insets i = screen.safeAreaInsets();
    line("Screen", os::format("%.0fx%.0f points at %.0fx, native %.0fx%.0f pixels at %.2f", b.width,
                              b.height, screen.scale(), n.width, n.height, screen.nativeScale()));
    line("Safe area", os::format("top %.0f, left %.0f, bottom %.0f, right %.0f; status bar %.0f",
                                 i.top, i.left, i.bottom, i.right, screen.statusBarHeight()));
    line("Brightness", os::format("%.2f", screen.brightness()));

    SystemInfo& system = device.system();
    // The numbers arrive as text, so one that cannot be read prints as a dash while the rest of
    // the line stands.
    line("CPU", os::format("type %@, subtype %@, %@ physical / %@ logical cores, 64-bit %@",
                           numberControl("hw.cputype"), numberControl("hw.cpusubtype"),
                           numberControl("hw.physicalcpu"), numberControl("hw.logicalcpu"),
                           numberControl("hw.cpu64bit_capable")));
    line("Caches",
         os::format("line %@, L1i %@, L1d %@, L2 %@, L3 %@", numberControl("hw.cachelinesize"),
                    numberControl("hw.l1icachesize"), numberControl("hw.l1dcachesize"),
                    numberControl("hw.l2cachesize"), numberControl("hw.l3cachesize")));
    // The casts match %llu, as uint64_t is a different integer type on some platforms.
    line("Memory",
         os::format("%@ (%llu bytes), page %llu bytes", megabytes(system.physicalMemory()),
                    static_cast<unsigned long long>(system.physicalMemory()),
                    static_cast<unsigned long long>(system.pageSize())));
    // Without statistics the whole line is left out, unlike the storage figures below, which fall
    // back to dashes.
    if (auto vm = system.vmStatistics()) {
        line("Memory pages", os::format("free %u, active %u, inactive %u, wired %u", vm->freeCount,
                                        vm->activeCount, vm->inactiveCount, vm->wireCount));
    }
    line("Uptime", os::format("%.0f s", system.systemUptime()));
    // Each figure is optional by itself, so an unknown capacity still leaves the available space
    // and the file system's numbers in the line.
    auto capacity = system.volumeTotalCapacity();
    auto important = system.volumeAvailableCapacityForImportantUsage();
    auto fs = system.fileSystemAttributes();
    line("Storage", os::format("capacity %@, available %@, file system %@ free of %@",
                               capacity ? std::to_string(*capacity) : std::string("-"),
                               important ? std::to_string(*important) : std::string("-"),
                               fs ? std::to_string(fs->freeSize) : std::string("-"),
                               fs ? std::to_string(fs->size) : std::string("-")));
    // One line per core, numbered from 0. These are running counts and not percentages, so a load
    // has to be worked out from the difference between two reports.
    if (auto ticks = system.processorLoad()) {
        for (size_t core = 0; core < ticks->size(); ++core) {
            const CpuTicks& t = (*ticks)[core];
            line(os::format("CPU %lu ticks", static_cast<unsigned long>(core)),
                 os::format("user %u, system %u, idle %u, nice %u", t.user, t.system, t.idle,
                            t.nice));
        }
    }
    if (auto list = system.interfaceAddresses()) {
        for (const InterfaceAddress& a : *list) {
            // The Link entry carries an interface's flags and traffic counters, the other entries
            // an address. Whatever is neither Link nor IPv4 is labelled inet6.
            if (a.family == AddressFamily::Link) {
                line("Interface " + a.name,
                     os::format("flags %@, in %u bytes / %u packets / %u errors, out %u bytes / %u "
                                "packets / %u errors",
                                flagsText(a.flags), a.data.bytesIn, a.data.packetsIn,
                                a.data.errorsIn, a.data.bytesOut, a.data.packetsOut,
                                a.data.errorsOut));
            } else {
                line("Interface " + a.name,
                     std::string(a.family == AddressFamily::IPv4 ? "inet " : "inet6 ") + a.address);
            }
        }
    }

    Battery& battery = device.battery();
    // Reads the true level and state, since those meant for the app are -1 and Unknown while
    // monitoring is off. A level of 0.82 prints as "82%"; the doubled percent sign in the format
    // yields one.
    line("Battery", os::format("%.0f%% %@", battery.trueLevel() * 100,
                               std::string(batteryStateName(battery.trueState()))));
    line("Network", std::string(net::statusName(net::Reachability::shared().currentStatus())));
    // Without a carrier the radio technology is left out as well; with a carrier but no technology
    // reported, the radio reads "none".
    if (auto carrier = device.telephony().subscriberCellularProvider()) {
        line("Carrier",
             os::format("%@ (MCC %@, MNC %@, %@), radio %@", carrier->carrierName,
                        carrier->mobileCountryCode, carrier->mobileNetworkCode,
                        carrier->isoCountryCode,
                        device.telephony().currentRadioAccessTechnology().value_or("none")));
    } else {
        line("Carrier", "none");
    }

    AudioRoute& audio = device.audio();
    // Each list from here on is joined the same way: the separator goes in front of an entry
    // unless the text is still empty.
    std::string outputs;
    for (const AudioPort& port : audio.outputs())
        outputs += (outputs.empty() ? "" : ", ") + port.type;
    line("Audio outputs", outputs.empty() ? "none" : outputs);
    line("Output volume", os::format("%.2f", audio.outputVolume()));

    LocationService& location = device.location();
    line("Location services",
         os::format("%@, permission %@", location.servicesEnabled() ? "on" : "off",
                    std::string(authorizationName(location.authorizationStatus()))));

    std::string languages;
    for (const auto& language : os::Locale::current().preferredLanguages()) {
        languages += (languages.empty() ? "" : ", ") + language;
    }
    line("Languages", languages);
    line("Locale", os::Locale::current().identifier());
    line("Time zone", os::Clock::shared().timeZone());
    line("Device identifier", device.identifier().empty() ? "-" : device.identifier());

    std::string schemes;
    for (const auto& scheme : device.urls().schemes())
        schemes += (schemes.empty() ? "" : ", ") + scheme;
    line("URL schemes", schemes);
    std::string components, broken;
    // The two tests are independent, so a part that is fitted but broken appears in both lines.
    // The order is that of allComponents, whatever order the profile used.
    for (Component c : allComponents()) {
        if (device.hasComponent(c))
            components += (components.empty() ? "" : ", ") + std::string(componentName(c));
        if (device.isBroken(c))
            broken += (broken.empty() ? "" : ", ") + std::string(componentName(c));
    }
    line("Components", components);
    line("Broken", broken.empty() ? "none" : broken);
    std::string faults;
    // Device::profile() returns a copy by value; keeping its faults in a local holds them alive
    // for the whole loop.
    const Faults worn = device.profile().faults;
    for (const auto& [part, fault] : worn.all()) {
        std::string what = fault.dead ? "dead" : "";
        auto add = [&](const std::string& text) { what += (what.empty() ? "" : ", ") + text; };
        // The sign is always shown, so a gain of 3 reads "+3.0 dB". A speaker with a gain of -6
        // and noise of 0.01 becomes "speaker -6.0 dB, noise 0.01". A dead part shows no gain, but
        // its other faults still follow.
        if (!fault.dead && fault.gainDb != 0) add(os::format("%+.1f dB", fault.gainDb));
        if (fault.distortion > 0) add(os::format("distortion %.2f", fault.distortion));
        if (fault.noise > 0) add(os::format("noise %g", fault.noise));
        if (!fault.pixels.empty()) add(os::format("%d bad pixels", int(fault.pixels.size())));
        if (!fault.zones.empty()) add(os::format("%d dead zones", int(fault.zones.size())));
        if (fault.stuck) add("stuck");
        // Parts are divided by semicolons because commas already divide the faults of one part.
        faults += (faults.empty() ? "" : "; ") + part + " " + what;
    }
    line("Faults", faults.empty() ? "none" : faults);
    return out.str();
}

}  // namespace hw
