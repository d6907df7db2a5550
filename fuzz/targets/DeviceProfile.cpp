// A device profile given on the command line (`--device file.json`): read and checked, loaded into
// the simulated device (which sets the system's locale, clock and network and makes the profile's
// files), its timelines played, and the device described as the report does.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "hw/DescribeDevice.h"
#include "hw/Device.h"
#include "hw/Profile.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "photos/PhotoLibrary.h"
#include "radios/Bluetooth.h"
#include "radios/Nfc.h"
#include "radios/Peers.h"

namespace kvfuzz {

int deviceProfile(const uint8_t* data, size_t size) {
    Scope scope;
    const auto path = scope.root() / "profile.json";
    check(os::file::writeAtomically(path, std::string(textOf(data, size))), "input written");
    try {
        hw::Device::current().loadFile(path);
    } catch (const hw::ProfileError&) {
        return 0;
    }
    const auto deviceRoot = os::Sandbox::shared().deviceRoot().lexically_normal();
    for (const auto& file : hw::Device::current().profile().rootFiles) {
        const auto placed = os::Sandbox::shared().deviceRootPath(file).lexically_normal();
        const auto relative = placed.lexically_relative(deviceRoot);
        check(!relative.empty() && *relative.begin() != "..",
              "a profile's file stays in the device's root folder");
    }
    (void)hw::describeDevice();
    // The surroundings the profile scripts reach the radios: its tags the NDEF reader, its
    // peripherals a scan, its phones the peer medium.
    auto reading = radios::NdefReaderSession::create({}, nullptr, false);
    reading->begin();
    auto central = radios::CentralManager::create({});
    central->scanForPeripheralsWithServices({});
    const radios::PeerRef me = radios::PeerID::create("fuzz");
    auto browser = radios::NearbyServiceBrowser::create(me, "kestrelvale");
    browser->startBrowsingForPeers();
    // Found in turn by the phones that browse, which invite it.
    auto advertiser = radios::NearbyServiceAdvertiser::create(me, {}, "kestrelvale");
    advertiser->startAdvertisingPeer();
    photos::PhotoLibrary::current().requestAuthorization({});
    os::RunLoop::main().runFor(3600);
    (void)hw::describeDevice();
    return 0;
}

}  // namespace kvfuzz
