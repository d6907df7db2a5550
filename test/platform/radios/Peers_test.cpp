/*
 * Puts several simulated phones on one shared medium and checks how they find, invite, connect to
 * and leave each other. A phone's browser finds another's advertiser and sends an invitation; the
 * invited phone answers with its own session, after which both sessions report Connecting, then
 * Connected, and can carry data. Phones come either from the test itself or from the "peers" list
 * of a device profile. Callbacks arrive off the main thread and are recorded under a mutex, while
 * the tests drive the main run loop and then read the records. A phone must be owned by a
 * shared_ptr before it is started.
 */
#include "radios/Peers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/Profile.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using radios::PeerRef;
using radios::SessionState;

// One simulated phone running the peer service as the app's Bluetooth screen does: it advertises
// and browses, and records what its delegates hear (on the medium's queue).
class Phone : public radios::PeerSessionDelegate,
              public radios::NearbyServiceAdvertiserDelegate,
              public radios::NearbyServiceBrowserDelegate,
              public std::enable_shared_from_this<Phone> {
  public:
    // Creates the parts but attaches no delegates: weak_from_this() is still empty during
    // construction, so that waits for start().
    explicit Phone(const std::string& name, const std::string& type = "kestrelvale")
        : me(radios::PeerID::create(name)),
          session(radios::PeerSession::create(me, {}, radios::EncryptionPreference::None)),
          advertiser(radios::NearbyServiceAdvertiser::create(me, {{"k", "v"}}, type)),
          browser(radios::NearbyServiceBrowser::create(me, type)) {}

    // Call once a shared_ptr owns the phone. Delegates are attached before advertising and
    // browsing begin, so that start errors and early finds are heard. Anything a test wants to
    // change, such as session or answer, must be changed before this call.
    void start() {
        session->setDelegate(weak_from_this());
        advertiser->setDelegate(weak_from_this());
        browser->setDelegate(weak_from_this());
        advertiser->startAdvertisingPeer();
        browser->startBrowsingForPeers();
    }

    void session_peer_didChangeState(radios::PeerSession&, const PeerRef& peer,
                                     SessionState state) override {
        std::lock_guard lock(mutex);
        // Checked at each state change, so a callback moved to the main thread fails whichever
        // test runs it.
        EXPECT_FALSE(os::isMainThread());
        states.emplace_back(peer->displayName(), state);
    }
    void session_didReceiveData_fromPeer(radios::PeerSession&, const std::string& data,
                                         const PeerRef& peer) override {
        std::lock_guard lock(mutex);
        received.push_back(peer->displayName() + ": " + data);
    }
    void session_didReceiveCertificate_fromPeer_certificateHandler(
        radios::PeerSession&, const std::vector<std::string>&, const PeerRef&,
        std::function<void(bool)> handler) override {
        // Answers at once with the configured choice; false makes the connection end as
        // NotConnected.
        handler(acceptCertificates);
    }
    void advertiser_didReceiveInvitationFromPeer_withContext_invitationHandler(
        radios::NearbyServiceAdvertiser&, const PeerRef& peer, const std::string& context,
        InvitationHandler handler) override {
        {
            std::lock_guard lock(mutex);
            invitations.push_back(peer->displayName() + " " + context);
        }
        // Called after the lock's scope has closed, because the handler may lead to another
        // callback on this phone, and the mutex cannot be locked twice by one thread. With no
        // answer set the handler is never called and the inviter has to time out. A refusal passes
        // no session.
        if (answer) handler(*answer, *answer ? session : nullptr);
    }
    void advertiser_didNotStartAdvertisingPeer(radios::NearbyServiceAdvertiser&,
                                               int error) override {
        std::lock_guard lock(mutex);
        startErrors.push_back(error);
    }
    void browser_foundPeer_withDiscoveryInfo(radios::NearbyServiceBrowser&, const PeerRef& peer,
                                             const radios::DiscoveryInfo& info) override {
        std::lock_guard lock(mutex);
        // Each sighting is appended, so a peer reported twice shows up in the size checks;
        // foundInfo keeps just the latest.
        found.push_back(peer);
        foundInfo = info;
    }
    void browser_lostPeer(radios::NearbyServiceBrowser&, const PeerRef& peer) override {
        std::lock_guard lock(mutex);
        lost.push_back(peer->displayName());
    }
    void browser_didNotStartBrowsingForPeers(radios::NearbyServiceBrowser&, int error) override {
        std::lock_guard lock(mutex);
        // Shares its list with the advertiser's errors, so a phone that can start neither records
        // two entries.
        startErrors.push_back(error);
    }

    // Copies one recorded field under the lock, chosen by member pointer, as in
    // read(&Phone::found). The copy stays valid while callbacks go on adding to the original.
    template <typename T>
    T read(T Phone::*member) {
        std::lock_guard lock(mutex);
        return this->*member;
    }

    // Must stay declared before the session, advertiser and browser: members are initialised in
    // declaration order and those three are built from it.
    PeerRef me;
    std::shared_ptr<radios::PeerSession> session;
    std::shared_ptr<radios::NearbyServiceAdvertiser> advertiser;
    std::shared_ptr<radios::NearbyServiceBrowser> browser;
    std::optional<bool> answer = true;  // none: never answers
    bool acceptCertificates = true;

    // Guards the recorded fields declared below it. The settings above are read without it, so
    // they are to be set before start().
    std::mutex mutex;
    std::vector<std::pair<std::string, SessionState>> states;
    std::vector<std::string> received, invitations, lost;
    std::vector<PeerRef> found;
    radios::DiscoveryInfo foundInfo;
    std::vector<int> startErrors;
};

class PeersTest : public kvtest::DeviceTest {
  protected:
    // The caller has to keep the returned pointer, since delegates are attached through weak
    // pointers and the phone owns its session, advertiser and browser.
    std::shared_ptr<Phone> phone(const std::string& name, const std::string& type = "kestrelvale") {
        auto p = std::make_shared<Phone>(name, type);
        p->start();
        return p;
    }
    // Moves on by the given time and then lets pending work settle, so it can go past the exact
    // second. Tests that check the moment just before an event use runFor directly.
    static void run(double seconds) {
        os::RunLoop::main().runFor(seconds);
        os::RunLoop::main().runUntilIdle(1);
    }
    using States = std::vector<std::pair<std::string, SessionState>>;
};

TEST_F(PeersTest, TwoDevicesFindEachOtherConnectAndExchangeData) {
    auto a = phone("Phone A");
    auto b = phone("Phone B");
    run(1);
    // Each finds the other, never itself.
    ASSERT_EQ(a->read(&Phone::found).size(), 1u);
    ASSERT_EQ(b->read(&Phone::found).size(), 1u);
    EXPECT_EQ(a->found[0]->displayName(), "Phone B");
    EXPECT_EQ(b->found[0]->displayName(), "Phone A");
    // These are the entries the other phone's advertiser was created with, carried along with the
    // discovery.
    EXPECT_EQ(a->foundInfo, (radios::DiscoveryInfo{{"k", "v"}}));

    a->browser->invitePeer_toSession_withContext_timeout(a->found[0], a->session, "hello", 10);
    run(2);
    EXPECT_EQ(b->read(&Phone::invitations), std::vector<std::string>{"Phone A hello"});
    // Comparing the whole list also catches a repeated or skipped state, which a look at the last
    // one would miss.
    EXPECT_EQ(a->read(&Phone::states), (States{{"Phone B", SessionState::Connecting},
                                               {"Phone B", SessionState::Connected}}));
    EXPECT_EQ(b->read(&Phone::states), (States{{"Phone A", SessionState::Connecting},
                                               {"Phone A", SessionState::Connected}}));
    ASSERT_EQ(a->session->connectedPeers().size(), 1u);

    std::string error;
    // The size 10 counts 5 letters, the zero byte and 4 more letters; without it the text would
    // stop at "bytes" and the test would not show that zero bytes survive.
    EXPECT_TRUE(a->session->sendData_toPeers_withMode(std::string("bytes\0here", 10),
                                                      a->session->connectedPeers(),
                                                      radios::SendDataMode::Reliable, &error));
    run(1);
    EXPECT_EQ(b->read(&Phone::received),
              std::vector<std::string>{"Phone A: " + std::string("bytes\0here", 10)});
    ASSERT_EQ(radios::PeerAir::shared().deliveries().size(), 1u);

    // Leaving: the other side hears NotConnected and sending to it fails.
    b->session->disconnect();
    run(1);
    EXPECT_EQ(a->read(&Phone::states).back(),
              (std::pair<std::string, SessionState>{"Phone B", SessionState::NotConnected}));
    // Names the peer by its own id instead of taking it from the connected list, so the refusal
    // comes from the peer's state.
    EXPECT_FALSE(a->session->sendData_toPeers_withMode("x", {b->me}, radios::SendDataMode::Reliable,
                                                       &error));
    EXPECT_NE(error.find("not connected"), std::string::npos);

    // Stopping the advertiser makes it lost to the other browser.
    b->advertiser->stopAdvertisingPeer();
    run(1);
    EXPECT_EQ(a->read(&Phone::lost), std::vector<std::string>{"Phone B"});
}

// One way for an invitation to go. The inviter is the same in each row, with encryption None; the
// answer, certificate choice and encryption belong to the invited phone.
struct InviteCase {
    const char* name;
    std::optional<bool> answer;
    bool acceptCertificates;
    radios::EncryptionPreference inviteeEncryption;
    SessionState end;
    // Seconds to run before looking at the result. The unanswered row needs 6 because the
    // invitation is sent with a timeout of 5; the others are settled within 2.
    double within;
};

void PrintTo(const InviteCase& c, std::ostream* os) {
    *os << c.name;
}

class PeersInviteTest : public PeersTest, public ::testing::WithParamInterface<InviteCase> {};

TEST_P(PeersInviteTest, InvitationEnds) {
    const InviteCase& c = GetParam();
    auto a = phone("A");
    // Built by hand because phone() would start it before its settings are in place.
    auto b = std::make_shared<Phone>("B");
    // Replaced before start(), which attaches the delegate to whichever session the phone holds at
    // that time.
    b->session = radios::PeerSession::create(b->me, {}, c.inviteeEncryption);
    b->answer = c.answer;
    b->acceptCertificates = c.acceptCertificates;
    b->start();
    run(1);
    ASSERT_EQ(a->read(&Phone::found).size(), 1u);
    a->browser->invitePeer_toSession_withContext_timeout(a->found[0], a->session, "", 5);
    run(c.within);
    const auto states = a->read(&Phone::states);
    // front() and back() on an empty vector are undefined, so the test must stop here if nothing
    // was heard.
    ASSERT_FALSE(states.empty());
    // Connecting is reported first in all rows, even where the invitation is then declined.
    EXPECT_EQ(states.front().second, SessionState::Connecting);
    EXPECT_EQ(states.back().second, c.end);
    // The state the session gives on request must agree with the last one its delegate heard.
    EXPECT_EQ(a->session->stateOf(b->me), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PeersInviteTest,
    ::testing::Values(InviteCase{"accepted", true, true, radios::EncryptionPreference::None,
                                 SessionState::Connected, 2},
                      InviteCase{"declined", false, true, radios::EncryptionPreference::None,
                                 SessionState::NotConnected, 2},
                      InviteCase{"never answered: the invitation times out", std::nullopt, true,
                                 radios::EncryptionPreference::None, SessionState::NotConnected, 6},
                      InviteCase{"certificate refused", true, false,
                                 radios::EncryptionPreference::None, SessionState::NotConnected, 2},
                      InviteCase{"encryption required against none", true, true,
                                 radios::EncryptionPreference::Required, SessionState::NotConnected,
                                 2}));

TEST_F(PeersTest, ServiceTypesAndTypesApart) {
    // Refused are an empty name, capitals, an underscore, a hyphen at either end or doubled, and a
    // name without a letter. "kestrelvale-long" uses permitted characters throughout and fails on
    // length alone: 11 + 1 + 4 = 16.
    for (const char* bad : {"", "Kestrelvale", "a_b", "-ab", "ab-", "a--b", "1234",
                            "sixteen-letters!", "kestrelvale-long"}) {
        EXPECT_FALSE(radios::PeerAir::isValidServiceType(bad)) << bad;
    }
    for (const char* good : {"kestrelvale", "kv-test-2", "x"})
        EXPECT_TRUE(radios::PeerAir::isValidServiceType(good)) << good;
    auto bad = phone("Bad", "Bad_Type");
    auto a = phone("A", "kestrelvale");
    auto c = phone("C", "other");
    run(1);
    // One error from the advertiser and one from the browser, both given the same bad type.
    EXPECT_EQ(
        bad->read(&Phone::startErrors),
        (std::vector<int>{radios::kPeerErrorInvalidParameter, radios::kPeerErrorInvalidParameter}));
    EXPECT_TRUE(a->read(&Phone::found).empty());
    EXPECT_TRUE(c->read(&Phone::found).empty());
}

TEST_F(PeersTest, WithoutAnyWorkingRadioNothingStarts) {
    // One dead radio must not stop the service; the failure is expected for the phone started
    // after both are dead.
    device().setFault("bluetooth", {.dead = true});
    auto a = phone("A");  // Wi-Fi still carries it
    run(1);
    EXPECT_TRUE(a->read(&Phone::startErrors).empty());
    device().setFault("wifi", {.dead = true});
    auto b = phone("B");
    run(1);
    EXPECT_EQ(b->read(&Phone::startErrors),
              (std::vector<int>{radios::kPeerErrorUnavailable, radios::kPeerErrorUnavailable}));
}

TEST_F(PeersTest, ProfilePhoneNearbyIsFoundAnswersAndInvites) {
    os::Value json = device().profile().json;
    // The first phone can be found from second 3 and sends its reply once connected. The second
    // does not advertise, so it can never be found, but invites others from second 10.
    json["peers"] = {{{"displayName", "Kiosk iPhone"},
                      {"serviceType", "kestrelvale"},
                      {"after", 3},
                      {"reply", "message from kiosk"}},
                     {{"displayName", "Inviter"},
                      {"serviceType", "kestrelvale"},
                      {"after", 10},
                      {"advertises", false},
                      {"invites", true}}};
    device().loadProfile(json);
    auto a = phone("Phone A");
    // Stops just short of second 3 to show that the phone is not found early; the next 0.5 seconds
    // reach 3.4 and pass it.
    os::RunLoop::main().runFor(2.9);
    EXPECT_TRUE(a->read(&Phone::found).empty());
    run(0.5);
    ASSERT_EQ(a->read(&Phone::found).size(), 1u);
    EXPECT_EQ(radios::NearbyPeers::current().inRange(), std::vector<std::string>{"Kiosk iPhone"});
    a->browser->invitePeer_toSession_withContext_timeout(a->found[0], a->session, "", 0);
    run(2);
    // The reply arrives without this phone sending anything, so being connected is what sets it
    // off.
    EXPECT_EQ(a->read(&Phone::received),
              std::vector<std::string>{"Kiosk iPhone: message from kiosk"});
    // The second phone invites us once it has found us.
    run(8);
    // The recorded form is name, space, context; the trailing space shows that the context was
    // empty. By now at least 2.9 + 0.5 + 2 + 8 = 13.4 seconds have run, past the inviter's 10.
    EXPECT_EQ(a->read(&Phone::invitations), std::vector<std::string>{"Inviter "});
    // One connection came from our invitation and the other from accepting theirs.
    EXPECT_EQ(a->session->connectedPeers().size(), 2u);
    // Another device loaded: the phones leave.
    loadDevice("iphone-8");
    run(1);
    EXPECT_TRUE(radios::NearbyPeers::current().inRange().empty());
    // The inviter is absent here because it was never found, and so cannot be lost.
    EXPECT_EQ(a->read(&Phone::lost), std::vector<std::string>{"Kiosk iPhone"});
}

}  // namespace

namespace {

// A room as full as a profile may make it: every phone advertises, browses, invites what it finds
// and answers. The device finds each phone and each invites it once; the run loop's work grows with
// the number of phones, not with the number of pairs (a pair of phones finding each other would
// be 100 times 99 more discoveries and invitations).
TEST_F(PeersTest, AFullRoomCostsWorkInProportionToItsPhones) {
    os::Value json = device().profile().json;
    json["peers"] = os::Value::array();
    // Arrivals are spread over ten moments from 1.0 to 1.9 seconds: phone 37, for instance, has 37
    // % 10 = 7 and comes at 1.7. Many phones therefore share each moment, and the 40 seconds run
    // below leave ample time for all of them.
    for (size_t i = 0; i < hw::kMaxNearbyPeers; ++i) {
        json["peers"].push_back({{"displayName", "Phone " + std::to_string(i)},
                                 {"serviceType", "kestrelvale"},
                                 {"after", 1 + static_cast<double>(i % 10) / 10},
                                 {"invites", true},
                                 {"reply", "hello"}});
    }
    device().loadProfile(json);
    // Taken after the profile is loaded and before the device's own phone starts, so the entries
    // run while loading are not counted.
    const uint64_t before = os::RunLoop::main().entriesRun();
    auto a = phone("Device");
    run(40);
    // Exact counts catch both a phone that was missed and one that was found, invited or answered
    // twice.
    EXPECT_EQ(a->read(&Phone::found).size(), hw::kMaxNearbyPeers);
    EXPECT_EQ(a->read(&Phone::invitations).size(), hw::kMaxNearbyPeers);
    EXPECT_EQ(a->read(&Phone::received).size(), hw::kMaxNearbyPeers);
    const uint64_t work = os::RunLoop::main().entriesRun() - before;
    // The bound grows with the number of phones. With 100 of them it is 5000 entries, while the
    // 100 * 99 = 9900 discoveries between pairs would break it before a single invitation was
    // counted.
    EXPECT_LE(work, 50 * hw::kMaxNearbyPeers) << work << " entries run";
}

}  // namespace
