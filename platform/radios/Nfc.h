#pragma once
// NFC tag reading: the device's reader with the system's reading sheet (NfcReader), and the NDEF
// reader sessions the app begins. While a session is up the sheet shows its message; a tag the user
// holds to the phone is read, its message checked, and handed to the session's delegate. The
// profile's `nfc.tags` are held to the phone a while after each session begins; tests can hold
// any bytes. Once a person holds the device, those tags are what they have at hand, and they hold
// one (or cancel the sheet) when they choose. The "nfc" fault (dead) leaves the reader deaf: the
// sheet stays until it times out.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hw/Device.h"
#include "hw/Timeline.h"
#include "radios/DelegateQueue.h"
#include "radios/Ndef.h"

namespace radios {

// Codes of the error a session ends with.
inline constexpr int kNfcErrorUnsupportedFeature = 1;
inline constexpr int kNfcErrorUserCanceled = 200;  // also when the app invalidates the session
inline constexpr int kNfcErrorSessionTimeout = 201;
inline constexpr int kNfcErrorSystemIsBusy = 203;
inline constexpr int kNfcErrorFirstNDEFTagRead = 204;

struct NfcError {
    int code = 0;
    std::string description;
};

class NdefReaderSession;

class NdefReaderSessionDelegate {
  public:
    virtual ~NdefReaderSessionDelegate() = default;
    virtual void readerSession_didInvalidateWithError(NdefReaderSession& session,
                                                      const NfcError& error) = 0;
    virtual void readerSession_didDetectNDEFs(NdefReaderSession& session,
                                              const std::vector<NdefMessage>& messages) = 0;
    virtual void readerSessionDidBecomeActive(NdefReaderSession&) {}
};

class NdefReaderSession : public std::enable_shared_from_this<NdefReaderSession> {
  public:
    // Whether the device can read tags at all.
    static bool readingAvailable();

    // `queue` null: the delegate hears on a serial queue of the reader's.
    static std::shared_ptr<NdefReaderSession> create(
        std::weak_ptr<NdefReaderSessionDelegate> delegate, std::shared_ptr<os::Queue> queue,
        bool invalidateAfterFirstRead);

    void setAlertMessage(std::string message);
    std::string alertMessage() const;
    bool invalidatesAfterFirstRead() const { return invalidateAfterFirstRead_; }

    // Shows the sheet and starts reading. A session begins once.
    void begin();
    // Ends the session; the delegate hears kNfcErrorUserCanceled unless it has ended already.
    void invalidate();
    bool isReady() const;

  private:
    struct Key {};

  public:
    // Made by create().
    NdefReaderSession(Key, std::weak_ptr<NdefReaderSessionDelegate> delegate, DelegateQueue queue,
                      bool invalidateAfterFirstRead);

  private:
    friend class NfcReader;
    // Ends the session with `error` (once); false when it had ended.
    bool end(const NfcError& error);
    void detected(const NdefMessage& message);
    void becameActive();

    const std::weak_ptr<NdefReaderSessionDelegate> delegate_;
    const DelegateQueue queue_;
    const bool invalidateAfterFirstRead_;
    mutable std::mutex mutex_;
    std::string alertMessage_;
    bool begun_ = false, ended_ = false;
};

// The device's side.
class NfcReader : public hw::DeviceService {
  public:
    static constexpr double kSessionTimeout = 60;  // seconds a sheet waits for a tag

    static NfcReader& current();

    explicit NfcReader(hw::Device& device);
    ~NfcReader() override;
    void load(const hw::Profile& profile) override;

    bool readingAvailable() const;

    // The tags held to the phone after each session begins (replacing the profile's).
    void setTags(std::vector<hw::Profile::NfcTag> tags);
    std::vector<hw::Profile::NfcTag> tags() const;
    // A person holds the device: the tags are theirs to hold to it, no longer held by themselves.
    void setPersonAnswers(bool person);
    // The user holds a tag with these bytes to the phone now.
    void holdTag(const std::string& bytes);

    // The system's reading sheet.
    bool isSheetShown() const;
    std::string sheetMessage() const;
    // The user taps the sheet's Cancel.
    void cancelSheet();

    int sessionsBegun() const;
    // Tags held while a session was up whose bytes were no NDEF message.
    int unreadableTags() const;

  private:
    friend class NdefReaderSession;
    void begin(const std::shared_ptr<NdefReaderSession>& session);
    void ended(const NdefReaderSession* session);
    bool deaf() const;

    hw::Device& device_;
    // Where sessions made without a queue of their own tell their delegates.
    const std::shared_ptr<os::Queue> sessionQueue_;
    mutable std::mutex mutex_;
    std::vector<hw::Profile::NfcTag> tags_;
    bool personAnswers_ = false;
    std::shared_ptr<NdefReaderSession> active_;
    uint64_t generation_ = 0;  // a new session makes the last one's timers stale
    int begun_ = 0;
    int unreadable_ = 0;
    hw::Timeline timeline_;
};

}  // namespace radios
