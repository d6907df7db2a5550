#pragma once
// The top-level sections of a device profile, each read by the reader of the platform module that
// uses it. Profile::parse accepts only the keys the sections name and calls the readers in this
// order (a later one may rely on an earlier one's fields: the carrier on the components). A new
// device family adds its reader in a file of its own here and one entry in profileSections().
#include <string_view>
#include <vector>

namespace hw {

class ProfileReader;
struct Profile;

struct ProfileSection {
    std::vector<std::string_view> keys;
    // Checks its keys of the whole profile and fills its part of `p`; null for keys that are
    // accepted as they are and read later from Profile::json.
    void (*read)(const ProfileReader& profile, Profile& p) = nullptr;
};

std::vector<ProfileSection> profileSections();

// The device itself (SystemSections.cpp).
void readIdentitySection(const ProfileReader& r, Profile& p);
void readKernelSection(const ProfileReader& r, Profile& p);
void readIdiomSection(const ProfileReader& r, Profile& p);
void readScreenSection(const ProfileReader& r, Profile& p);
void readStorageSection(const ProfileReader& r, Profile& p);
void readMemorySection(const ProfileReader& r, Profile& p);
void readCpuSection(const ProfileReader& r, Profile& p);
void readUptimeSection(const ProfileReader& r, Profile& p);
void readFaultsSection(const ProfileReader& r, Profile& p);
void readRegionSection(const ProfileReader& r, Profile& p);
void readComponentsSection(const ProfileReader& r, Profile& p);
void readRootFilesSection(const ProfileReader& r, Profile& p);
void readHostSection(const ProfileReader& r, Profile& p);
// Network and carrier (NetworkSections.cpp).
void readNetworkSection(const ProfileReader& r, Profile& p);
void readCarrierSection(const ProfileReader& r, Profile& p);
// Power, proximity and location (SensorSections.cpp).
void readBatterySection(const ProfileReader& r, Profile& p);
void readProximitySection(const ProfileReader& r, Profile& p);
void readLocationSection(const ProfileReader& r, Profile& p);
// The audio module (AudioSections.cpp).
void readAudioSection(const ProfileReader& r, Profile& p);
void readAcousticsSection(const ProfileReader& r, Profile& p);
// The camera and AR modules (CameraSections.cpp).
void readCameraSections(const ProfileReader& r, Profile& p);
// The radios module (RadioSections.cpp).
void readNfcSection(const ProfileReader& r, Profile& p);
void readBluetoothSection(const ProfileReader& r, Profile& p);
void readPeersSection(const ProfileReader& r, Profile& p);
// The photos module (PhotoSections.cpp).
void readPhotosSection(const ProfileReader& r, Profile& p);
// The motion, buttons, biometrics and accessories modules (one file each).
void readMotionSection(const ProfileReader& r, Profile& p);
void readButtonsSection(const ProfileReader& r, Profile& p);
void readBiometricsSection(const ProfileReader& r, Profile& p);
void readAccessoriesSection(const ProfileReader& r, Profile& p);

}  // namespace hw
