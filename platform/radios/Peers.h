#pragma once
// Peer-to-peer discovery and sessions between phones near each other. Every advertiser, browser
// and session of the process shares one medium (PeerAir, a shared instance of the environment), so
// two simulated devices in one test find each other: a browser finds the advertisers of its
// service type that belong to other peers, invites one into a session, and connected sessions
// exchange data. The profile's `peers` are phones nearby that run the app (NearbyPeers); they find
// the device's own peers and are found by them, never each other, so a room of them costs
// discoveries in proportion to its size, not to its pairs. Delegates
// hear on the medium's serial queue, never on main. The device needs a working Bluetooth or Wi-Fi
// radio to advertise or browse.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hw/Device.h"
#include "hw/Timeline.h"
#include "radios/DelegateQueue.h"

namespace radios {

class PeerID {
    struct Key {};

  public:
    static std::shared_ptr<PeerID> create(std::string displayName);
    PeerID(Key, std::string displayName, uint64_t identifier);
    const std::string& displayName() const { return displayName_; }
    uint64_t identifier() const { return identifier_; }  // unique in the process

  private:
    std::string displayName_;
    uint64_t identifier_;
};
using PeerRef = std::shared_ptr<PeerID>;

enum class SessionState { NotConnected = 0, Connecting = 1, Connected = 2 };
enum class SendDataMode { Reliable = 0, Unreliable = 1 };
enum class EncryptionPreference { Optional = 0, Required = 1, None = 2 };

// Error codes of the did-not-start calls.
inline constexpr int kPeerErrorNotConnected = 2;
inline constexpr int kPeerErrorInvalidParameter = 4;
inline constexpr int kPeerErrorUnavailable = 5;

using DiscoveryInfo = std::map<std::string, std::string>;

class PeerSession;
class NearbyServiceAdvertiser;
class NearbyServiceBrowser;

class PeerSessionDelegate {
  public:
    virtual ~PeerSessionDelegate() = default;
    virtual void session_peer_didChangeState(PeerSession& session, const PeerRef& peer,
                                             SessionState state) = 0;
    virtual void session_didReceiveData_fromPeer(PeerSession& session, const std::string& data,
                                                 const PeerRef& peer) {
        (void)session, (void)data, (void)peer;
    }
    // The peer's certificate chain (empty without a security identity); the default accepts.
    virtual void session_didReceiveCertificate_fromPeer_certificateHandler(
        PeerSession& session, const std::vector<std::string>& certificate, const PeerRef& peer,
        std::function<void(bool accept)> handler) {
        (void)session, (void)certificate, (void)peer;
        handler(true);
    }
};

class PeerSession : public std::enable_shared_from_this<PeerSession> {
    struct Key {};

  public:
    static std::shared_ptr<PeerSession> create(
        PeerRef myPeerID, std::vector<std::string> securityIdentity = {},
        EncryptionPreference encryption = EncryptionPreference::Optional);
    PeerSession(Key, PeerRef myPeerID, std::vector<std::string> securityIdentity,
                EncryptionPreference encryption);

    const PeerRef& myPeerID() const { return me_; }
    EncryptionPreference encryptionPreference() const { return encryption_; }
    const std::vector<std::string>& securityIdentity() const { return identity_; }
    void setDelegate(std::weak_ptr<PeerSessionDelegate> delegate);

    std::vector<PeerRef> connectedPeers() const;
    SessionState stateOf(const PeerRef& peer) const;
    // Sends to every peer, each of which must be connected; otherwise nothing is sent, `error`
    // says why and the answer is false.
    bool sendData_toPeers_withMode(const std::string& data, const std::vector<PeerRef>& peers,
                                   SendDataMode mode, std::string* error = nullptr);
    // Leaves every peer; they hear NotConnected.
    void disconnect();

  private:
    friend class PeerAir;
    struct Link {
        PeerRef peer;
        SessionState state = SessionState::NotConnected;
        std::weak_ptr<PeerSession> remote;
    };
    // Sets the state for `peer` and tells the delegate; false when it was that already.
    bool change(const PeerRef& peer, SessionState state,
                const std::shared_ptr<PeerSession>& remote = nullptr);
    std::shared_ptr<PeerSessionDelegate> delegate() const;

    const PeerRef me_;
    const std::vector<std::string> identity_;
    const EncryptionPreference encryption_;
    mutable std::mutex mutex_;
    std::weak_ptr<PeerSessionDelegate> delegate_;
    std::map<uint64_t, Link> links_;
};

class NearbyServiceAdvertiserDelegate {
  public:
    using InvitationHandler =
        std::function<void(bool accept, std::shared_ptr<PeerSession> session)>;
    virtual ~NearbyServiceAdvertiserDelegate() = default;
    virtual void advertiser_didReceiveInvitationFromPeer_withContext_invitationHandler(
        NearbyServiceAdvertiser& advertiser, const PeerRef& peer, const std::string& context,
        InvitationHandler handler) = 0;
    virtual void advertiser_didNotStartAdvertisingPeer(NearbyServiceAdvertiser&, int /*error*/) {}
};

class NearbyServiceAdvertiser : public std::enable_shared_from_this<NearbyServiceAdvertiser> {
    struct Key {};

  public:
    static std::shared_ptr<NearbyServiceAdvertiser> create(PeerRef myPeerID,
                                                           DiscoveryInfo discoveryInfo,
                                                           std::string serviceType);
    NearbyServiceAdvertiser(Key, PeerRef myPeerID, DiscoveryInfo info, std::string serviceType);

    const PeerRef& myPeerID() const { return me_; }
    const DiscoveryInfo& discoveryInfo() const { return info_; }
    const std::string& serviceType() const { return serviceType_; }
    void setDelegate(std::weak_ptr<NearbyServiceAdvertiserDelegate> delegate);
    std::shared_ptr<NearbyServiceAdvertiserDelegate> delegate() const;

    void startAdvertisingPeer();
    void stopAdvertisingPeer();
    bool isAdvertising() const;

  private:
    friend class PeerAir;
    const PeerRef me_;
    const DiscoveryInfo info_;
    const std::string serviceType_;
    mutable std::mutex mutex_;
    std::weak_ptr<NearbyServiceAdvertiserDelegate> delegate_;
    bool advertising_ = false;
};

class NearbyServiceBrowserDelegate {
  public:
    virtual ~NearbyServiceBrowserDelegate() = default;
    virtual void browser_foundPeer_withDiscoveryInfo(NearbyServiceBrowser& browser,
                                                     const PeerRef& peer,
                                                     const DiscoveryInfo& info) = 0;
    virtual void browser_lostPeer(NearbyServiceBrowser&, const PeerRef&) {}
    virtual void browser_didNotStartBrowsingForPeers(NearbyServiceBrowser&, int /*error*/) {}
};

class NearbyServiceBrowser : public std::enable_shared_from_this<NearbyServiceBrowser> {
    struct Key {};

  public:
    static constexpr double kDefaultInvitationTimeout = 30;

    static std::shared_ptr<NearbyServiceBrowser> create(PeerRef myPeerID, std::string serviceType);
    NearbyServiceBrowser(Key, PeerRef myPeerID, std::string serviceType);

    const PeerRef& myPeerID() const { return me_; }
    const std::string& serviceType() const { return serviceType_; }
    void setDelegate(std::weak_ptr<NearbyServiceBrowserDelegate> delegate);
    std::shared_ptr<NearbyServiceBrowserDelegate> delegate() const;

    void startBrowsingForPeers();
    void stopBrowsingForPeers();
    bool isBrowsing() const;
    // Asks a found peer to join `session`; the session's delegate hears Connecting, then
    // Connected or NotConnected. `timeout` of 0 or less: 30 s.
    void invitePeer_toSession_withContext_timeout(const PeerRef& peer,
                                                  const std::shared_ptr<PeerSession>& session,
                                                  const std::string& context, double timeout);

  private:
    friend class PeerAir;
    const PeerRef me_;
    const std::string serviceType_;
    mutable std::mutex mutex_;
    std::weak_ptr<NearbyServiceBrowserDelegate> delegate_;
    bool browsing_ = false;
};

// The medium between all peers of the process.
class PeerAir {
  public:
    static constexpr double kLatency = 0.2;  // clock seconds for a discovery, a hop or a packet

    static PeerAir& shared();
    PeerAir();

    // 1 to 15 lower-case ASCII letters, digits and single hyphens, with at least one letter.
    static bool isValidServiceType(std::string_view type);

    // Data that reached each session (for tests): receiving peer name, sender name, bytes.
    struct Delivery {
        std::string to, from, data;
    };
    std::vector<Delivery> deliveries() const;

  private:
    friend class NearbyServiceAdvertiser;
    friend class NearbyServiceBrowser;
    friend class PeerSession;
    friend class NearbyPeers;
    struct Invitation;

    // The peers of the profile's phones nearby, which do not find one another.
    void addNearby(uint64_t peer);
    void removeNearby(uint64_t peer);
    bool bothNearby(const PeerID& a, const PeerID& b) const;  // under mutex_

    bool radioWorks() const;
    void advertise(const std::shared_ptr<NearbyServiceAdvertiser>& advertiser);
    void unadvertise(const NearbyServiceAdvertiser& advertiser);
    void browse(const std::shared_ptr<NearbyServiceBrowser>& browser);
    void unbrowse(const NearbyServiceBrowser& browser);
    void find(const std::shared_ptr<NearbyServiceBrowser>& browser,
              const std::shared_ptr<NearbyServiceAdvertiser>& advertiser);
    void invite(const std::shared_ptr<NearbyServiceBrowser>& browser, const PeerRef& peer,
                const std::shared_ptr<PeerSession>& session, const std::string& context,
                double timeout);
    void connect(const std::shared_ptr<PeerSession>& inviter,
                 const std::shared_ptr<PeerSession>& invitee);
    void send(const std::shared_ptr<PeerSession>& from, const std::shared_ptr<PeerSession>& to,
              const std::string& data);
    void tell(std::function<void()> block) const { queue_.async(std::move(block)); }

    const std::shared_ptr<os::Queue> serial_;
    const DelegateQueue queue_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<NearbyServiceAdvertiser>> advertisers_;
    std::vector<std::weak_ptr<NearbyServiceBrowser>> browsers_;
    // Which peers each browser has found: browser, peer identifier.
    std::set<std::pair<const NearbyServiceBrowser*, uint64_t>> found_;
    std::set<uint64_t> nearby_;
    std::vector<Delivery> deliveries_;
};

// The profile's phones nearby: each comes into range after its delay (from the profile's loading,
// or from the first use of the peer service) and runs the peer service as the app does
// (advertises, browses, accepts invitations, invites what it finds, answers).
class NearbyPeers : public hw::DeviceService {
  public:
    static NearbyPeers& current();
    explicit NearbyPeers(hw::Device& device);
    ~NearbyPeers() override;
    void load(const hw::Profile& profile) override;

    // Brings a phone into range now.
    void arrive(const hw::Profile::NearbyPeer& peer);
    // Takes every phone out of range.
    void leaveAll();
    std::vector<std::string> inRange() const;

  private:
    class Phone;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Phone>> phones_;
    hw::Timeline timeline_;
};

}  // namespace radios
