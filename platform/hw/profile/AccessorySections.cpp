/*
 * Reads the profile's list of accessories, turning each entry into an AccessorySpec appended to
 * the profile in list order. Descriptive fields left out become empty strings.
 */
#include "hw/profile/ProfileReader.h"
#include "hw/profile/ProfileSections.h"

namespace hw {

void readAccessoriesSection(const ProfileReader& r, Profile& p) {
    r.objects("accessories", [&](const ProfileReader& a, size_t) {
        a.onlyKeys({"name", "manufacturer", "modelNumber", "serialNumber", "firmwareRevision",
                    "hardwareRevision", "dockType", "protocols"});
        AccessorySpec spec;
        // Read without a fallback, unlike the text fields below.
        spec.name = a.string("name");
        spec.manufacturer = a.string("manufacturer", std::string());
        spec.modelNumber = a.string("modelNumber", std::string());
        spec.serialNumber = a.string("serialNumber", std::string());
        spec.firmwareRevision = a.string("firmwareRevision", std::string());
        spec.hardwareRevision = a.string("hardwareRevision", std::string());
        spec.dockType = a.string("dockType", std::string());
        spec.protocols = a.strings("protocols", false);
        // Appending leaves specs already in the profile in place, so reading into a used Profile
        // adds to its list.
        p.accessories.push_back(std::move(spec));
    });
}

}  // namespace hw
