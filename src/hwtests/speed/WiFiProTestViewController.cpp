/*
 * Drives a network speed test from a connecting page to a verdict. setupView draws the globe and,
 * once the network is there, asks the server for the sites; the reply goes to the engine, and
 * initializeObjects builds two pages and starts the run when they have slid in. The engine reports
 * back by site index, and those reports fill the labels and collect the entries that sendExamLog
 * posts at the stop. networkCheckTimer_ serves two phases in turn: the one-tap wait for the
 * network, then the watch during downloads. Server facts and log entries sit behind one mutex that
 * is not recursive, so code holding it must not call appendEntry.
 */
#include "hwtests/speed/WiFiProTestViewController.h"

#include <algorithm>
#include <cmath>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "gfx/Image.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "server/CustomAPI.h"
#include "shell/HUDView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace {

// Reads one field of a server reply as text. A reply that is no object, a missing key and a null
// all give the fallback; a value that is not a string comes back as its JSON text, so the number 5
// gives "5".
std::string textOr(const os::Value& reply, const char* key, const std::string& fallback) {
    if (!reply.is_object()) return fallback;
    auto it = reply.find(key);
    if (it == reply.end() || it->is_null()) return fallback;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

// The lock is made on the first call, and C++ makes that initialization safe even when two threads
// arrive together.
std::mutex& WiFiProTestViewController::dataAccessBarrier() {
    // One lock for every speed-test screen of the process; it guards no state of its own.
    static std::mutex barrier;
    return barrier;
}

// The screen can appear more than once; setUp_ makes the later calls of setupView do nothing.
void WiFiProTestViewController::viewWillAppear(bool animated) {
    TestProViewController::viewWillAppear(animated);
    setupView();
}

void WiFiProTestViewController::viewDidAppear(bool animated) {
    TestProViewController::viewDidAppear(animated);
    if (!cancelWhenShown_) return;
    // Cleared before the message goes out, so showing the screen again does not cancel a second
    // time.
    cancelWhenShown_ = false;
    testCancelledWithMessage(CustomUtil::langStr(networkWarningKey()));
}

bool WiFiProTestViewController::isOnNetwork() const {
    return CustomSetting::isUsingWiFi();
}

// Gives the lowest passing speed in whole KB/s. Both the colour of a site's label and the verdict
// of Complete come from here, so the two agree.
double WiFiProTestViewController::speedStandard() const {
    // A number or numeric text, or the server's {"DOWNLOAD": n}; anything else is the default of
    // 1 KB/s, never 0 (which every run would pass).
    os::Value rule = TestSpec::rule(standardRule());
    if (rule.is_object() && rule.contains("DOWNLOAD")) rule = rule["DOWNLOAD"];
    double standard = 1;
    if (rule.is_number()) {
        standard = rule.get<double>();
    } else if (rule.is_string()) {
        // std::stod reads a leading number and ignores what follows, so "300 KB" gives 300. It
        // throws on text without a number or out of range, and then the default of 1 stays.
        try {
            standard = std::stod(rule.get<std::string>());
        } catch (...) {
        }
    }
    // Rounds down: 512.9 becomes 512. Values below 1, such as 0.5 or a negative number, become 1,
    // and so do infinity and NaN, which std::stod accepts as text.
    return std::isfinite(standard) && standard >= 1 ? std::floor(standard) : 1;
}

// Builds the connecting page once and then takes one of three ways: ask the server at once, cancel
// as soon as the screen is shown, or, in a one-tap run, wait for the network.
void WiFiProTestViewController::setupView() {
    if (setUp_) return;
    setUp_ = true;
    setupWithFrame(view()->frame());
    initString();
    setupBaseView();
    // Comes before the server request because initializeObjects, which the reply may lead to,
    // reads the frames of the globe and the notice label.
    initializeObjectsForEarthOnly();
    if (isOnNetwork()) {
        getTestInformationFromServerWithInitialization(true);
    } else if (!isOneTap()) {
        // Told once the screen is up: an alert cannot come while the screen itself arrives.
        cancelWhenShown_ = true;
    } else {
        waitStartedAt_ = os::Clock::shared().now();
        // The timer is held by this object, so its block takes a weak pointer; a strong one would
        // make the screen keep itself alive.
        std::weak_ptr<WiFiProTestViewController> weak =
            std::static_pointer_cast<WiFiProTestViewController>(shared_from_this());
        networkCheckTimer_ = os::Timer::repeating(0.25, [weak](os::Timer&) {
            if (auto self = weak.lock()) self->environmentCheck();
        });
        // The wait notice comes half a second late. If the network turned up or the test ended
        // meanwhile, the timer is gone or the test is over, and no notice is shown.
        os::Queue::main().after(0.5, [weak] {
            auto self = weak.lock();
            if (!self || self->hasEnded() || !self->networkCheckTimer_.isValid()) return;
            HUDView::setNotice(os::format("%d", static_cast<int>(kOneTapWait)));
            HUDView::showWithAddedInfo_closeButtonTitle_target_method(
                CustomUtil::langStr(self->networkWarningKey()),
                CustomUtil::langStr("LOCALIZE_COMMON_SKIP"), self,
                &WiFiProTestViewController::oneTapSkip);
        });
    }
}

void WiFiProTestViewController::initString() {
    setupString({});
}

// One tick of the one-tap wait: goes on to the server when the network is there, otherwise counts
// down and gives up after kOneTapWait.
void WiFiProTestViewController::environmentCheck() {
    if (isOnNetwork()) {
        // Stopping the timer first means the request goes out once; a further tick would ask the
        // server again.
        networkCheckTimer_.reset();
        HUDView::hide();
        getTestInformationFromServerWithInitialization(true);
        return;
    }
    const double elapsed = os::Clock::shared().now() - waitStartedAt_;
    // Rounded up so the last second still reads 1: after 3.2 s, 6.8 s remain and 7 is shown. Past
    // the limit the maximum holds it at 0.
    HUDView::setNotice(
        os::format("%d", static_cast<int>(std::ceil(std::max(kOneTapWait - elapsed, 0.0)))));
    // The comparison is strict and made once per tick, so the wait ends at the first tick after 10
    // s rather than at exactly 10 s.
    if (elapsed > kOneTapWait) {
        // The run's row says what the test waited for in vain.
        networkCheckTimer_.reset();
        HUDView::hide();
        testUnavailableWithReason(CustomUtil::langStr(noNetworkReasonKey()));
    }
}

void WiFiProTestViewController::oneTapSkip() {
    // Without this a later tick could still start the server request or report the test
    // unavailable after the skip.
    networkCheckTimer_.reset();
    testSkipped();
}

void WiFiProTestViewController::initializeObjectsForEarthOnly() {
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    // The globe takes 80% of the width but at most 240 points: a width of 280 gives 224, a width
    // of 320 would give 256 and is held to 240.
    const double side = std::min(0.8 * width, 240.0);
    earthImageView_ =
        std::make_shared<ui::ImageView>(gfx::Image::named("checkup_internet_speed_earth1.png"));
    earthImageView_->setFrame({(width - side) / 2, (height - side) / 2, side, side});
    view()->addSubview(earthImageView_);
    noticeLabel_ = titleLabelWithWidth_title_alignment_lines(
        width - 60, CustomUtil::langStr(connectingKey()), gfx::TextAlignment::Center, 0);
    noticeLabel_->setTextColor(CustomSetting::customColor(23));
    const auto size = noticeLabel_->frame().size;
    noticeLabel_->setFrame(
        {(width - size.width) / 2, earthImageView_->frame().maxY() + 20, size.width, size.height});
    view()->addSubview(noticeLabel_);
}

// Sends the request for the site list and the device facts. With initialization true it also
// arranges for the main page to be built; a later refresh passes false, as that page already
// stands.
void WiFiProTestViewController::getTestInformationFromServerWithInitialization(
    bool initialization) {
    // Taken before sending, so the reply handler can tell how long the connecting page has been
    // up.
    infoAPICallingDate_ = os::Clock::shared().now();
    auto self = std::static_pointer_cast<WiFiProTestViewController>(shared_from_this());
    CustomAPI::getToURL_parameters_target_method_urlDescription(
        os::format("%@api/kvp_checkup/netspeed_cfg",
                   CustomSetting::sharedInstance().apiServerURL()),
        nullptr, APITarget(self, &WiFiProTestViewController::getTestInformationFromServerReplied),
        std::string("Get information for Internet speed test"));
    if (!initialization) return;
    std::weak_ptr<WiFiProTestViewController> weak = self;
    // Keeps the connecting page up for at least kPageDelay. A reply after 0.5 s waits for this
    // block, which builds the page at 2 s; a reply after 3 s finds the block already run and
    // builds the page itself.
    os::Queue::main().after(kPageDelay, [weak] {
        auto s = weak.lock();
        if (s && s->infoAPIFinishingDate_ && !s->isMainObjectsInitialized_ && !s->isCancelled_ &&
            !s->hasEnded())
            s->initializeObjects();
    });
}

// Handles both the first reply, which sets up the run, and later ones, which just renew the
// address and provider. An empty infoAPIFinishingDate_ marks the first.
void WiFiProTestViewController::getTestInformationFromServerReplied(const os::Value& reply) {
    if (hasEnded()) return;
    const bool first = !infoAPIFinishingDate_;
    // A site list is demanded of the first reply alone. A later reply without usable fields does
    // not end the test; its labels fall back to "-".
    if (first) {
        const bool usable = reply.is_object() && reply.contains("SPEED_CONFIG");
        if (!usable) {
            testCancelledWithMessage(CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_SERVER_ERROR"));
            return;
        }
    }
    {
        std::lock_guard lock(dataAccessBarrier());
        publicIP_ = textOr(reply, "IP", "-");
        networkName_ = textOr(reply, "NETWORK_NAME", "-");
    }
    // Set after the check above, so an unusable first reply leaves it empty and the delayed block
    // does not build a page from it.
    infoAPIFinishingDate_ = os::Clock::shared().now();
    if (!first) {
        if (ipLabel_) ipLabel_->setText(publicIP_);
        if (providerLabel_) providerLabel_->setText(networkName_);
        return;
    }
    size_t listed = 0;
    // The sites must be in the engine before initializeObjects runs, since it makes one row per
    // site.
    engine_->setSites(SpeedTestEngine::sitesFromConfig(reply.at("SPEED_CONFIG"), &listed));
    if (listed > SpeedTestEngine::kMaxSites)
        CustomSetting::showInfoOnMonitorWithType_format(
            5, "The speed configuration lists %d sites; only the first %d are tested.",
            static_cast<int64_t>(listed), static_cast<int64_t>(SpeedTestEngine::kMaxSites));
    if (*infoAPIFinishingDate_ - infoAPICallingDate_.value_or(0) > kPageDelay) initializeObjects();
}

// Adds one band with a title on the left and an empty value label on the right, and returns the
// value label for the caller to fill. y is both input and output: it is moved past the band and a
// gap of 14, so the next call lands below.
std::shared_ptr<ui::Label> WiFiProTestViewController::addRow(ui::View& page, double& y,
                                                             const std::string& title,
                                                             gfx::TextAlignment titleAlignment) {
    const double pageWidth = page.bounds().width();
    const double x = objectOriginXWithContainerWidth(pageWidth);
    const double w = pageWidth - 2 * x;
    auto titleLabel =
        infoLabelWithWidth_title_alignment_lines(w / 2 - 30, title, titleAlignment, 1);
    const double bandHeight = 1.6 * titleLabel->frame().height();
    auto band = std::make_shared<ui::View>(gfx::Rect{x, y, w, bandHeight});
    band->layer().setCornerRadius(10);
    band->setBackgroundColor(CustomSetting::customColor(30));
    // The title is centred on the first quarter of the band and the value on the third. With w =
    // 300 the title's centre is at 75, and the value label runs from 165 to 285.
    titleLabel->setFrame({w / 4 - titleLabel->frame().width() / 2,
                          (bandHeight - titleLabel->frame().height()) / 2,
                          titleLabel->frame().width(), titleLabel->frame().height()});
    // The blank text gives the label the height of one line, which the frame below relies on.
    auto value =
        infoLabelWithWidth_title_alignment_lines(w / 2 - 30, " ", gfx::TextAlignment::Center, 1);
    value->setFrame({3 * w / 4 - (w / 2 - 30) / 2, (bandHeight - value->frame().height()) / 2,
                     w / 2 - 30, value->frame().height()});
    band->addSubview(titleLabel);
    band->addSubview(value);
    page.addSubview(band);
    y += bandHeight + 14;
    return value;
}

// Builds the result pages, wires the engine's reports to them and starts the first run. It can be
// reached from the reply or from the delayed block; the flag lets the first through and stops the
// second.
void WiFiProTestViewController::initializeObjects() {
    if (isMainObjectsInitialized_) return;
    isMainObjectsInitialized_ = true;
    auto self = std::static_pointer_cast<WiFiProTestViewController>(shared_from_this());
    std::weak_ptr<WiFiProTestViewController> weak = self;
    auto buttons = showButtonsWithTitle1_title2_completion_notice(
        CustomUtil::langStr("LOCALIZE_COMMON_TEST_AGAIN"),
        CustomUtil::langStr("LOCALIZE_COMMON_COMPLETE"),
        [weak](int32_t number) {
            if (auto s = weak.lock()) s->buttonPressed(number);
        },
        CustomUtil::langStr("LOCALIZE_COMMON_ABOVE_DATA_ONLY_FOR_REFERENCE"));
    if (buttons.size() >= 2) {
        againButton_ = buttons[0];
        completeButton_ = buttons[1];
    }
    setBottomLabelFontSize(10);
    if (bottomLabel()) {
        bottomLabel()->setTextColor(CustomSetting::customColor(9));
        bottomLabel()->setHidden(true);
        bottomLabel()->setAlpha(0);
    }
    // Both buttons stay hidden until runEnded, so no verdict can be asked for before there are
    // results. Either may be null if fewer than two came back.
    for (const auto& b : {againButton_, completeButton_})
        if (b) b->setHidden(true);

    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    const double globe = earthImageView_->frame().height();
    // Leaves a margin of a tenth of the height above the globe if more than 400 points remain. At
    // height 800 with a globe of 240, 480 remain and top is 320; at 667 about 360 remain and top
    // is 240.
    const double top = height - 0.1 * height - globe > 400 ? globe + 0.1 * height : globe;
    const double bottom = bottomLabel() ? bottomLabel()->frame().minY() : height - 80;
    container_ =
        std::make_shared<ui::View>(gfx::Rect{0, top, width, std::max(bottom - top - 20, 0.0)});
    view()->addSubview(container_);

    const double left = objectOriginXWithContainerWidth_deltaOriginX(width, 15);
    pageIndicator_ = MCPageIndicator::pageIndicatorWithStyle(MCPageIndicator::StylePill);
    pageIndicator_->setMaximumWidthOfTab(200);
    pageIndicator_->setFrame({left, 0, width - 2 * left, 40});
    pageIndicator_->setTitles({CustomUtil::langStr("LOCALIZE_WIFI_PRO_PAGE_TITLE_REGION"),
                               CustomUtil::langStr("LOCALIZE_WIFI_PRO_PAGE_TITLE_DEVICE_INFO")});
    pageIndicator_->setBarColor(CustomSetting::customColor(29));
    pageIndicator_->setSliderColor(CustomSetting::customColor(30));
    pageIndicator_->setDelegate(std::weak_ptr<MCPageIndicatorDelegate>(self));
    container_->addSubview(pageIndicator_);
    setCurrentInfoContainer(container_);
    // Starts below the 40-point page indicator; the calls that follow move y on through the
    // pointer.
    double y = 40;
    addInfoMarginAtOriginY(&y);
    addInfoSeparatorAtOriginY(&y);
    addInfoMarginAtOriginY(&y);

    const double pageHeight = std::max(container_->bounds().height() - y, 0.0);
    pageScrollView_ = std::make_shared<ui::ScrollView>();
    pageScrollView_->setFrame({0, y, width, pageHeight});
    pageScrollView_->setContentSize({2 * width, pageHeight});
    // Dragging is off, so the pages change through the indicator and its delegate call, which also
    // swaps the globes.
    pageScrollView_->setScrollEnabled(false);
    container_->addSubview(pageScrollView_);
    auto sitesPage = std::make_shared<ui::ScrollView>();
    sitesPage->setFrame({0, 0, width, pageHeight});
    auto devicePage = std::make_shared<ui::ScrollView>();
    devicePage->setFrame({width, 0, width, pageHeight});
    pageScrollView_->addSubview(sitesPage);
    pageScrollView_->addSubview(devicePage);

    double deviceY = 0;
    ipLabel_ = addRow(*devicePage, deviceY, "IP", gfx::TextAlignment::Center);
    providerLabel_ = addRow(*devicePage, deviceY, CustomUtil::langStr("LOCALIZE_WIFI_PRO_PROVIDER"),
                            gfx::TextAlignment::Center);
    addDeviceRows(*devicePage, deviceY);
    devicePage->setContentSize({width, deviceY});
    // Comes after the rows exist, and with false: the values of the first reply are shown without
    // asking the server again.
    refreshDeviceInfoWithAPI(false);

    double sitesY = 0;
    // Label i belongs to site i of the engine. The reports carry just that index, so both lists
    // must keep the same order.
    siteStatusLabels_.clear();
    for (const SpeedSiteRecord& site : engine_->sites())
        siteStatusLabels_.push_back(
            addRow(*sitesPage, sitesY, site.kSiteName, gfx::TextAlignment::Left));
    sitesPage->setContentSize({width, sitesY});

    // This object owns the engine and the engine keeps the listener, so the blocks hold weak
    // pointers; strong ones would form a cycle and neither would be freed.
    SpeedTestEngine::Listener listener;
    listener.progressed = [weak](size_t i) {
        if (auto s = weak.lock()) s->siteProgressed(i);
    };
    listener.finished = [weak](size_t i) {
        if (auto s = weak.lock()) s->siteFinished(i);
    };
    listener.failed = [weak](size_t i, const std::string& why) {
        if (auto s = weak.lock()) s->siteFailed(i, why);
    };
    listener.runEnded = [weak] {
        if (auto s = weak.lock()) s->runEnded();
    };
    engine_->setListener(listener);

    container_->setAlpha(0);
    const auto finalFrame = container_->frame();
    // The page starts with no height at the bottom edge and grows to its final frame in the
    // animation.
    container_->setFrame({0, bottom, width, 0});
    ui::View::animate(
        0.25,
        [this, finalFrame, top] {
            container_->setFrame(finalFrame);
            container_->setAlpha(1);
            auto globeFrame = earthImageView_->frame();
            // Moves the globe up until its lower edge meets the top of the page. At height 800 it
            // ends at 520 and top is 320, so dy is -200; the notice moves along while it fades.
            const double dy = top - globeFrame.maxY();
            earthImageView_->setFrame(globeFrame.offsetBy(0, dy));
            noticeLabel_->setFrame(noticeLabel_->frame().offsetBy(0, dy));
            noticeLabel_->setAlpha(0);
            if (bottomLabel()) bottomLabel()->setAlpha(1);
        },
        [weak](bool) {
            // The test may have ended during the animation, in which case no download is started.
            auto s = weak.lock();
            if (!s || s->hasEnded()) return;
            s->earthImageView2_ = std::make_shared<ui::ImageView>(
                gfx::Image::named("checkup_internet_speed_earth2.png"));
            // The second globe copies the frame of the first, so it is made after the move. It
            // starts transparent and shows when the device page is chosen.
            s->earthImageView2_->setFrame(s->earthImageView_->frame());
            s->earthImageView2_->setAlpha(0);
            s->view()->addSubview(s->earthImageView2_);
            s->startDonwloading();
            if (s->pageIndicator_->pageIndex() != 0)
                s->pageIndicator_->moveToPage_notifyDelegate(0, true);
        });
}

// Page 1 is the device page: it fades in the second globe and scrolls one width to the right. The
// null checks cover a page change before the second globe has been made.
void WiFiProTestViewController::mcPageIndicator_didChangePage_fromPage(MCPageIndicator&,
                                                                       uint64_t page, uint64_t) {
    const double width = view()->bounds().width();
    ui::View::animate(0.25, [this, page] {
        if (earthImageView_) earthImageView_->setAlpha(page == 1 ? 0 : 1);
        if (earthImageView2_) earthImageView2_->setAlpha(page == 1 ? 1 : 0);
    });
    if (pageScrollView_) pageScrollView_->setContentOffset({page == 1 ? width : 0, 0}, true);
}

// With true the old values give way to "-" until the new reply arrives; with false the stored ones
// are shown. The texts are copied under the lock and the labels set after it is released.
void WiFiProTestViewController::refreshDeviceInfoWithAPI(bool withAPI) {
    std::string ip, provider;
    {
        std::lock_guard lock(dataAccessBarrier());
        ip = withAPI ? "-" : publicIP_;
        provider = withAPI ? "-" : networkName_;
    }
    if (ipLabel_) ipLabel_->setText(ip);
    if (providerLabel_) providerLabel_->setText(provider);
    if (withAPI) getTestInformationFromServerWithInitialization(false);
}

// Starts the watch and then the engine. Does nothing while a run is going or after
// stopDownloading.
void WiFiProTestViewController::startDonwloading() {
    if (engine_->isDownloading() || isCancelled_) return;
    std::weak_ptr<WiFiProTestViewController> weak =
        std::static_pointer_cast<WiFiProTestViewController>(shared_from_this());
    // Takes over the slot of the one-tap wait, and starts before the engine so the watch covers
    // the run from its beginning.
    networkCheckTimer_ = os::Timer::repeating(kWatchInterval, [weak](os::Timer&) {
        if (auto s = weak.lock()) s->networkCheckTimerTicker();
    });
    engine_->start();
}

// Losing the network during a download cancels the whole test rather than failing one site.
// Between runs the loss is ignored.
void WiFiProTestViewController::networkCheckTimerTicker() {
    if (engine_->isDownloading() && !isOnNetwork())
        testCancelledWithMessage(CustomUtil::langStr(networkWarningKey()));
}

// Shows a fraction of 0.256 as "25.6 %". A negative progress stands for an unknown length, and
// then 524288 received bytes read "512 KB".
void WiFiProTestViewController::siteProgressed(size_t index) {
    if (index >= siteStatusLabels_.size()) return;
    const SpeedSiteRecord& site = engine_->sites()[index];
    // Without an announced length the bytes so far are what can be shown.
    siteStatusLabels_[index]->setText(
        site.kSiteProgress >= 0
            ? os::format("%.1f %%", site.kSiteProgress * 100)
            : os::format("%.0f KB", static_cast<double>(site.receivedBytes) / 1024));
}

// Shows and logs a measured site. A site below the standard gets another colour but does not end
// the run, as one fast site is enough to pass.
void WiFiProTestViewController::siteFinished(size_t index) {
    const SpeedSiteRecord& site = engine_->sites()[index];
    const double speed = site.kSiteSpeed.value_or(0);
    const std::string text = SpeedTestEngine::speedText(speed);
    CustomSetting::showInfoOnMonitorWithType_format(5, "Download finished: %@\nSpeed: %@",
                                                    site.kSiteURL, text);
    if (index < siteStatusLabels_.size()) {
        siteStatusLabels_[index]->setText(text);
        siteStatusLabels_[index]->setTextColor(speed < speedStandard()
                                                   ? CustomSetting::customColor(27)
                                                   : CustomSetting::customColor(23));
    }
    os::Value entry = {{"NAME", site.kSiteName}, {"URL", site.kSiteURL}, {"SPEED", speed}};
    {
        // The block ends before appendEntry, which takes the same mutex; holding it across that
        // call would lock it twice on one thread.
        std::lock_guard lock(dataAccessBarrier());
        entry["NETWORK_NAME"] = networkName_;
        // Called with the lock held, so an override must not take dataAccessBarrier() itself.
        addSuccessFacts(entry);
    }
    appendEntry(std::move(entry));
}

void WiFiProTestViewController::siteFailed(size_t index, const std::string& why) {
    const SpeedSiteRecord& site = engine_->sites()[index];
    CustomSetting::showInfoOnMonitorWithType_format(5, "Download failed: %@\nError: %@,",
                                                    site.kSiteURL, why);
    if (index < siteStatusLabels_.size()) siteStatusLabels_[index]->setText("N/A");
    // SPEED is the text "NA" here but a number after a success, so whoever reads the log must
    // expect both types.
    os::Value entry = {{"NAME", site.kSiteName}, {"URL", site.kSiteURL}, {"SPEED", "NA"}};
    {
        std::lock_guard lock(dataAccessBarrier());
        entry["NETWORK_NAME"] = networkName_;
    }
    appendEntry(std::move(entry));
}

// Entries add up over all runs of the screen: "Test again" does not clear them, so a site tested
// twice is logged twice.
void WiFiProTestViewController::appendEntry(os::Value entry) {
    std::lock_guard lock(dataAccessBarrier());
    examLogData_.push_back(std::move(entry));
}

// Ends the watch and brings in the buttons. They are first unhidden at zero alpha, since a hidden
// view would not show the fade.
void WiFiProTestViewController::runEnded() {
    networkCheckTimer_.reset();
    for (const auto& v :
         std::vector<std::shared_ptr<ui::View>>{againButton_, completeButton_, bottomLabel()}) {
        if (!v) continue;
        v->setHidden(false);
        v->setAlpha(0);
    }
    ui::View::animate(0.125, [this] {
        for (const auto& v :
             std::vector<std::shared_ptr<ui::View>>{againButton_, completeButton_, bottomLabel()})
            if (v) v->setAlpha(1);
    });
}

std::string WiFiProTestViewController::failureMessage() const {
    // The person reads why: the best speed against the standard, or that nothing was measured.
    std::optional<double> fastest;
    // Looks for the best speed among the sites that have one. With 300 and 700 KB/s against a
    // standard of 1000, the message names 700 and 1000.
    for (const SpeedSiteRecord& site : engine_->sites())
        if (site.kSiteSpeed && (!fastest || *site.kSiteSpeed > *fastest)) fastest = site.kSiteSpeed;
    if (!fastest) return CustomUtil::langStr("LOCALIZE_WIFI_PRO_FAILED_NO_SITE");
    return os::format(CustomUtil::langStr("LOCALIZE_WIFI_PRO_FAILED_SLOW"),
                      SpeedTestEngine::speedText(*fastest),
                      SpeedTestEngine::speedText(speedStandard()));
}

// Number 2 is Complete and gives the verdict; any other number starts a new run. Presses during a
// run or after the end are ignored.
void WiFiProTestViewController::buttonPressed(int32_t number) {
    if (engine_->isDownloading() || hasEnded()) return;
    if (number == 2) {
        if (engine_->reached(speedStandard()))
            testPassed();
        else
            testFailedWithFailureMessage(failureMessage());
        return;
    }
    // Test again: a new run from nothing, the device page asked again.
    for (const auto& v :
         std::vector<std::shared_ptr<ui::View>>{againButton_, completeButton_, bottomLabel()})
        if (v) v->setHidden(true);
    for (const auto& label : siteStatusLabels_) {
        label->setText(" ");
        label->setTextColor(CustomSetting::customColor(23));
    }
    // The engine is reset before it is started, so the speeds of the earlier run cannot count
    // towards the new verdict. The labels are blanked earlier still, before new reports can write
    // to them.
    engine_->resetForRun();
    startDonwloading();
    refreshDeviceInfoWithAPI(true);
    if (pageIndicator_ && pageIndicator_->pageIndex() != 0)
        pageIndicator_->moveToPage_notifyDelegate(0, true);
}

void WiFiProTestViewController::testCancelledWithMessage(const std::string& message) {
    // The watch ticks ten times a second and may call again; once the test has ended, no second
    // message appears.
    if (hasEnded()) return;
    testCancelledWithTitle_message(CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"), message);
    stopDownloading();
    networkCheckTimer_.reset();
}

// Nothing sets the flag back, so from here on startDonwloading refuses and the delayed block
// builds no page.
void WiFiProTestViewController::stopDownloading() {
    isCancelled_ = true;
    engine_->cancel();
}

// The engine stops before the log is sent, so the posted entries are those gathered up to the
// stop.
void WiFiProTestViewController::stopTest() {
    TestProViewController::stopTest();
    stopDownloading();
    networkCheckTimer_.reset();
    stopExtras();
    sendExamLog();
}

void WiFiProTestViewController::closePressed() {
    // Stops the test first, so the engine is quiet and the log posted before the base class closes
    // the screen.
    stopTest();
    TestProViewController::closePressed();
}

void WiFiProTestViewController::sendExamLog() {
    // Every stop comes here; the log goes out once.
    if (examLogSent_) return;
    // stopTest can run more than once, for example on an ended test that is then closed; the flag
    // lets just the first call post.
    examLogSent_ = true;
    os::Value record = CustomSetting::mutableDictionaryForExamData();
    record["EXAM"] = examName();
    {
        std::lock_guard lock(dataAccessBarrier());
        // Copies the entries under the lock and posts after releasing it. If no site was reported
        // yet, DATA is an empty array.
        record["DATA"] = examLogData_;
    }
    CustomAPI::postExamLog_testID(record, testId());
}

// Reacts to exactly "c". Unlike stopDownloading, this ends one attempt and leaves isCancelled_
// alone, so the run itself goes on.
void WiFiProTestViewController::monitorExamSetting(const std::string& setting) {
    if (setting != "c") return;
    CustomSetting::showInfoOnMonitor("Cancel current downloading process.");
    engine_->cancelCurrentAttempt();
}

std::optional<std::string> WiFiProTestViewController::stringForExamSettingInfo() const {
    return std::string("Example: \"c\" to cancel current downloading process.\n");
}
