/*
 * Takes the connected accessories through one full life: a device profile lists a dock, a second
 * accessory is connected by code, then the dock is disconnected. The manager's list is checked
 * after the changes, and observers write each connect and disconnect notification with its
 * connection ID into one vector. That vector is compared at the end, after the main run loop has
 * been drained, so it proves both the order and the IDs.
 */
#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "accessories/AccessoryManager.h"
#include "hw/Device.h"
#include "os/NotificationCenter.h"
#include "os/RunLoop.h"

namespace {

class AccessoriesTest : public kvtest::DeviceTest {};

TEST_F(AccessoriesTest, TheProfileListsThemAndTestsConnectAndDisconnect) {
    auto& manager = accessories::AccessoryManager::sharedAccessoryManager();
    EXPECT_TRUE(manager.connectedAccessories().empty());

    // Edits a copy of the current profile, so everything but the accessories stays as the fixture
    // had it.
    os::Value json = device().profile().json;
    json["accessories"] = {{{"name", "Dock"},
                            {"manufacturer", "Kestrel Works"},
                            {"modelNumber", "KD-2"},
                            {"serialNumber", "0042"},
                            {"firmwareRevision", "1.2"},
                            {"hardwareRevision", "B"},
                            {"dockType", "desk"},
                            {"protocols", {"com.kestrelworks.dock", "com.kestrelworks.audio"}}}};
    device().loadProfile(json);
    auto listed = manager.connectedAccessories();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Dock");
    EXPECT_EQ(listed[0].dockType, "desk");
    EXPECT_EQ(listed[0].protocolStrings.size(), 2u);

    std::vector<std::pair<std::string, uint64_t>> notes;
    // Declared after notes, so the tokens go first at the end of the test, while the vector the
    // observers write to still exists.
    std::vector<os::NotificationCenter::Token> tokens;
    for (const char* n : {accessories::kAccessoryDidConnectNotification,
                          accessories::kAccessoryDidDisconnectNotification}) {
        tokens.push_back(os::NotificationCenter::defaultCenter().addObserver(
            n, nullptr, [&](const os::Notification& note) {
                notes.emplace_back(note.name, note.userInfo["connectionID"].get<uint64_t>());
            }));
    }
    hw::AccessorySpec reader;
    reader.name = "Reader";
    reader.protocols = {"com.example.reader"};
    const uint64_t id = manager.connect(reader);
    EXPECT_EQ(manager.connectedAccessories().size(), 2u);
    EXPECT_TRUE(manager.disconnect(listed[0].connectionID));
    // A repeated disconnect reports false and posts nothing, since only one disconnect note is
    // expected below.
    EXPECT_FALSE(manager.disconnect(listed[0].connectionID));
    os::RunLoop::main().runUntilIdle();
    ASSERT_EQ(manager.connectedAccessories().size(), 1u);
    EXPECT_EQ(manager.connectedAccessories()[0].connectionID, id);
    EXPECT_EQ(notes,
              (std::vector<std::pair<std::string, uint64_t>>{
                  {accessories::kAccessoryDidConnectNotification, id},
                  {accessories::kAccessoryDidDisconnectNotification, listed[0].connectionID}}));
}

}  // namespace
