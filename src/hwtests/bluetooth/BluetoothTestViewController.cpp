/*
 * Looks for another device nearby and marks two rows: whether Bluetooth was on, and whether
 * anything was found. After Start, runStage() waits for the radio, pauses while a peripheral scan
 * is prepared, then searches. The peer browser and the central manager's scan work side by side
 * and both report to somethingSeen(); if neither finds anything, timeout() settles the search.
 * markSearch() then enables Done, and until it has run endPressed() does nothing.
 */
#include "hwtests/bluetooth/BluetoothTestViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hwtests/connection/ConnectionTexts.h"
#include "os/Format.h"
#include "os/Identifiers.h"
#include "os/Queue.h"

namespace {
constexpr const char* kBluetoothPrefix = "LOCALIZE_BLUETOOTHTEST";
// Scores of the row marks.
constexpr CheckScore kMarkPassed = 100;
// Marks a row whose check gave no positive answer; this test gives no row a failing score.
constexpr CheckScore kMarkSkipped = -1;
}  // namespace

BluetoothTestViewController::~BluetoothTestViewController() {
    if (nearbyServiceBrowser_) nearbyServiceBrowser_->stopBrowsingForPeers();
    if (nearbyServiceAdvertiser_) nearbyServiceAdvertiser_->stopAdvertisingPeer();
    if (bluetoothManager_) bluetoothManager_->stopScan();
}

void BluetoothTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    initBluetooth();
}

// Item numbers start at 1 and are padded in the key: ITEM_1 takes the text of
// LOCALIZE_BLUETOOTHTEST_ITEM01. The rows are marked by index from 0, so ITEM_1 is row 0.
void BluetoothTestViewController::initString() {
    TestStrings strings;
    strings[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", kBluetoothPrefix));
    strings[kTestStringItemHeader] = CustomUtil::langStr(os::format("%@_HEADER", kBluetoothPrefix));
    for (int n = 1; n <= 2; ++n)
        strings[os::format("ITEM_%d", n)] =
            CustomUtil::langStr(os::format("%@_ITEM%02d", kBluetoothPrefix, n));
    setupString(strings);
}

// Runs once the view has loaded, well before Start, because the first stage uses the browser and
// the advertiser without a null check. The device both browses and advertises under one service
// type, so two devices running the test can find each other.
void BluetoothTestViewController::initBluetooth() {
    myPeerID_ = radios::PeerID::create(os::Identifiers::shared().uuidString());
    nearbyServiceBrowser_ = radios::NearbyServiceBrowser::create(myPeerID_, kServiceType);
    nearbyServiceBrowser_->setDelegate(
        std::static_pointer_cast<radios::NearbyServiceBrowserDelegate>(selfPointer()));
    nearbyServiceAdvertiser_ = radios::NearbyServiceAdvertiser::create(
        myPeerID_, {{"app", "kestrelvale"}, {"test", "bluetooth"}}, kServiceType);
    nearbyServiceAdvertiser_->setDelegate(
        std::static_pointer_cast<radios::NearbyServiceAdvertiserDelegate>(selfPointer()));
}

void BluetoothTestViewController::startPressed() {
    // A refused start leaves the stage unchanged, so Start can be pressed again once Wi-Fi is off.
    if (stage() != kNotStarted) return;
    // On Wi-Fi the peer service would find phones over it rather than over Bluetooth.
    if (CustomSetting::isUsingWiFi()) {
        ConnectionTexts::showWarning(*this,
                                     CustomUtil::langStr("LOCALIZE_BLUETOOTHTEST_WIFIENABLED"));
        return;
    }
    ItemListTestViewController::startPressed();
}

void BluetoothTestViewController::endPressed() {
    if (!searchMarked_) return;
    stopTest();
    ItemListTestViewController::endPressed();
}

std::optional<std::string> BluetoothTestViewController::failureMessage() const {
    // The radio never reported itself on within the stage's wait.
    return CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_BLUETOOTH");
}

// Creating the manager is what makes the system report the radio's state to the delegate. The null
// queue brings the callbacks to the main queue, and the option suppresses the system's own alert
// about Bluetooth being off.
void BluetoothTestViewController::startBluetoothStatusMonitoring() {
    bluetoothManager_ = radios::CentralManager::create(
        std::static_pointer_cast<radios::CentralManagerDelegate>(selfPointer()), nullptr,
        os::Value{{radios::kCentralManagerOptionShowPowerAlertKey, false}});
}

void BluetoothTestViewController::runStage(int32_t stage) {
    switch (stage) {
        case kWaitingForBluetooth:
            startBluetoothStatusMonitoring();
            nearbyServiceBrowser_->startBrowsingForPeers();
            nearbyServiceAdvertiser_->startAdvertisingPeer();
            waitForStage(stage);
            break;
        case kBetweenChecks: {
            // The radio's row is settled here from what the first stage learned. Without a radio
            // that reported itself on, the pause lasts a whole stage wait instead of the short
            // delay, which leaves time for a peer to turn up.
            showItemResultImgWithScore_ItemNo(isEnabled_ ? kMarkPassed : kMarkSkipped, 0);
            if (isEnabled_)
                advanceAfter(kStageDelay);
            else
                waitForStage(stage);
            std::weak_ptr<BluetoothTestViewController> weak = selfPointer();
            // The scan starts two seconds later in whatever stage the test is by then. It is
            // skipped if something has been found or if stopTest() has released the manager.
            after(2.0, [weak] {
                auto self = weak.lock();
                if (self && self->bluetoothManager_ && !self->isFinded_)
                    self->bluetoothManager_->scanForPeripheralsWithServices({});
            });
            break;
        }
        case kSearching:
            // A device seen during the pause answers the search at once.
            if (isFinded_) {
                markSearch(true);
            } else {
                // Done is offered once the search has its answer.
                setNextBtnText_isEnabled_toMethod_target(CustomUtil::langStr(doneCaptionKey()),
                                                         false, Block{});
                waitForStage(stage);
            }
            break;
        default:
            break;
    }
}

// Starts a timeout that counts only while its generation and stage are both current. If a wait
// holds generation 4 and a peer ends it early, the counter becomes 5 and the old timer does
// nothing when it fires.
void BluetoothTestViewController::waitForStage(int32_t stage) {
    const uint64_t generation = ++waitGeneration_;
    std::weak_ptr<BluetoothTestViewController> weak = selfPointer();
    after(kStageWait, [weak, stage, generation] {
        auto self = weak.lock();
        if (self && self->waitGeneration_ == generation && self->stage() == stage)
            self->timeout(stage);
    });
}

// Running out of time is no failure: the search gets the skipped mark, and an earlier stage just
// moves on.
void BluetoothTestViewController::timeout(int32_t stage) {
    if (hasEnded()) return;
    if (stage == kSearching) {
        if (bluetoothManager_) bluetoothManager_->stopScan();
        markSearch(false);
        return;
    }
    advance();
}

// The first answer stands; a find that comes after the timeout no longer changes the row.
void BluetoothTestViewController::markSearch(bool found) {
    if (searchMarked_) return;
    searchMarked_ = true;
    showItemResultImgWithScore_ItemNo(found ? kMarkPassed : kMarkSkipped, 1);
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr(doneCaptionKey()), true, &ItemListTestViewController::endPressed,
        std::static_pointer_cast<ItemListTestViewController>(selfPointer()));
}

void BluetoothTestViewController::centralManagerDidUpdateState(radios::CentralManager& central) {
    const auto state = central.state();
    CustomSetting::showInfoOnMonitor(
        os::format("centralManagerDidUpdateState:%ld", static_cast<long>(state)));
    // Being on is only noted and does not end the stage, which runs until its wait is over or a
    // peer is found.
    if (stage() == kWaitingForBluetooth && state == radios::ManagerState::PoweredOn)
        isEnabled_ = true;
}

void BluetoothTestViewController::centralManager_didDiscoverPeripheral_advertisementData_RSSI(
    radios::CentralManager& central, const radios::Peripheral&, const os::Value&, double) {
    // One advertisement is proof enough. It does not cut a stage short, unlike a found peer, but
    // during the search it gives the answer immediately.
    central.stopScan();
    somethingSeen(false);
}

void BluetoothTestViewController::browser_foundPeer_withDiscoveryInfo(
    radios::NearbyServiceBrowser&, const radios::PeerRef& peer, const radios::DiscoveryInfo&) {
    // The device's own advertisement could come back to it, so a peer with its own display name is
    // ignored.
    if (!peer || !myPeerID_ || peer->displayName() == myPeerID_->displayName()) return;
    std::weak_ptr<BluetoothTestViewController> weak = selfPointer();
    os::Queue::main().async([weak] {
        if (auto self = weak.lock()) self->somethingSeen(true);
    });
}

void BluetoothTestViewController::
    advertiser_didReceiveInvitationFromPeer_withContext_invitationHandler(
        radios::NearbyServiceAdvertiser&, const radios::PeerRef&, const std::string&,
        InvitationHandler handler) {
    // The test only looks: it joins no one's session.
    if (handler) handler(false, nullptr);
}

// Anything found also proves the radio works, so both flags are set, even if the manager never
// reported it on. Before the search, only a peer moves the test on.
void BluetoothTestViewController::somethingSeen(bool movesStage) {
    if (hasEnded() || stage() == kNotStarted) return;
    isEnabled_ = true;
    isFinded_ = true;
    if (stage() == kSearching) {
        if (bluetoothManager_) bluetoothManager_->stopScan();
        markSearch(true);
        return;
    }
    if (movesStage) {
        ++waitGeneration_;  // the stage's wait is over
        advance();
    }
}

// Raising the generation retires pending timeouts, and clearing the delegates keeps late finds
// out. The manager is released as well, so a scan still due after its two seconds finds none to
// start.
void BluetoothTestViewController::stopTest() {
    ItemListTestViewController::stopTest();
    ++waitGeneration_;
    if (nearbyServiceBrowser_) {
        nearbyServiceBrowser_->stopBrowsingForPeers();
        nearbyServiceBrowser_->setDelegate({});
    }
    if (nearbyServiceAdvertiser_) {
        nearbyServiceAdvertiser_->stopAdvertisingPeer();
        nearbyServiceAdvertiser_->setDelegate({});
    }
    if (bluetoothManager_) {
        bluetoothManager_->setDelegate({});
        bluetoothManager_->stopScan();
        bluetoothManager_.reset();
    }
}
