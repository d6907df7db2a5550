/*
 * Runs NDEF reading sessions on the device's reader: a session begins once, becomes the reader's
 * single active_ one, and hears of tags and of its end through blocks on its delegate queue. The
 * reader holds that session until it ends. Every end goes through NdefReaderSession::end, which
 * calls NfcReader::ended to free the slot. Timers carry the generation_ they were added in and do
 * nothing once it has moved on. Session and reader each have a mutex, and neither calls the other
 * while holding its own.
 */
#include "radios/Nfc.h"

#include <variant>

namespace radios {

// ---- NdefReaderSession ----

bool NdefReaderSession::readingAvailable() {
    return NfcReader::current().readingAvailable();
}

std::shared_ptr<NdefReaderSession> NdefReaderSession::create(
    std::weak_ptr<NdefReaderSessionDelegate> delegate, std::shared_ptr<os::Queue> queue,
    bool invalidateAfterFirstRead) {
    // The session keeps the app's queue alive but only borrows the reader's, so blocks for the
    // latter are dropped once that queue is gone.
    DelegateQueue where = queue ? DelegateQueue(std::move(queue))
                                : DelegateQueue::borrowed(NfcReader::current().sessionQueue_);
    return std::make_shared<NdefReaderSession>(Key{}, std::move(delegate), std::move(where),
                                               invalidateAfterFirstRead);
}

NdefReaderSession::NdefReaderSession(Key, std::weak_ptr<NdefReaderSessionDelegate> delegate,
                                     DelegateQueue queue, bool invalidateAfterFirstRead)
    : delegate_(std::move(delegate)),
      queue_(std::move(queue)),
      invalidateAfterFirstRead_(invalidateAfterFirstRead) {}

void NdefReaderSession::setAlertMessage(std::string message) {
    std::lock_guard lock(mutex_);
    alertMessage_ = std::move(message);
}

std::string NdefReaderSession::alertMessage() const {
    std::lock_guard lock(mutex_);
    return alertMessage_;
}

void NdefReaderSession::begin() {
    {
        std::lock_guard lock(mutex_);
        if (begun_ || ended_) return;
        // Set before the reader is asked and not cleared again, so a session refused as busy or
        // unsupported cannot begin a second time.
        begun_ = true;
    }
    // Called without the lock, because the reader may refuse at once through end(), which takes
    // mutex_ again.
    NfcReader::current().begin(shared_from_this());
}

void NdefReaderSession::invalidate() {
    end({kNfcErrorUserCanceled, "Session invalidated by the app"});
}

bool NdefReaderSession::isReady() const {
    std::lock_guard lock(mutex_);
    return begun_ && !ended_;
}

bool NdefReaderSession::end(const NfcError& error) {
    {
        std::lock_guard lock(mutex_);
        // Timeout, Cancel, a first read and the app can all try to end the session; the first one
        // in wins, and the delegate hears that error alone.
        if (ended_) return false;
        ended_ = true;
        if (!begun_) return true;  // never shown: nothing to report
    }
    // Frees the slot before the delegate is told, so its callback can begin a new session without
    // finding this one in the way.
    NfcReader::current().ended(this);
    // The block holds the session, so the reference given to the delegate stays valid, while the
    // delegate itself is held weakly and may be gone by then.
    queue_.async([weak = delegate_, self = shared_from_this(), error] {
        if (auto delegate = weak.lock())
            delegate->readerSession_didInvalidateWithError(*self, error);
    });
    return true;
}

void NdefReaderSession::detected(const NdefMessage& message) {
    queue_.async([weak = delegate_, self = shared_from_this(), message] {
        if (auto delegate = weak.lock()) delegate->readerSession_didDetectNDEFs(*self, {message});
    });
}

void NdefReaderSession::becameActive() {
    queue_.async([weak = delegate_, self = shared_from_this()] {
        if (auto delegate = weak.lock()) delegate->readerSessionDidBecomeActive(*self);
    });
}

// ---- NfcReader ----

NfcReader& NfcReader::current() {
    return hw::Device::current().service<NfcReader>();
}

NfcReader::NfcReader(hw::Device& device)
    : device_(device), sessionQueue_(os::Queue::serial("nfc.reader-session")) {}

NfcReader::~NfcReader() {
    timeline_.cancel();
}

void NfcReader::load(const hw::Profile& profile) {
    timeline_.cancel();
    std::shared_ptr<NdefReaderSession> active;
    {
        std::lock_guard lock(mutex_);
        tags_ = profile.nfc.tags;
        personAnswers_ = false;
        // Taken out under the lock but ended after it, since end() comes back through ended(),
        // which locks mutex_. By then active_ is null, so ended() changes nothing.
        active = std::move(active_);
        ++generation_;
        begun_ = 0;
        unreadable_ = 0;
    }
    // Another device in hand: a session of the last one does not carry over.
    if (active) active->end({kNfcErrorUserCanceled, "Session invalidated by the system"});
}

bool NfcReader::readingAvailable() const {
    return device_.hasComponent(hw::Component::NFC);
}

bool NfcReader::deaf() const {
    return !readingAvailable() || device_.fault("nfc").dead;
}

void NfcReader::setTags(std::vector<hw::Profile::NfcTag> tags) {
    std::lock_guard lock(mutex_);
    tags_ = std::move(tags);
}

std::vector<hw::Profile::NfcTag> NfcReader::tags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

void NfcReader::setPersonAnswers(bool person) {
    std::lock_guard lock(mutex_);
    personAnswers_ = person;
}

void NfcReader::begin(const std::shared_ptr<NdefReaderSession>& session) {
    if (!readingAvailable()) {
        session->end({kNfcErrorUnsupportedFeature, "Feature not supported"});
        return;
    }
    std::vector<hw::Profile::NfcTag> tags;
    uint64_t generation = 0;
    bool busy;
    {
        std::lock_guard lock(mutex_);
        busy = active_ != nullptr;  // one sheet at a time
        if (!busy) {
            active_ = session;
            // The timers below keep this number to know their own session. Counting from 0, a
            // first session gets 1, its end makes it 2 and the next session gets 3, so the first
            // one's timeout compares 1 with 3 and does nothing.
            generation = ++generation_;
            ++begun_;
            if (!personAnswers_) tags = tags_;
        }
    }
    if (busy) {
        // The refused session is not active_, so ended() leaves the running one and its sheet
        // alone.
        session->end({kNfcErrorSystemIsBusy, "System resource unavailable"});
        return;
    }
    // Queued before the timers are added, so the delegate hears of this ahead of the tags they
    // hold.
    session->becameActive();
    timeline_.add(kSessionTimeout, [this, generation] {
        std::shared_ptr<NdefReaderSession> timedOut;
        {
            std::lock_guard lock(mutex_);
            if (generation_ == generation) timedOut = active_;
        }
        if (timedOut) timedOut->end({kNfcErrorSessionTimeout, "Session timeout"});
    });
    for (const auto& tag : tags) {
        timeline_.add(tag.after, [this, generation, bytes = tag.message] {
            {
                std::lock_guard lock(mutex_);
                if (generation_ != generation) return;
            }
            holdTag(bytes);
        });
    }
}

void NfcReader::ended(const NdefReaderSession* session) {
    std::lock_guard lock(mutex_);
    if (active_.get() != session) return;
    active_.reset();
    ++generation_;
}

void NfcReader::holdTag(const std::string& bytes) {
    std::shared_ptr<NdefReaderSession> session;
    {
        std::lock_guard lock(mutex_);
        session = active_;
    }
    // A tag held with no session up, or to a deaf reader, is ignored and not counted as
    // unreadable.
    if (!session || deaf()) return;
    auto read = parseNdefMessage(bytes);
    if (const auto* message = std::get_if<NdefMessage>(&read)) {
        // Queued ahead of the error from end(), so on a serial queue the delegate gets the message
        // before it hears that the session is over.
        session->detected(*message);
        if (session->invalidatesAfterFirstRead())
            session->end({kNfcErrorFirstNDEFTagRead, "First NDEF tag read"});
    } else {
        // The sheet says the tag is not supported and keeps reading.
        std::lock_guard lock(mutex_);
        ++unreadable_;
    }
}

bool NfcReader::isSheetShown() const {
    std::lock_guard lock(mutex_);
    return active_ != nullptr;
}

std::string NfcReader::sheetMessage() const {
    std::shared_ptr<NdefReaderSession> session;
    {
        std::lock_guard lock(mutex_);
        session = active_;
    }
    // The session is copied out first because alertMessage() takes the session's own mutex.
    return session ? session->alertMessage() : std::string();
}

void NfcReader::cancelSheet() {
    std::shared_ptr<NdefReaderSession> session;
    {
        std::lock_guard lock(mutex_);
        session = active_;
    }
    if (session) session->end({kNfcErrorUserCanceled, "Session invalidated by user"});
}

int NfcReader::sessionsBegun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

int NfcReader::unreadableTags() const {
    std::lock_guard lock(mutex_);
    return unreadable_;
}

}  // namespace radios
