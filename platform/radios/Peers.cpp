/*
 * Carries peer discovery, invitations, sessions and data between objects in one process. PeerAir
 * is the shared medium: each hop waits kLatency on the main run loop, then a block given to tell()
 * calls the delegate. find() matches browsers with advertisers of the same service type, invite()
 * brings the inviter's session to Connecting, and connect() checks both certificates and links the
 * two PeerSessions, after which send() can deliver. NearbyPeers adds the profile's phones, which
 * go through the same calls as the app. No mutex here is held while another is taken.
 */
#include "radios/Peers.h"

#include <atomic>

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"

namespace radios {

namespace {

// Numbers peers from 1 across the process, atomically because they may be made on different
// threads. Two peers with the same display name still differ by it, and links_, nearby_ and found_
// are keyed by it.
std::atomic<uint64_t> nextPeerIdentifier{1};

}  // namespace

// ---- PeerID ----

std::shared_ptr<PeerID> PeerID::create(std::string displayName) {
    return std::make_shared<PeerID>(Key{}, std::move(displayName), nextPeerIdentifier++);
}

PeerID::PeerID(Key, std::string displayName, uint64_t identifier)
    : displayName_(std::move(displayName)), identifier_(identifier) {}

// ---- PeerSession ----

std::shared_ptr<PeerSession> PeerSession::create(PeerRef myPeerID,
                                                 std::vector<std::string> securityIdentity,
                                                 EncryptionPreference encryption) {
    return std::make_shared<PeerSession>(Key{}, std::move(myPeerID), std::move(securityIdentity),
                                         encryption);
}

PeerSession::PeerSession(Key, PeerRef myPeerID, std::vector<std::string> securityIdentity,
                         EncryptionPreference encryption)
    : me_(std::move(myPeerID)), identity_(std::move(securityIdentity)), encryption_(encryption) {}

void PeerSession::setDelegate(std::weak_ptr<PeerSessionDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

// Gives a strong pointer, or null when the delegate is gone. The lock is released on return, so
// the delegate may call back into the session without deadlock.
std::shared_ptr<PeerSessionDelegate> PeerSession::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

std::vector<PeerRef> PeerSession::connectedPeers() const {
    std::lock_guard lock(mutex_);
    std::vector<PeerRef> out;
    for (const auto& [id, link] : links_) {
        if (link.state == SessionState::Connected) out.push_back(link.peer);
    }
    return out;
}

SessionState PeerSession::stateOf(const PeerRef& peer) const {
    if (!peer) return SessionState::NotConnected;
    std::lock_guard lock(mutex_);
    auto it = links_.find(peer->identifier());
    return it == links_.end() ? SessionState::NotConnected : it->second.state;
}

// All or nothing: each peer is looked up before the first send, so one that is null, unknown or
// not connected fails the call with nothing sent. True means the data was put on the air, not that
// it arrived. The mode has no effect.
bool PeerSession::sendData_toPeers_withMode(const std::string& data,
                                            const std::vector<PeerRef>& peers, SendDataMode,
                                            std::string* error) {
    std::vector<std::shared_ptr<PeerSession>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& peer : peers) {
            auto it = peer ? links_.find(peer->identifier()) : links_.end();
            // A link gets its remote when it becomes Connected. It is weak, so two connected
            // sessions do not keep each other alive, and a remote that has gone counts as not
            // connected.
            std::shared_ptr<PeerSession> remote =
                it == links_.end() ? nullptr : it->second.remote.lock();
            if (!remote || it->second.state != SessionState::Connected) {
                if (error)
                    *error = "Peers (" + (peer ? peer->displayName() : "") + ") not connected";
                return false;
            }
            targets.push_back(std::move(remote));
        }
    }
    if (targets.empty()) {
        if (error) *error = "No peers to send to";
        return false;
    }
    for (const auto& target : targets) PeerAir::shared().send(shared_from_this(), target, data);
    return true;
}

// Drops this side's links without going through change(), so this session's own delegate hears
// nothing; only the remote sessions report the loss. A link that never got as far as Connected has
// no remote to tell.
void PeerSession::disconnect() {
    std::vector<Link> links;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, link] : links_) links.push_back(link);
        links_.clear();
    }
    // Works on copies with the mutex released. Two sessions disconnecting from each other at the
    // same time would otherwise each wait for the other's lock.
    for (const auto& link : links) {
        if (auto remote = link.remote.lock()) remote->change(me_, SessionState::NotConnected);
    }
}

bool PeerSession::change(const PeerRef& peer, SessionState state,
                         const std::shared_ptr<PeerSession>& remote) {
    {
        std::lock_guard lock(mutex_);
        // Makes a blank link for a new peer. Its null peer marks it as new, so the first state
        // counts as a change even if it equals the blank link's state; a repeat of a known state
        // returns false and tells nobody.
        Link& link = links_[peer->identifier()];
        if (link.peer && link.state == state) return false;
        link.peer = peer;
        link.state = state;
        // Calls without a remote keep the one stored before.
        if (remote) link.remote = remote;
        // The erase destroys what link refers to, so nothing after this line may use that
        // reference.
        if (state == SessionState::NotConnected) links_.erase(peer->identifier());
    }
    // Runs with the mutex released. The block keeps the session alive, and it looks the delegate
    // up when it runs, so a delegate set in the meantime is the one that hears.
    PeerAir::shared().tell([self = shared_from_this(), peer, state] {
        if (auto d = self->delegate()) d->session_peer_didChangeState(*self, peer, state);
    });
    return true;
}

// ---- NearbyServiceAdvertiser ----

std::shared_ptr<NearbyServiceAdvertiser> NearbyServiceAdvertiser::create(
    PeerRef myPeerID, DiscoveryInfo discoveryInfo, std::string serviceType) {
    return std::make_shared<NearbyServiceAdvertiser>(
        Key{}, std::move(myPeerID), std::move(discoveryInfo), std::move(serviceType));
}

NearbyServiceAdvertiser::NearbyServiceAdvertiser(Key, PeerRef myPeerID, DiscoveryInfo info,
                                                 std::string serviceType)
    : me_(std::move(myPeerID)), info_(std::move(info)), serviceType_(std::move(serviceType)) {}

void NearbyServiceAdvertiser::setDelegate(std::weak_ptr<NearbyServiceAdvertiserDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<NearbyServiceAdvertiserDelegate> NearbyServiceAdvertiser::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void NearbyServiceAdvertiser::startAdvertisingPeer() {
    // advertising_ is set inside advertise(), once the service type and the radios have passed, so
    // isAdvertising() stays false after a failed start.
    PeerAir::shared().advertise(shared_from_this());
}

void NearbyServiceAdvertiser::stopAdvertisingPeer() {
    {
        std::lock_guard lock(mutex_);
        if (!advertising_) return;
        // Cleared before the medium is told, so a find() still waiting out its delay sees it and
        // reports nothing. A second stop returns above.
        advertising_ = false;
    }
    PeerAir::shared().unadvertise(*this);
}

bool NearbyServiceAdvertiser::isAdvertising() const {
    std::lock_guard lock(mutex_);
    return advertising_;
}

// ---- NearbyServiceBrowser ----

std::shared_ptr<NearbyServiceBrowser> NearbyServiceBrowser::create(PeerRef myPeerID,
                                                                   std::string serviceType) {
    return std::make_shared<NearbyServiceBrowser>(Key{}, std::move(myPeerID),
                                                  std::move(serviceType));
}

NearbyServiceBrowser::NearbyServiceBrowser(Key, PeerRef myPeerID, std::string serviceType)
    : me_(std::move(myPeerID)), serviceType_(std::move(serviceType)) {}

void NearbyServiceBrowser::setDelegate(std::weak_ptr<NearbyServiceBrowserDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<NearbyServiceBrowserDelegate> NearbyServiceBrowser::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void NearbyServiceBrowser::startBrowsingForPeers() {
    PeerAir::shared().browse(shared_from_this());
}

void NearbyServiceBrowser::stopBrowsingForPeers() {
    {
        std::lock_guard lock(mutex_);
        if (!browsing_) return;
        // Silences finds that are still waiting; unbrowse() then forgets what this browser had
        // found.
        browsing_ = false;
    }
    PeerAir::shared().unbrowse(*this);
}

bool NearbyServiceBrowser::isBrowsing() const {
    std::lock_guard lock(mutex_);
    return browsing_;
}

void NearbyServiceBrowser::invitePeer_toSession_withContext_timeout(
    const PeerRef& peer, const std::shared_ptr<PeerSession>& session, const std::string& context,
    double timeout) {
    // A null peer or session is ignored without telling anyone; a timeout of zero or less takes
    // the default.
    if (!peer || !session) return;
    PeerAir::shared().invite(shared_from_this(), peer, session, context,
                             timeout > 0 ? timeout : kDefaultInvitationTimeout);
}

// ---- PeerAir ----

PeerAir& PeerAir::shared() {
    return os::shared<PeerAir>();
}

// serial_ has to be built before queue_, which borrows it.
PeerAir::PeerAir()
    : serial_(os::Queue::serial("peers.delegate")), queue_(DelegateQueue::borrowed(serial_)) {}

// Takes 1 to 15 lower-case letters, digits and single inner hyphens, with at least one letter:
// "my-app2" passes, while "2048", "-app", "my--app" and "MyApp" do not.
bool PeerAir::isValidServiceType(std::string_view type) {
    if (type.empty() || type.size() > 15 || type.front() == '-' || type.back() == '-') return false;
    bool letter = false;
    char last = 0;
    for (char c : type) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9';
        if (!lower && !digit && c != '-') return false;
        if (c == '-' && last == '-') return false;
        letter = letter || lower;
        last = c;
    }
    return letter;
}

std::vector<PeerAir::Delivery> PeerAir::deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

void PeerAir::addNearby(uint64_t peer) {
    std::lock_guard lock(mutex_);
    nearby_.insert(peer);
}

void PeerAir::removeNearby(uint64_t peer) {
    std::lock_guard lock(mutex_);
    nearby_.erase(peer);
}

// True for two of the profile's phones, which must not find each other. Reads nearby_ without
// locking, so the caller holds mutex_.
bool PeerAir::bothNearby(const PeerID& a, const PeerID& b) const {
    return nearby_.contains(a.identifier()) && nearby_.contains(b.identifier());
}

// One working radio is enough: with Bluetooth dead and WiFi present and working, peers are still
// reached.
bool PeerAir::radioWorks() const {
    const hw::Device& device = hw::Device::current();
    const bool bluetooth =
        device.hasComponent(hw::Component::Bluetooth) && !device.fault("bluetooth").dead;
    const bool wifi = device.hasComponent(hw::Component::WiFi) && !device.fault("wifi").dead;
    return bluetooth || wifi;
}

void PeerAir::advertise(const std::shared_ptr<NearbyServiceAdvertiser>& advertiser) {
    NearbyPeers::current();  // the phones nearby come into range from the first use on
    int error = 0;
    if (!isValidServiceType(advertiser->serviceType())) {
        error = kPeerErrorInvalidParameter;
    } else if (!radioWorks()) {
        error = kPeerErrorUnavailable;
    }
    // Returns before advertising_ is set, so a later start gets a fresh try once the cause is
    // gone.
    if (error) {
        tell([advertiser, error] {
            if (auto d = advertiser->delegate())
                d->advertiser_didNotStartAdvertisingPeer(*advertiser, error);
        });
        return;
    }
    {
        // Test and set happen under one lock, so of two starts at the same time one registers the
        // advertiser and the other returns.
        std::lock_guard lock(advertiser->mutex_);
        if (advertiser->advertising_) return;
        advertiser->advertising_ = true;
    }
    // Whichever side starts second makes the match: advertise() goes through the browsers,
    // browse() through the advertisers. If both run at once a pair may come up twice, and found_
    // lets it through once.
    std::vector<std::shared_ptr<NearbyServiceBrowser>> browsers;
    {
        std::lock_guard lock(mutex_);
        // The medium holds advertisers weakly and so keeps none alive; entries of those that have
        // gone are swept out here.
        std::erase_if(advertisers_, [](const auto& weak) { return weak.expired(); });
        advertisers_.push_back(advertiser);
        for (const auto& weak : browsers_) {
            auto b = weak.lock();
            // Leaves out pairs of nearby phones only; service type and a peer meeting itself are
            // checked in find().
            if (b && !bothNearby(*b->myPeerID(), *advertiser->myPeerID()))
                browsers.push_back(std::move(b));
        }
    }
    for (const auto& browser : browsers) find(browser, advertiser);
}

void PeerAir::unadvertise(const NearbyServiceAdvertiser& advertiser) {
    const PeerRef peer = advertiser.myPeerID();
    std::vector<std::shared_ptr<NearbyServiceBrowser>> losers;
    {
        std::lock_guard lock(mutex_);
        // This advertiser has to be out of the list before the loop below, or the loop would count
        // it as one that is still there.
        std::erase_if(advertisers_, [&](const auto& weak) {
            auto a = weak.lock();
            return !a || a.get() == &advertiser;
        });
        // A peer is lost only when none of its advertisers of that type is left.
        bool stillThere = false;
        for (const auto& weak : advertisers_) {
            auto a = weak.lock();
            stillThere = stillThere || (a && a->myPeerID() == peer &&
                                        a->serviceType() == advertiser.serviceType());
        }
        for (const auto& weak : browsers_) {
            auto b = weak.lock();
            if (!b || stillThere || b->serviceType() != advertiser.serviceType()) continue;
            // Only a browser that was told of the peer hears that it is lost. Erasing the pair
            // also lets the same peer be reported as found when it advertises again.
            if (found_.erase({b.get(), peer->identifier()})) losers.push_back(std::move(b));
        }
    }
    for (const auto& browser : losers) {
        tell([browser, peer] {
            if (auto d = browser->delegate()) d->browser_lostPeer(*browser, peer);
        });
    }
}

// The mirror of advertise(), with the same checks in the same order; here the advertisers already
// on the air are the candidates.
void PeerAir::browse(const std::shared_ptr<NearbyServiceBrowser>& browser) {
    NearbyPeers::current();
    int error = 0;
    if (!isValidServiceType(browser->serviceType())) {
        error = kPeerErrorInvalidParameter;
    } else if (!radioWorks()) {
        error = kPeerErrorUnavailable;
    }
    if (error) {
        tell([browser, error] {
            if (auto d = browser->delegate())
                d->browser_didNotStartBrowsingForPeers(*browser, error);
        });
        return;
    }
    {
        std::lock_guard lock(browser->mutex_);
        if (browser->browsing_) return;
        browser->browsing_ = true;
    }
    std::vector<std::shared_ptr<NearbyServiceAdvertiser>> advertisers;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(browsers_, [](const auto& weak) { return weak.expired(); });
        browsers_.push_back(browser);
        for (const auto& weak : advertisers_) {
            auto a = weak.lock();
            if (a && !bothNearby(*browser->myPeerID(), *a->myPeerID()))
                advertisers.push_back(std::move(a));
        }
    }
    for (const auto& advertiser : advertisers) find(browser, advertiser);
}

void PeerAir::unbrowse(const NearbyServiceBrowser& browser) {
    std::lock_guard lock(mutex_);
    std::erase_if(browsers_, [&](const auto& weak) {
        auto b = weak.lock();
        return !b || b.get() == &browser;
    });
    // Lets a later start of this browser report the same peers afresh. Stopping does not report
    // them as lost.
    std::erase_if(found_, [&](const auto& entry) { return entry.first == &browser; });
}

void PeerAir::find(const std::shared_ptr<NearbyServiceBrowser>& browser,
                   const std::shared_ptr<NearbyServiceAdvertiser>& advertiser) {
    // The same peer may advertise and browse at once, and it must not find itself.
    if (browser->serviceType() != advertiser->serviceType() ||
        browser->myPeerID()->identifier() == advertiser->myPeerID()->identifier())
        return;
    // Holds both sides weakly and checks them again after the delay, as either may have stopped or
    // gone in the meantime.
    os::RunLoop::main().postAfter(
        kLatency, [this, weakBrowser = std::weak_ptr<NearbyServiceBrowser>(browser),
                   weakAdvertiser = std::weak_ptr<NearbyServiceAdvertiser>(advertiser)] {
            auto b = weakBrowser.lock();
            auto a = weakAdvertiser.lock();
            if (!b || !a || !b->isBrowsing() || !a->isAdvertising()) return;
            const PeerRef peer = a->myPeerID();
            {
                std::lock_guard lock(mutex_);
                // insert() reports false for a pair already there, so a peer with two advertisers
                // of this type is found once.
                if (!found_.insert({b.get(), peer->identifier()}).second) return;
            }
            tell([b, peer, info = a->discoveryInfo()] {
                if (auto d = b->delegate()) d->browser_foundPeer_withDiscoveryInfo(*b, peer, info);
            });
        });
}

struct PeerAir::Invitation {
    // Settles the race between an answer and the timeout. exchange() returns the old value, so
    // claim() is true for the first caller and false for the rest.
    std::atomic<bool> answered{false};
    bool claim() { return !answered.exchange(true); }
};

void PeerAir::invite(const std::shared_ptr<NearbyServiceBrowser>& browser, const PeerRef& peer,
                     const std::shared_ptr<PeerSession>& session, const std::string& context,
                     double timeout) {
    std::shared_ptr<NearbyServiceAdvertiser> advertiser;
    {
        std::lock_guard lock(mutex_);
        // The loop runs on after a match, so when a peer has several advertisers of the type, the
        // one added last gets the invitation.
        for (const auto& weak : advertisers_) {
            auto a = weak.lock();
            if (a && a->myPeerID()->identifier() == peer->identifier() &&
                a->serviceType() == browser->serviceType())
                advertiser = std::move(a);
        }
    }
    // Reported at once, even when no advertiser was found; in that case NotConnected follows after
    // kLatency.
    session->change(peer, SessionState::Connecting);
    auto invitation = std::make_shared<Invitation>();
    // Holds the session weakly, so a timeout still pending does not keep it alive.
    auto fail = [invitation, weak = std::weak_ptr<PeerSession>(session), peer] {
        if (!invitation->claim()) return;
        if (auto s = weak.lock()) s->change(peer, SessionState::NotConnected);
    };
    if (!advertiser || !advertiser->isAdvertising()) {
        os::RunLoop::main().postAfter(kLatency, fail);
        return;
    }
    // Starts before the invitation is delivered, so the delay on the way counts against the
    // timeout. The timer is not cancelled by an answer; it fires, fails to claim and does nothing.
    os::RunLoop::main().postAfter(timeout, fail);
    const PeerRef from = session->myPeerID();
    NearbyServiceAdvertiserDelegate::InvitationHandler handler =
        [this, invitation, inviter = std::weak_ptr<PeerSession>(session), peer](
            bool accept, std::shared_ptr<PeerSession> invitee) {
            auto s = inviter.lock();
            // A handler called twice or too late has no effect. With a timeout of 30 seconds and
            // an answer after 31, fail has already claimed the invitation and the session stays
            // NotConnected even if the answer was yes.
            if (!s || !invitation->claim()) return;
            // The answer travels back over the air.
            os::RunLoop::main().postAfter(kLatency, [this, s, peer, accept, invitee] {
                // Accepting without giving a session counts as a refusal.
                if (accept && invitee) {
                    connect(s, invitee);
                } else {
                    s->change(peer, SessionState::NotConnected);
                }
            });
        };
    // The block holds the advertiser, so it is still there to be asked when the invitation
    // arrives; its delegate is looked up only then.
    os::RunLoop::main().postAfter(kLatency, [this, advertiser, from, context, handler] {
        tell([advertiser, from, context, handler] {
            auto d = advertiser->delegate();
            if (d) {
                d->advertiser_didReceiveInvitationFromPeer_withContext_invitationHandler(
                    *advertiser, from, context, handler);
            } else {
                // With no delegate to ask, the invitation is declined right away instead of
                // running into its timeout.
                handler(false, nullptr);
            }
        });
    });
}

// Takes two sessions to Connected once both certificate checks have passed. The inviter is already
// Connecting from invite(); the invitee gets there here.
void PeerAir::connect(const std::shared_ptr<PeerSession>& inviter,
                      const std::shared_ptr<PeerSession>& invitee) {
    const PeerRef a = inviter->myPeerID(), b = invitee->myPeerID();
    auto refuse = [inviter, invitee, a, b] {
        inviter->change(b, SessionState::NotConnected);
        invitee->change(a, SessionState::NotConnected);
    };
    const auto ea = inviter->encryptionPreference(), eb = invitee->encryptionPreference();
    // Required on one side and None on the other cannot agree, whichever way round; any other
    // pairing goes on to the certificates.
    if ((ea == EncryptionPreference::Required && eb == EncryptionPreference::None) ||
        (eb == EncryptionPreference::Required && ea == EncryptionPreference::None)) {
        // Gives the invitee's delegate the same two steps the inviter's sees, Connecting and then
        // NotConnected.
        invitee->change(a, SessionState::Connecting);
        refuse();
        return;
    }
    invitee->change(a, SessionState::Connecting);
    // Each side checks the other's certificate; both must accept.
    struct Check {
        std::mutex mutex;
        int answers = 0;
        bool accepted = true;
    };
    // Shared by the copies of answer that the two sides hold; the mutex is there because their
    // handlers may be called on different threads.
    auto check = std::make_shared<Check>();
    auto answer = [check, inviter, invitee, a, b, refuse](bool accept) {
        {
            std::lock_guard lock(check->mutex);
            check->accepted = check->accepted && accept;
            // The first answer only leaves its vote and the second one posts the result. After a
            // no and then a yes, accepted is false and answers is 2, so both sides are refused.
            if (++check->answers < 2) return;
        }
        os::RunLoop::main().postAfter(kLatency, [check, inviter, invitee, a, b, refuse] {
            // Read without the mutex: each side votes once, so after the second answer nothing
            // writes here any more.
            if (!check->accepted) {
                refuse();
                return;
            }
            // Each side stores the other as its remote. A delegate that sends as soon as it hears
            // Connected still gets through, because arrival is checked in a later block on the
            // main run loop, after both links are set.
            inviter->change(b, SessionState::Connected, invitee);
            invitee->change(a, SessionState::Connected, inviter);
        });
    };
    auto ask = [this, answer](const std::shared_ptr<PeerSession>& asked,
                              const std::shared_ptr<PeerSession>& other) {
        // Lets each side vote once. A delegate calling its handler twice would otherwise supply
        // both answers and connect without the other side's consent.
        auto once = std::make_shared<std::atomic<bool>>(false);
        tell([asked, other, answer, once] {
            auto handler = [answer, once](bool accept) {
                if (!once->exchange(true)) answer(accept);
            };
            if (auto d = asked->delegate()) {
                d->session_didReceiveCertificate_fromPeer_certificateHandler(
                    *asked, other->securityIdentity(), other->myPeerID(), handler);
            } else {
                // A session without a delegate accepts the certificate.
                handler(true);
            }
        });
    };
    ask(inviter, invitee);
    ask(invitee, inviter);
}

void PeerAir::send(const std::shared_ptr<PeerSession>& from, const std::shared_ptr<PeerSession>& to,
                   const std::string& data) {
    os::RunLoop::main().postAfter(kLatency, [this, from, to, data] {
        // Checked on arrival, so data under way when the receiver's link drops is discarded and
        // not recorded, although the sender was already told true.
        if (to->stateOf(from->myPeerID()) != SessionState::Connected) return;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the receiver is told, and also when it has no delegate.
            deliveries_.push_back(
                {to->myPeerID()->displayName(), from->myPeerID()->displayName(), data});
        }
        tell([from, to, data] {
            if (auto d = to->delegate())
                d->session_didReceiveData_fromPeer(*to, data, from->myPeerID());
        });
    });
}

// ---- NearbyPeers ----

class NearbyPeers::Phone : public PeerSessionDelegate,
                           public NearbyServiceAdvertiserDelegate,
                           public NearbyServiceBrowserDelegate,
                           public std::enable_shared_from_this<Phone> {
  public:
    // One of the profile's phones, a peer that plays its part by itself: it is the delegate of its
    // own session, advertiser and browser, and spec_ decides how it answers.
    explicit Phone(hw::Profile::NearbyPeer spec)
        : spec_(std::move(spec)),
          me_(PeerID::create(spec_.displayName)),
          session_(PeerSession::create(me_, {}, EncryptionPreference::None)) {}

    // Separate from the constructor because weak_from_this() is empty until a shared_ptr owns the
    // phone. The delegates are weak, so the phone answers only while something, in the long run
    // phones_, holds it.
    void start() {
        session_->setDelegate(weak_from_this());
        if (spec_.advertises) {
            advertiser_ =
                NearbyServiceAdvertiser::create(me_, spec_.discoveryInfo, spec_.serviceType);
            advertiser_->setDelegate(weak_from_this());
            advertiser_->startAdvertisingPeer();
        }
        if (spec_.browses) {
            browser_ = NearbyServiceBrowser::create(me_, spec_.serviceType);
            browser_->setDelegate(weak_from_this());
            browser_->startBrowsingForPeers();
        }
    }
    // Leaves the air first, so browsers that found the phone hear it is lost, and then
    // disconnects, so the sessions linked to it hear NotConnected.
    void stop() {
        if (advertiser_) advertiser_->stopAdvertisingPeer();
        if (browser_) browser_->stopBrowsingForPeers();
        session_->disconnect();
    }
    const std::string& name() const { return spec_.displayName; }
    const PeerRef& peer() const { return me_; }

    void session_peer_didChangeState(PeerSession& session, const PeerRef& peer,
                                     SessionState state) override {
        // change() reports a state only when it is new, so the reply goes out once per connection.
        if (state == SessionState::Connected && spec_.reply)
            session.sendData_toPeers_withMode(*spec_.reply, {peer}, SendDataMode::Reliable);
    }
    void advertiser_didReceiveInvitationFromPeer_withContext_invitationHandler(
        NearbyServiceAdvertiser&, const PeerRef&, const std::string&,
        InvitationHandler handler) override {
        handler(spec_.acceptsInvitations, spec_.acceptsInvitations ? session_ : nullptr);
    }
    void browser_foundPeer_withDiscoveryInfo(NearbyServiceBrowser& browser, const PeerRef& peer,
                                             const DiscoveryInfo&) override {
        // Invites whatever peer it finds, which is never another nearby phone, since browse() and
        // advertise() leave those out. The 0 asks for the default timeout.
        if (spec_.invites) browser.invitePeer_toSession_withContext_timeout(peer, session_, {}, 0);
    }

  private:
    // The order of these three matters: me_ is built from spec_, and session_ from me_.
    const hw::Profile::NearbyPeer spec_;
    const PeerRef me_;
    const std::shared_ptr<PeerSession> session_;
    std::shared_ptr<NearbyServiceAdvertiser> advertiser_;
    std::shared_ptr<NearbyServiceBrowser> browser_;
};

NearbyPeers& NearbyPeers::current() {
    return hw::Device::current().service<NearbyPeers>();
}

NearbyPeers::NearbyPeers(hw::Device&) {}

NearbyPeers::~NearbyPeers() {
    timeline_.cancel();
    // The medium may already be gone with its environment: only forget the phones.
}

void NearbyPeers::load(const hw::Profile& profile) {
    // Cancelled before the phones leave, so that arrivals planned by the last profile do not
    // follow leaveAll().
    timeline_.cancel();
    leaveAll();
    for (const auto& peer : profile.peers) {
        // Copies the peer into the block, since the profile need not outlive this call.
        timeline_.add(peer.after, [this, peer] { arrive(peer); });
    }
}

void NearbyPeers::arrive(const hw::Profile::NearbyPeer& peer) {
    auto phone = std::make_shared<Phone>(peer);
    // Has to come before start(), because advertising and browsing test nearby_ to keep the phones
    // from finding one another.
    PeerAir::shared().addNearby(phone->peer()->identifier());
    phone->start();
    std::lock_guard lock(mutex_);
    phones_.push_back(std::move(phone));
}

void NearbyPeers::leaveAll() {
    std::vector<std::shared_ptr<Phone>> phones;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that stop(), which calls into the medium and other sessions, runs without
        // this mutex. From here on inRange() no longer lists these phones.
        phones.swap(phones_);
    }
    for (const auto& phone : phones) {
        phone->stop();
        // Done after stop(), so the phone counts as nearby for as long as it is on the air.
        PeerAir::shared().removeNearby(phone->peer()->identifier());
    }
}

std::vector<std::string> NearbyPeers::inRange() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& phone : phones_) names.push_back(phone->name());
    return names;
}

}  // namespace radios
