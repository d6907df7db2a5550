#pragma once
// The NFC tests: after the preparation alert the screen begins an NDEF reading session and asks
// the user to hold a tag to the phone. The basic screen passes on the first read that yields a
// record; the professional screen shows the byte count and the payload texts and lets the user
// finish with the complete button. Each test reports one outcome: reports of the session that
// come after the test ended are ignored. A device without a reader has nothing to test.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/TestProViewController.h"
#include "framework/TestViewController.h"
#include "radios/Nfc.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// What both screens share, on either base.
template <typename Base>
class NFCTestScreen : public Base, public radios::NdefReaderSessionDelegate {
  public:
    ~NFCTestScreen() override;

    void viewWillAppear(bool animated) override;
    // The preparation alert (or the reason there is nothing to test) once the screen is on view.
    void viewDidAppear(bool animated) override;
    void setupView();
    virtual void initString() = 0;
    void setupObjects();
    void startHandAnimationWithShift(double shift);
    void beginSession();
    void readerSession_didInvalidateWithError(radios::NdefReaderSession& session,
                                              const radios::NfcError& error) override;
    void stopTest() override;
    void closePressed() override;

    // ---- for tests ----
    bool isValid() const { return isValid_.load(); }
    bool alreadyDetectNDEFs() const { return alreadyDetectNDEFs_.load(); }
    const std::shared_ptr<radios::NdefReaderSession>& session() const { return session_; }
    void setSession(std::shared_ptr<radios::NdefReaderSession> session) {
        session_ = std::move(session);
    }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }

  protected:
    // The professional layout differs in place and size.
    virtual bool professional() const = 0;
    std::shared_ptr<NFCTestScreen> selfPointer() {
        return std::static_pointer_cast<NFCTestScreen>(this->shared_from_this());
    }

    typename Base::TestStrings strDict_;
    std::atomic<bool> isValid_{false};
    std::atomic<bool> alreadyDetectNDEFs_{false};
    bool setUp_ = false;
    bool asked_ = false;
    std::shared_ptr<radios::NdefReaderSession> session_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<ui::ImageView> homeButtonView_;
    std::shared_ptr<ui::ImageView> handImageView_;
};

class NFCTestViewController : public NFCTestScreen<TestViewController> {
  public:
    void initString() override;
    void readerSession_didDetectNDEFs(radios::NdefReaderSession& session,
                                      const std::vector<radios::NdefMessage>& messages) override;
    void stopTest() override;

  protected:
    bool professional() const override { return false; }
};

class NFCProTestViewController : public NFCTestScreen<TestProViewController> {
  public:
    void initString() override;
    void readerSession_didDetectNDEFs(radios::NdefReaderSession& session,
                                      const std::vector<radios::NdefMessage>& messages) override;
    void checkResult();

    const std::vector<std::string>& nfcMessages() const { return nfcMessages_; }
    int64_t nfcContentBytes() const { return nfcContentBytes_; }

  protected:
    bool professional() const override { return true; }

  private:
    // Filled on the session's queue before the hop to main that reads them.
    std::vector<std::string> nfcMessages_;
    int64_t nfcContentBytes_ = 0;
};
