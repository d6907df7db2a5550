/*
 * Shows how full the storage is and, once photo access is granted, lists the photo albums with
 * their counts. The summary page and album page are built once, while the base class loads the
 * view; the album rows are rebuilt after each completed scan. A scan counts the groups, then walks
 * them again to collect records, and a timer shows its progress from loadingPercentage_, which is
 * shared under barrierForLoading_. Access is found at load or asked for through the prompt button,
 * an alert and the system request, and both ways lead to the same scan.
 */
#include "status/StatusHDDViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "photos/PhotoLibrary.h"
#include "services/Analytics.h"
#include "status/StatusScores.h"
#include "status/StatusScreenSupport.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/View.h"

namespace {

gfx::Font hddFont(const char* name, double size) {
    const double points = std::max(size, 1.0);
    return gfx::Font::named(name, points).value_or(gfx::Font::systemFont(points));
}

constexpr gfx::Color kUsed{1.0, 0.73, 0.15, 1};
constexpr gfx::Color kAlbumBlue{0.16, 0.71, 1.0, 1};

void logPhotoEvent(const char* label) {
    services::Analytics::shared().logEvent(
        "StatusHDD", {{"Action", "PhotoAuthorized"}, {"Label", label}, {"Value", 0}});
}

}  // namespace

// Write comes before read; setSummaryBlock relies on that order for its two card lines.
std::array<int, 2> StatusHDDViewController::getHDDScore() {
    CustomSetting::showInfoOnMonitorWithType_format(0, "%s start", "getHDDScore");
    auto scores = status::storedScores({"DISK_WRITE_SCORE", "DISK_READ_SCORE"});
    CustomSetting::showInfoOnMonitorWithType_format(0, "%s end", "getHDDScore");
    return {scores["DISK_WRITE_SCORE"], scores["DISK_READ_SCORE"]};
}

// The order matters: the base class builds the summary block, which already needs totalSize_ for
// the bar and isAlbumReadable_ for hiding the prompt.
void StatusHDDViewController::viewDidLoad() {
    totalSize_ = CustomUtil::getSpaceRawSize();
    checkPermission();
    StatusGaugeViewController::viewDidLoad();
}

void StatusHDDViewController::viewDidAppear(bool animated) {
    StatusGaugeViewController::viewDidAppear(animated);
    status::recordScreen(*this, "StatusHDD");
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_HDD"));
    const uint64_t free = CustomUtil::getSpaceRawFreeSize();
    // The gauge shows free space, unlike the bar below it, which shows used space: 32 free of 128
    // gives 32 * 100 / 128 = 25. A total of 0 shows 0 instead of dividing by it.
    updateChart(totalSize_ == 0 ? 0.0f : static_cast<float>(free * 100 / totalSize_));
}

void StatusHDDViewController::viewDidDisappear(bool animated) {
    StatusGaugeViewController::viewDidDisappear(animated);
    // listGroups checks this flag at each group and ends the enumeration; it stays set until
    // readLibrary starts another scan.
    shouldStopReadingAlbum_ = true;
    hideLoadingView();
}

void StatusHDDViewController::setSummaryBlock() {
    const auto score = getHDDScore();
    // Creates the two card labels filled next, so it must run before them.
    const double titleBottom = layoutCardAndTitle();
    rankTitleLabel_->setText(statusScoreLine("LOCALIZE_STATUSHDD_PERF_WRITE", score[0],
                                             "LOCALIZE_STATUSHDD_PERF_UNDONE", " MB/sec"));
    rankScoreLabel_->setText(statusScoreLine("LOCALIZE_STATUSHDD_PERF_READ", score[1],
                                             "LOCALIZE_STATUSHDD_PERF_UNDONE", " MB/sec"));
    const double S = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    const double u = T / 4, r = u / 3;
    const gfx::Font font = hddFont("Helvetica", r * 0.5);

    const uint64_t free = CustomUtil::getSpaceRawFreeSize();
    // The subtraction is unsigned, so a free size above the total would wrap to a huge number; it
    // counts as nothing used instead.
    const uint64_t used = totalSize_ > free ? totalSize_ - free : 0;
    totalLabel_ =
        std::make_shared<ui::Label>(gfx::Rect((S - 0.8 * S) / 2, titleBottom, 0.8 * S, r));
    totalLabel_->setTextAlignment(gfx::TextAlignment::Right);
    totalLabel_->setFont(font);
    totalLabel_->setText(CustomUtil::getFormattedSize(totalSize_));
    detailScroll_->addSubview(totalLabel_);

    usageBarView_ = std::make_shared<ui::View>(
        gfx::Rect((S - 0.85 * S) / 2, totalLabel_->frame().maxY(), 0.85 * S, r));
    usageBarView_->layer().setCornerRadius(r / 8);
    usageBarView_->setBackgroundColor(gfx::Color::white(0.9));
    usageBarView_->setClipsToBounds(true);
    detailScroll_->addSubview(usageBarView_);
    // With S = 400 the bar is 340 wide, and 96 used of 128 fills 340 * 96 / 128 = 255.
    // photoBarView_ and the two photo labels below show all used space, not photos alone.
    const double usedWidth = totalSize_ == 0 ? 0 : 0.85 * S * double(used) / double(totalSize_);
    photoBarView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, usedWidth, r));
    photoBarView_->setBackgroundColor(kUsed);
    usageBarView_->addSubview(photoBarView_);

    const double legendY = usageBarView_->frame().maxY() + r / 2;
    photoTitleLabel_ = std::make_shared<ui::Label>(gfx::Rect(0.075 * S, legendY, 0.25 * S, r));
    photoTitleLabel_->setText(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALLOCATION_USAGE"));
    photoTitleLabel_->setTextColor(kUsed);
    photoTitleLabel_->setFont(font);
    photoTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    detailScroll_->addSubview(photoTitleLabel_);
    photoValueLabel_ = std::make_shared<ui::Label>(gfx::Rect(0.325 * S, legendY, 0.25 * S, r));
    photoValueLabel_->setText(CustomUtil::getFormattedSize(used));
    photoValueLabel_->setTextColor(kUsed);
    photoValueLabel_->setFont(font);
    photoValueLabel_->setTextAlignment(gfx::TextAlignment::Right);
    photoValueLabel_->setAdjustsFontSizeToFitWidth(true);
    detailScroll_->addSubview(photoValueLabel_);

    // The read-album prompt near the first page's lower right corner.
    const double q = u / 4;
    auto prompt = ui::Button::make();
    const std::string promptText = CustomUtil::langStr("LOCALIZE_STATUSHDD_ALLOCATION_READ_ALBUM");
    prompt->setImage(gfx::Image::named("hdd_album_authorized.png"));
    prompt->setTitle(promptText);
    prompt->setTitleColor(gfx::Color::black());
    prompt->titleLabel()->setFont(hddFont("Helvetica", 0.6 * q));
    // Measures the image, title and font set above. The frame is then anchored by its right edge
    // at 0.9 * S, so a longer translation grows to the left: with S = 400 and a width of 120 it
    // starts at 240.
    prompt->sizeToFit();
    const double width = std::max(prompt->frame().width(), 1.2 * q);
    prompt->setFrame({0.9 * S - width, T - 1.5 * q, width, std::max(q, prompt->frame().height())});
    prompt->setHidden(isAlbumReadable_);
    std::weak_ptr<StatusHDDViewController> weak =
        std::static_pointer_cast<StatusHDDViewController>(shared_from_this());
    prompt->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->readPressed();
        },
        ui::ControlEvent::TouchUpInside);
    detailScroll_->addSubview(prompt);
    readAlbumView_ = prompt;

    setAlbumBlock();

    // Lies in detailView_ rather than in the scroll view and is added last, so it covers whichever
    // page is showing as well as the page control.
    loadingView_ = std::make_shared<ui::View>(gfx::Rect({0, 0}, detailView_->frame().size));
    loadingView_->setBackgroundColor(gfx::Color::white(1, 0.9));
    loadingView_->setHidden(true);
    loadingIndicator_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    loadingIndicator_->setCenter(
        {loadingView_->frame().width() / 2, loadingView_->frame().height() / 2});
    loadingView_->addSubview(loadingIndicator_);
    percentageLabel_ = std::make_shared<ui::Label>(
        gfx::Rect(0.1 * S, loadingIndicator_->frame().maxY() + 4, 0.8 * S, 0));
    percentageLabel_->setFont(gfx::Font::systemFont(CustomSetting::scaledSizeOf(14)));
    percentageLabel_->setText("100.0%");
    CustomSetting::setLabel_withLines_alignment(*percentageLabel_, 1, gfx::TextAlignment::Center);
    loadingView_->addSubview(percentageLabel_);
    detailView_->addSubview(loadingView_);
}

// Placed one page width to the right of the summary. Only the title and an empty scroll view are
// made here; refreshAlbumBlock adds the rows when a scan has finished.
void StatusHDDViewController::setAlbumBlock() {
    const double S = detailScroll_->frame().width();
    const double T = detailScroll_->frame().height();
    auto page = std::make_shared<ui::View>(gfx::Rect(S, 0, S, T));
    const double titleSize = CustomSetting::scaledSizeOf(14);
    auto title = std::make_shared<ui::Label>(gfx::Rect(0, 0, S, 2.5 * titleSize));
    title->setText(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_TITLE"));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setTextColor(kAlbumBlue);
    title->setBackgroundColor(gfx::Color::white(0.97));
    title->setFont(hddFont("Helvetica", titleSize));
    page->addSubview(title);
    albumListScroll_ = std::make_shared<ui::ScrollView>(
        gfx::Rect(0, title->frame().maxY(), S, T - title->frame().maxY()));
    albumListScroll_->setShowsVerticalScrollIndicator(false);
    page->addSubview(albumListScroll_);
    detailScroll_->addSubview(page);
}

// Replaces all rows with those of albumInfoArray_; an empty array leaves a list of height 0. With
// c = 400 the thumbnail side d is 80, the line sits at e = 80 + 15 = 95 and each row is 96 high,
// so three albums give a content height of 288.
void StatusHDDViewController::refreshAlbumBlock() {
    // Iterates over a copy, because removing a row changes the list of subviews.
    for (const auto& row : std::vector(albumListScroll_->subviews())) row->removeFromSuperview();
    const double c = albumListScroll_->frame().width();
    const double d = c / 5;
    const double e = d + 1.5 * c / 40;
    double y = 0;
    for (const AlbumRecord& album : albumInfoArray_) {
        auto row = std::make_shared<ui::View>(gfx::Rect(0, y, c, e + 1));
        auto thumb = std::make_shared<ui::ImageView>(gfx::Rect(c / 20, c / 40, d, d));
        thumb->setBackgroundColor(gfx::Color::white(0.9));
        thumb->setImage(album.thumbnail);
        thumb->setContentMode(ui::ContentMode::ScaleAspectFill);
        thumb->setClipsToBounds(true);
        row->addSubview(thumb);
        // Text starts right of the thumbnail: at c = 400, x = 20 + 80 + 10 = 110, and w = 400 - 80
        // - 60 = 260 ends it at 370. The three lines share the thumbnail's height.
        const double x = c / 20 + d + c / 40;
        const double w = c - d - 3 * c / 20;
        const double h = d / 3;
        auto name = std::make_shared<ui::Label>(gfx::Rect(x, c / 40, w, h));
        name->setText(album.name);
        name->setFont(hddFont("Helvetica-Bold", h * 0.75));
        name->setAdjustsFontSizeToFitWidth(true);
        row->addSubview(name);
        auto photosLabel = std::make_shared<ui::Label>(gfx::Rect(x, c / 40 + h, w, h));
        photosLabel->setText(os::format(
            "%@ %d", CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_PHOTO"), album.photoCount));
        photosLabel->setFont(hddFont("Helvetica", h * 0.6));
        row->addSubview(photosLabel);
        auto videosLabel = std::make_shared<ui::Label>(gfx::Rect(x, c / 40 + 2 * h, w / 2, h));
        videosLabel->setText(os::format(
            "%@ %d", CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_VIDEO"), album.videoCount));
        videosLabel->setFont(hddFont("Helvetica", h * 0.6));
        row->addSubview(videosLabel);
        auto line = std::make_shared<ui::View>(gfx::Rect(0.025 * c, e, 0.95 * c, 1));
        line->setBackgroundColor(kAlbumBlue);
        row->addSubview(line);
        albumListScroll_->addSubview(row);
        y += e + 1;
    }
    albumListScroll_->setContentSize({c, y});
}

// Runs before the views exist, so with access granted the scan is put on the main queue and starts
// after viewDidLoad has returned, when the overlay and the list are there. A status above
// Authorized leaves the flag unchanged.
void StatusHDDViewController::checkPermission() {
    const auto status = photos::PhotoLibrary::current().authorizationStatus();
    if (status == photos::AuthorizationStatus::Authorized) {
        isAlbumReadable_ = true;
        std::weak_ptr<StatusHDDViewController> weak =
            std::static_pointer_cast<StatusHDDViewController>(shared_from_this());
        os::Queue::main().async([weak] {
            if (auto self = weak.lock()) self->readLibrary();
        });
    } else if (static_cast<int>(status) <
               static_cast<int>(photos::AuthorizationStatus::Authorized)) {
        isAlbumReadable_ = false;
    }
}

void StatusHDDViewController::readPressed() {
    showHintAlert();
    logPhotoEvent("RequestPressed");
}

// alertView_clickedButtonAtIndex takes index 0 as consent, so the confirm title must stay first.
void StatusHDDViewController::showHintAlert() {
    alert_ = ui::AlertView::make(
        CustomUtil::langStr("LOCALIZE_STATUSHDD_REQUEST_ALERT_TITLE"),
        CustomUtil::langStr("LOCALIZE_STATUSHDD_REQUEST_ALERT_CONTENT"),
        std::static_pointer_cast<StatusHDDViewController>(shared_from_this()), std::nullopt,
        {CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"),
         CustomUtil::langStr("LOCALIZE_COMMON_CANCEL")});
    alert_->show();
}

// Has no delegate, because its OK button could otherwise reach alertView_clickedButtonAtIndex,
// where index 0 asks for access again.
void StatusHDDViewController::showDeniedAlert() {
    alert_ =
        ui::AlertView::make(CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_TITLE"),
                            CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_CONTENT"),
                            {}, CustomUtil::langStr("LOCALIZE_COMMON_OK"));
    alert_->show();
}

void StatusHDDViewController::alertView_clickedButtonAtIndex(ui::AlertView&, long buttonIndex) {
    if (buttonIndex == 0) {
        logPhotoEvent("RequestAllow");
        requestPermission();
    } else {
        logPhotoEvent("RequestDeny");
    }
}

// A restricted answer ends here without a message. Denied leads to the denied alert and any other
// answer to a scan. The events are logged in the callback itself, while the views are touched only
// on the main queue, as the answer may come on another thread.
void StatusHDDViewController::requestPermission() {
    std::weak_ptr<StatusHDDViewController> weak =
        std::static_pointer_cast<StatusHDDViewController>(shared_from_this());
    photos::PhotoLibrary::current().requestAuthorization(
        [weak](photos::AuthorizationStatus answer) {
            using Status = photos::AuthorizationStatus;
            if (answer == Status::Restricted) return;
            if (answer == Status::Denied) logPhotoEvent("RequestFailed");
            if (answer == Status::Authorized || answer == Status::Limited)
                logPhotoEvent("RequestSuccessed");
            os::Queue::main().async([weak, answer] {
                auto self = weak.lock();
                if (!self) return;
                if (answer == Status::Denied)
                    self->showDeniedAlert();
                else
                    self->readLibrary();
            });
        });
}

// Starts a scan from scratch: clears old records and progress, shows the overlay, then counts the
// groups until a null group marks the end. The count only gives listGroups a total for the
// percentage, so listGroups still runs when counting fails, with the number reached so far.
void StatusHDDViewController::readLibrary() {
    CustomSetting::showInfoOnMonitorWithType_format(0, "%s start", "readLibrary");
    if (readAlbumView_) readAlbumView_->setHidden(true);
    albumInfoArray_.clear();
    // A new scan is not stopped by the previous visit's leaving.
    shouldStopReadingAlbum_ = false;
    scanning_ = true;
    processed_ = 0;
    {
        std::lock_guard lock(barrierForLoading_);
        loadingPercentage_ = 0;
    }
    showLoadingView();
    // Shared between the two callbacks, which may run after this method has returned and so can't
    // refer to a local variable.
    auto groupCount = std::make_shared<int64_t>(0);
    std::weak_ptr<StatusHDDViewController> weak =
        std::static_pointer_cast<StatusHDDViewController>(shared_from_this());
    // Must match the kinds in listGroups, or the percentage would be measured against the wrong
    // total.
    const uint32_t kinds = photos::kGroupAlbum | photos::kGroupSavedPhotos;
    photos::PhotoLibrary::current().enumerateGroupsWithTypes_usingBlock_failureBlock(
        kinds,
        [weak, groupCount](photos::AssetsGroup* group, bool&) {
            if (group) {
                ++*groupCount;
                return;
            }
            if (auto self = weak.lock()) self->listGroups(*groupCount);
        },
        [weak, groupCount](int) {
            if (auto self = weak.lock()) self->listGroups(*groupCount);
        });
    CustomSetting::showInfoOnMonitorWithType_format(0, "%s end", "readLibrary");
}

// Second pass over the groups. The null group at the end shows the result through finishScan; a
// failure only hides the overlay, leaving the rows on screen as they were.
void StatusHDDViewController::listGroups(int64_t groupCount) {
    std::weak_ptr<StatusHDDViewController> weak =
        std::static_pointer_cast<StatusHDDViewController>(shared_from_this());
    const uint32_t kinds = photos::kGroupAlbum | photos::kGroupSavedPhotos;
    photos::PhotoLibrary::current().enumerateGroupsWithTypes_usingBlock_failureBlock(
        kinds,
        [weak, groupCount](photos::AssetsGroup* group, bool& stop) {
            auto self = weak.lock();
            if (!self) return;
            if (!group) {
                self->finishScan();
                return;
            }
            ++self->processed_;
            CustomSetting::showInfoOnMonitorWithFormat("%ld / %ld", self->processed_, groupCount);
            {
                // updateLoadingViewWithPercentage reads this value under the same lock. The third
                // of 8 groups gives 3 / 8 * 100 = 37.5; a total of 0 gives 100.
                std::lock_guard lock(self->barrierForLoading_);
                self->loadingPercentage_ =
                    groupCount > 0 ? float(self->processed_) / float(groupCount) * 100 : 100;
            }
            if (self->shouldStopReadingAlbum_) {
                stop = true;
                return;
            }
            self->addGroup(*group);
        },
        [weak](int) {
            CustomSetting::showInfoOnMonitor("No groups");
            if (auto self = weak.lock()) {
                self->scanning_ = false;
                self->hideLoadingView();
            }
        });
}

void StatusHDDViewController::addGroup(photos::AssetsGroup& group) {
    // numberOfAssets counts only what the current filter lets through, so the filter has to be set
    // before each count.
    group.setAssetsFilter(photos::AssetsFilter::AllPhotos);
    const int64_t photoCount = group.numberOfAssets();
    group.setAssetsFilter(photos::AssetsFilter::AllVideos);
    const int64_t videoCount = group.numberOfAssets();
    if (photoCount <= 0 && videoCount <= 0) return;
    AlbumRecord record;
    record.name = group.name().empty() ? "No Name" : group.name();
    record.thumbnail = group.posterImage();
    if (!record.thumbnail) record.thumbnail = gfx::Image::named("hdd_album_default_cover.png");
    record.photoCount = std::max<int64_t>(0, photoCount);
    record.videoCount = std::max<int64_t>(0, videoCount);
    record.savedPhotos = group.type() == photos::kGroupSavedPhotos;
    // The saved photos group goes to the front and others follow in the order found: A, saved, B
    // becomes saved, A, B.
    if (record.savedPhotos)
        albumInfoArray_.insert(albumInfoArray_.begin(), std::move(record));
    else
        albumInfoArray_.push_back(std::move(record));
}

// The rows are built while the overlay still covers the list, and only then is it hidden.
void StatusHDDViewController::finishScan() {
    scanning_ = false;
    refreshAlbumBlock();
    hideLoadingView();
}

// An earlier timer is dropped first so that just one runs. The null checks allow a call before
// setSummaryBlock has made the views.
void StatusHDDViewController::showLoadingView() {
    loadingUpdateTimer_.reset();
    std::weak_ptr<StatusHDDViewController> weak =
        std::static_pointer_cast<StatusHDDViewController>(shared_from_this());
    loadingUpdateTimer_ = os::Timer::repeating(0.1, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->updateLoadingViewWithPercentage();
    });
    if (loadingView_) loadingView_->setHidden(false);
    if (loadingIndicator_) loadingIndicator_->startAnimating();
}

// Also stops the progress timer; may be called repeatedly, as on leaving the screen after a
// finished scan.
void StatusHDDViewController::hideLoadingView() {
    loadingUpdateTimer_.reset();
    if (loadingView_) loadingView_->setHidden(true);
    if (loadingIndicator_) loadingIndicator_->stopAnimating();
}

void StatusHDDViewController::updateLoadingViewWithPercentage() {
    std::string text;
    {
        // The lock covers only the formatting; the label is changed after its release, so the scan
        // need not wait for that.
        std::lock_guard lock(barrierForLoading_);
        text = os::format("%.1f%%", loadingPercentage_);
    }
    if (percentageLabel_) percentageLabel_->setText(text);
    CustomSetting::showInfoOnMonitor(text);
}

// The base class first sets the page control from the scroll offset, and keepPromptOnVisiblePage
// then reads that page.
void StatusHDDViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    StatusGaugeViewController::scrollViewDidEndDecelerating(scrollView);
    keepPromptOnVisiblePage();
}

void StatusHDDViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
    // A tap on the page control turns the page without a swipe.
    keepPromptOnVisiblePage();
}

void StatusHDDViewController::keepPromptOnVisiblePage() {
    // Without photo access the album page is empty: the prompt to read the albums goes with the
    // page the person looks at.
    if (!readAlbumView_ || !detailScroll_ || !detailPageCtrl_) return;
    const double width = detailScroll_->frame().width();
    gfx::Rect frame = readAlbumView_->frame();
    const int page = detailPageCtrl_->currentPage();
    // Comparing x with the page width tells which page the prompt is on, so repeated calls don't
    // move it twice. With width 400, x = 240 becomes 640 on page 1 and returns to 240 on page 0.
    if (page == 1 && frame.x() < width)
        frame.origin.x += width;
    else if (page == 0 && frame.x() > width)
        frame.origin.x -= width;
    readAlbumView_->setFrame(frame);
    detailScroll_->bringSubviewToFront(readAlbumView_.get());
}
