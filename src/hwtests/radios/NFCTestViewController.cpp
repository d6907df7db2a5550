/*
 * Runs an NFC tag reading test in a basic and a professional form over one shared template. The
 * first appearance builds the layout, the preparation alert leads to a reading session, and the
 * session's reports are turned into an outcome on the main queue. A read sets alreadyDetectNDEFs_
 * and a stop clears isValid_; the callbacks consult both flags, so the end of a session after
 * either one is not taken for a failure. The basic screen passes directly after a read, while the
 * professional one lays out what it read and offers a complete button.
 */
#include "hwtests/radios/NFCTestViewController.h"

#include <algorithm>
#include <cstdlib>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hwtests/radios/NfcReport.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace {

constexpr double kSizeValueGap = 8;  // points between the size's title and its value

}  // namespace

template <typename Base>
NFCTestScreen<Base>::~NFCTestScreen() {
    // session_ is null until beginSession() has run, which it never does on a device without a
    // reader.
    if (session_) session_->invalidate();
}

template <typename Base>
void NFCTestScreen<Base>::viewWillAppear(bool animated) {
    Base::viewWillAppear(animated);
    // A screen can appear more than once, for instance after another one covered it. The flag
    // keeps the views from being built twice.
    if (setUp_) return;
    setUp_ = true;
    setupView();
}

template <typename Base>
void NFCTestScreen<Base>::setupView() {
    this->setupWithFrame(this->view()->frame());
    initString();
    // Without a reader isValid_ stays false and no label or picture is created, so later code has
    // to check these pointers for null. viewDidAppear() tells the user the reason.
    if (!radios::NdefReaderSession::readingAvailable()) return;
    isValid_ = true;
    setupObjects();
}

template <typename Base>
void NFCTestScreen<Base>::viewDidAppear(bool animated) {
    Base::viewDidAppear(animated);
    // The alert is asked once per screen, and only after viewWillAppear() has done the setup that
    // its answer relies on.
    if (asked_ || !setUp_ || this->hasEnded()) return;
    asked_ = true;
    if (!radios::NdefReaderSession::readingAvailable()) {
        this->testUnavailableWithReason(CustomUtil::langStr("LOCALIZE_NFCTEST_NO_READER"));
        return;
    }
    // The alert and the delayed call hold the screen weakly, so neither keeps a closed screen
    // alive.
    std::weak_ptr<NFCTestScreen> weak = selfPointer();
    this->checkPreparationWithTitle_message_confirmationBlock(
        CustomUtil::langStr("LOCALIZE_NFC_PREPARATION_CHECK_TITLE"),
        CustomUtil::langStr("LOCALIZE_NFC_PREPARATION_CHECK_MESSAGE"), [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->setupActionTest();
            os::Queue::main().after(1.5, [weak] {
                auto screen = weak.lock();
                // Closed meanwhile: no reading begins.
                if (screen && screen->isValid_) screen->beginSession();
            });
        });
}

template <typename Base>
void NFCTestScreen<Base>::setupObjects() {
    const double W = this->viewWidth_, H = this->viewHeight_;
    const bool pro = professional();
    infoLabel_ = std::make_shared<ui::Label>();
    infoLabel_->setFont(gfx::Font::systemFont(pro ? 14 : CustomSetting::scaledSizeOf(20)));
    infoLabel_->setText(CustomUtil::langStr("LOCALIZE_NFCTEST_REASON"));
    // The label gets its frame before the tag is placed, because the basic layout hangs the tag 40
    // points below the label's lower edge.
    infoLabel_->setFrame(pro ? gfx::Rect(30, 0.6 * H, W - 60, 0) : gfx::Rect(25, 120, W - 50, 0));
    CustomSetting::setLabel_withLines_alignment(*infoLabel_, 0, gfx::TextAlignment::Center);
    this->view()->addSubview(infoLabel_);

    // On the professional screen the tag keeps a 70 to 240 ratio to the hand picture below. A
    // width of 240 gives a tag of 56 and a hand of 192; from a width of 300 up both stay at 70 and
    // 240.
    const double tag = pro ? std::min(0.8 * W / 240 * 70, 70.0) : 70;
    const double tagTop = pro ? 0.1 * H : infoLabel_->frame().maxY() + 40;
    homeButtonView_ = std::make_shared<ui::ImageView>();
    homeButtonView_->setImage(gfx::Image::named("checkup_nfc_tag.png"));
    homeButtonView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    homeButtonView_->setFrame({W / 2 - tag / 2, tagTop, tag, tag});
    this->view()->addSubview(homeButtonView_);

    // The basic hand is at least 300 points wide: a screen 375 wide gives 300, one 800 wide gives
    // 400.
    const double hand = pro ? std::min(0.8 * W, 240.0) : std::max(W / 2, 300.0);
    handImageView_ = std::make_shared<ui::ImageView>();
    handImageView_->setImage(gfx::Image::named("checkup_nfc_phone.png")
                                 .withRenderingMode(gfx::RenderingMode::AlwaysTemplate));
    handImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    handImageView_->setTintColor(CustomSetting::customColor(pro ? 24 : 14));
    handImageView_->setAlpha(pro ? 1.0 : 0.8);
    handImageView_->setFrame({0, 0, hand, hand});
    handImageView_->setUserInteractionEnabled(false);
    // The anchor lies 37.4% across and 12.2% down the picture, so the positions set here and in
    // the animation place that spot, not the picture's middle.
    handImageView_->layer().setAnchorPoint({0.374, 0.122});
    const gfx::Point centre = homeButtonView_->frame().center();
    handImageView_->layer().setPosition({centre.x - 60, centre.y + (pro ? 30 : 60)});
    this->view()->addSubview(handImageView_);
    // The shift equals the vertical offset just used for the hand, so each cycle of the animation
    // ends where the hand started.
    startHandAnimationWithShift(pro ? 30 : 60);
}

// Runs one cycle, up to the height of the tag's centre and back down by the shift, then calls
// itself from the second completion. The loop ends when the screen is gone, when isValid_ is
// cleared or when an animation reports that it did not finish.
template <typename Base>
void NFCTestScreen<Base>::startHandAnimationWithShift(double shift) {
    if (!handImageView_ || !homeButtonView_ || !isValid_) return;
    std::weak_ptr<NFCTestScreen> weak = selfPointer();
    const gfx::Point centre = homeButtonView_->frame().center();
    ui::View::animate(
        1.0,
        [weak, centre] {
            if (auto self = weak.lock(); self && self->handImageView_)
                self->handImageView_->layer().setPosition({centre.x - 60, centre.y});
        },
        [weak, shift, centre](bool finished) {
            if (!finished) return;
            ui::View::animate(
                1.0, 0.5, 0,
                [weak, shift, centre] {
                    if (auto self = weak.lock(); self && self->handImageView_)
                        self->handImageView_->layer().setPosition(
                            {centre.x - 60, centre.y + shift});
                },
                [weak, shift](bool done) {
                    if (auto self = weak.lock(); self && done)
                        self->startHandAnimationWithShift(shift);
                });
        });
}

template <typename Base>
void NFCTestScreen<Base>::beginSession() {
    // The countdown loses a second at once, as the sheet takes the screen.
    this->countdown();
    // The session is stored before it begins, so that stopTest() can invalidate it from the first
    // moment on.
    session_ = radios::NdefReaderSession::create(
        std::static_pointer_cast<radios::NdefReaderSessionDelegate>(selfPointer()), nullptr, true);
    session_->setAlertMessage(CustomUtil::langStr("LOCALIZE_NFCTEST_HINT"));
    session_->begin();
}

// The flags are checked on arrival and again on the main queue, since a read or a stop can come in
// between the two.
template <typename Base>
void NFCTestScreen<Base>::readerSession_didInvalidateWithError(radios::NdefReaderSession&,
                                                               const radios::NfcError& error) {
    // After a read, or once the test has stopped, the session's end is no outcome.
    if (alreadyDetectNDEFs_ || !isValid_) return;
    std::weak_ptr<NFCTestScreen> weak = selfPointer();
    // The error arrives by reference, so the block takes its own copy instead of relying on the
    // caller's object still being there when it runs.
    const radios::NfcError copy = error;
    os::Queue::main().async([weak, copy] {
        auto self = weak.lock();
        if (!self || !self->isValid_ || self->alreadyDetectNDEFs_) return;
        // A cancel by the user fails the test like any other error, but puts no error text on the
        // monitor.
        if (copy.code != radios::kNfcErrorUserCanceled)
            CustomSetting::showInfoOnMonitorWithType_format(
                5, "NFC error: %@", os::format("%d %@", copy.code, copy.description));
        self->testFailed();
    });
}

template <typename Base>
void NFCTestScreen<Base>::stopTest() {
    Base::stopTest();
    // The flag is cleared before the session is invalidated. In the other order, the report caused
    // by the invalidation could still find the test running and count as a failure.
    isValid_ = false;
    if (session_) session_->invalidate();
}

template <typename Base>
void NFCTestScreen<Base>::closePressed() {
    // Stopping comes first, so the session is already ended and its reports ignored when the base
    // class handles the closing.
    stopTest();
    Base::closePressed();
}

// The template's members are defined in this source file, so other files can only link against the
// bases instantiated here. A screen on a third base needs its own line.
template class NFCTestScreen<TestViewController>;
template class NFCTestScreen<TestProViewController>;

// ---- basic ----------------------------------------------------------------------------------

void NFCTestViewController::initString() {
    strDict_[kTestStringTitle] = CustomUtil::langStr("LOCALIZE_NFCTEST_TITLE");
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_NFCTEST_FAILED");
    setupString(strDict_);
}

void NFCTestViewController::readerSession_didDetectNDEFs(
    radios::NdefReaderSession&, const std::vector<radios::NdefMessage>& messages) {
    // Set at once on the calling thread, not in the block below, so that a session ending right
    // after the read already sees it.
    alreadyDetectNDEFs_ = true;
    std::string report;
    for (const auto& message : messages)
        for (const auto& record : message.records) report += nfcscreens::basicRecordLine(record);
    if (report.empty()) return;
    std::weak_ptr<NFCTestViewController> weak =
        std::static_pointer_cast<NFCTestViewController>(shared_from_this());
    os::Queue::main().async([weak, report] {
        auto self = weak.lock();
        // The test may have been stopped while the block waited in the queue; its late result is
        // then dropped.
        if (!self || !self->isValid_) return;
        self->testPassed();
        CustomSetting::showInfoOnMonitorWithType_format(0, "NDEF detected:\n%@", report);
    });
}

void NFCTestViewController::stopTest() {
    NFCTestScreen<TestViewController>::stopTest();
    // The pictures exist only if a reader was found, hence the checks. The professional screen has
    // no such override and leaves its pictures in place.
    if (homeButtonView_) homeButtonView_->removeFromSuperview();
    if (handImageView_) handImageView_->removeFromSuperview();
}

// ---- professional ---------------------------------------------------------------------------

void NFCProTestViewController::initString() {
    strDict_[kTestStringFailedMessage] = CustomUtil::langStr("LOCALIZE_NFCTEST_FAILED");
    strDict_[kTestStringFailedTitle] = CustomUtil::langStr("LOCALIZE_COMMON_TEST_FAIL_REASON");
    setupString(strDict_);
}

void NFCProTestViewController::readerSession_didDetectNDEFs(
    radios::NdefReaderSession&, const std::vector<radios::NdefMessage>& messages) {
    alreadyDetectNDEFs_ = true;
    // atoi stops at the first character that is not a digit, so "13.4" gives 13 and "12.5" gives
    // 12. From 13 on the message states its own length; below that the size is summed record by
    // record.
    const bool counted = std::atoi(hw::Device::current().systemVersion().c_str()) >= 13;
    std::vector<std::string> texts;
    int64_t bytes = 0;
    std::string report;
    for (const auto& message : messages) {
        if (counted) bytes += static_cast<int64_t>(message.length());
        for (const auto& record : message.records) {
            // An undecodable payload still adds an empty entry, so there is one text per record
            // and the list is empty only if no record came.
            texts.push_back(nfcscreens::utf8Text(record.payload).value_or(""));
            // A record without identifier, with a type of 1 byte and a payload of 10, counts as 0
            // + 1 + 10 + 3 = 14 bytes.
            if (!counted)
                bytes += static_cast<int64_t>(record.identifier.size() + record.type.size() +
                                              record.payload.size() + 3);
            report += nfcscreens::proRecordText(record);
        }
    }
    if (report.empty()) return;
    std::weak_ptr<NFCProTestViewController> weak =
        std::static_pointer_cast<NFCProTestViewController>(shared_from_this());
    os::Queue::main().async([weak, texts, bytes, report] {
        auto self = weak.lock();
        if (!self || !self->isValid_) return;
        // The members are written here on the main queue, just before checkResult() reads them.
        // The session's callback itself works on locals only, so no lock is needed.
        self->nfcMessages_ = texts;
        self->nfcContentBytes_ = bytes;
        self->checkResult();
        CustomSetting::showInfoOnMonitorWithType_format(0, "NDEF detected:\n%@", report);
    });
}

// Replaces the instructions with the result and leaves the finish to the user. The condition
// handed to the complete button wants at least one text and a size other than zero; it reads the
// members when it is called, not now.
void NFCProTestViewController::checkResult() {
    std::weak_ptr<NFCProTestViewController> weak =
        std::static_pointer_cast<NFCProTestViewController>(shared_from_this());
    showCompleteButtonWithCompletion_notice(
        [weak] {
            auto self = weak.lock();
            return self && !self->nfcMessages_.empty() && self->nfcContentBytes_ != 0;
        },
        CustomUtil::langStr("LOCALIZE_TEST_NFC_PRO_COMPLETE_NOTICE"));
    stopCountdownTimer();
    if (infoLabel_) infoLabel_->setHidden(true);
    auto screen = view();
    setCurrentInfoContainer(screen);
    // y is the running position down the lower half of the screen. The info helpers take it by
    // address, so the order of the calls is the order of the rows.
    double y = viewHeight_ / 2;
    addInfoSeparatorAtOriginY(&y);
    addInfoMarginAtOriginY(&y);
    const auto sizeRow = addInfoAtOriginY_title_description_alignment_lines(
        &y, CustomUtil::langStr("LOCALIZE_TEST_NFC_PRO_SIZE"),
        os::format("%ld Btyes", static_cast<long>(nfcContentBytes_)), gfx::TextAlignment::Left, 1);
    // Left-aligned, the size would touch its title: a word's space between them.
    if (sizeRow.size() == 2) {
        const gfx::Rect frame = sizeRow[1]->frame();
        // The frame moves right by the gap and loses the same width, so its right edge stays put:
        // a width of 100 becomes 92. The lower bound of 1 keeps a very narrow frame from turning
        // negative.
        sizeRow[1]->setFrame({frame.x() + kSizeValueGap, frame.y(),
                              std::max(frame.width() - kSizeValueGap, 1.0), frame.height()});
    }
    addInfoMarginAtOriginY(&y);
    addInfoAtOriginY_title_alignment_lines(&y, CustomUtil::langStr("LOCALIZE_TEST_NFC_PRO_MESSAGE"),
                                           gfx::TextAlignment::Left, 0);
    addInfoMarginAtOriginY_times(&y, 0.5);
    std::string joined;
    // The line break goes before every text but the first. An empty entry shows as a blank line.
    for (size_t i = 0; i < nfcMessages_.size(); ++i) joined += (i ? "\n" : "") + nfcMessages_[i];
    auto scroll = std::make_shared<ui::ScrollView>();
    scroll->setShowsVerticalScrollIndicator(false);
    const double x = infoObjectOriginXWithContainerWidth(viewWidth_);
    auto line = infoLabelWithWidth_title_alignment_lines(viewWidth_ - 2 * x, joined,
                                                         gfx::TextAlignment::Left, 0);
    // The huge height limit lets the label report the full height of the wrapped text, which the
    // scroll view needs as its content size.
    const double content = line->sizeThatFits({viewWidth_ - 2 * x, 1e6}).height;
    const double bottom = bottomLabel_ ? bottomLabel_->frame().minY() : viewHeight_;
    // The scroll view is as high as its text, but stops 36 points above the bottom label. With y
    // at 400 and the label at 600 there is room for 164: a text of 50 gets 50, one of 300 gets 164
    // and scrolls. No room at all gives 0, not a negative height.
    const double height = std::max(0.0, std::min(content, bottom - y - 36));
    scroll->setFrame({0, y, viewWidth_, height});
    line->setFrame({x, 0, line->frame().width(), content});
    scroll->addSubview(line);
    scroll->setContentSize({viewWidth_, content});
    screen->addSubview(scroll);
    // The scroll view is placed by hand, so y has to be advanced here before the closing
    // separator.
    y += height;
    addInfoMarginAtOriginY(&y);
    addInfoSeparatorAtOriginY(&y);
}
