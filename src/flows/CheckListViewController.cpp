/*
 * Builds a tile for each offered test, lays out the tiles of one exam mode in a grid, and carries
 * a tap through the test to its stored and reported score. Loading the view makes the tiles once;
 * a mode change only swaps which of them sit in the scroll view. In professional mode a tap must
 * first pass the member gate; startTest then presents the screen that the hooks make, with this
 * controller as its delegate, and finishTest_updatedScore takes the result. The remembered
 * selected tile links the two ends. Tiles, counts and status are separate state, so the order of
 * steps there matters.
 */
#include "flows/CheckListViewController.h"

#include <algorithm>
#include <string>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "flows/CheckFlowHooks.h"
#include "flows/RatingPrompt.h"
#include "framework/CheckItemView.h"
#include "framework/PassTestView.h"
#include "framework/TestViewController.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "services/Analytics.h"
#include "shell/MCPageIndicator.h"
#include "shell/TabShell.h"
#include "ui/Application.h"
#include "ui/GestureRecognizers.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"

namespace {

bool contains(const std::vector<CheckType>& list, CheckType type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

void listLog(const std::string& line) {
    CustomSetting::showInfoOnMonitor(line);
}

// A test skipped because the model lacks its part has nothing left to do: it holds up no grading.
bool lacksPart(CheckType type, CheckScore score) {
    // Only an untested score is left out: once the type has a result, it counts even when its part
    // is reported missing.
    return score == CheckScoreNotTested && CustomSetting::isPartMissing(type);
}

// The kiosk status of counted general tests; the first match wins.
uint64_t kioskStatusOfCounts(int32_t total, int32_t untested, int32_t passed, int32_t failed) {
    // The order settles the overlaps: with no tests at all the first two lines both match, and 0
    // wins. Of 5 tests with 3 passed, 2 untested give 1, 1 untested with 1 failed give 3, and 2
    // failed give 2.
    if (total == untested) return 0;
    if (total == passed) return 4;
    if (failed == 0) return 1;
    return untested > 0 ? 3 : 2;
}

}  // namespace

std::string CheckListViewController::tilePictureForCheckType(CheckType type) {
    static constexpr std::pair<CheckType, const char*> kPictures[] = {
        {0, "checkup_test_dead_pixel"},
        {1, "checkup_test_multitouch"},
        {2, "checkup_test_deadzone"},
        {3, "checkup_test_earphone_mic"},
        {4, "checkup_test_speaker_mic"},
        {5, "checkup_test_calling"},
        {6, "checkup_test_earphone_jack"},
        {7, "checkup_test_accelerometer"},
        {8, "checkup_test_gyroscope"},
        {9, "checkup_test_proximity_sensor"},
        {10, "checkup_test_compass"},
        {11, "checkup_test_HDD"},
        {12, "checkup_test_memory"},
        {13, "checkup_test_specifications"},
        {14, "checkup_test_CPU"},
        {15, "checkup_test_camera"},
        {16, "checkup_test_camera"},
        {17, "checkup_test_vibrator"},
        {18, "checkup_test_flash"},
        {19, "checkup_test_GPS"},
        {20, "checkup_test_3G"},
        {22, "checkup_test_wifi"},
        {24, "checkup_test_bluetooth"},
        {25, "checkup_test_mic"},
        {27, "checkup_test_home_button"},
        {29, "checkup_test_silent_volume_switch"},
        {30, "checkup_test_sleep_button"},
        {31, "checkup_test_receiver_mic"},
        {32, "checkup_test_mic"},
        {33, "checkup_test_silent_volume"},
        {35, "checkup_test_3DTouch"},
        {36, "checkup_test_mic"},
        {37, "checkup_test_mic"},
        {38, "checkup_test_connector"},
        {47, "checkup_test_barometer"},
        {49, "checkup_test_nfc"},
        {50, "checkup_test_touch_id"},
        {54, "checkup_test_battery_pro"},
        {55, "checkup_test_speaker_mic_pro"},
        {56, "checkup_test_receiver_mic_pro"},
        {57, "checkup_test_mic_pro"},
        {58, "checkup_test_mic_pro"},
        {59, "checkup_test_mic_pro"},
        {60, "checkup_test_mic_pro"},
        {68, "checkup_test_camera"},
        {70, "checkup_test_wireless"},
        {89, "checkup_test_screendisplay_pro"},
        {97, "checkup_test_face_id"},
        {106, "checkup_test_camera"},
        {114, "checkup_test_lidar"},
        {502, "checkup_test_deadzone_pro"},
        {518, "checkup_test_flash_pro"},
        {519, "checkup_test_GPS_pro"},
        {520, "checkup_test_3G_pro"},
        {522, "checkup_test_wifi_pro"},
        {535, "checkup_test_3DTouch_pro"},
        {549, "checkup_test_nfc_pro"},
        {2015, "checkup_test_facedetection"},
        {2016, "checkup_test_facedetection"},
    };
    for (const auto& [id, name] : kPictures)
        if (id == type) return name;
    return {};
}

void CheckListViewController::viewDidLoad() {
    setTitle("CheckList");
    // Must come first: it makes the scroll view, the tile sizes and the id lists that the exam
    // mode layout works from.
    setupItemList();
    setupObjectsWithExamMode(CustomSetting::sharedInstance().examMode());
}

void CheckListViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    auto& settings = CustomSetting::sharedInstance();
    if (settings.needToRefreshCheckList()) {
        refreshItemScore();
        // Cleared only after the refresh, so that each request is served once and later
        // appearances skip the work.
        settings.setNeedToRefreshCheckList(false);
    }
    services::Analytics::shared().setScreenName("CheckList", "CheckListViewController");
}

bool CheckListViewController::passesKioskFilter(CheckType type) const {
    // The tiles are chosen once, while the view loads, so setIsATM must be called before that to
    // affect the list. A later change reaches only the recount in getTestStatusForATM.
    return !isATM_ ||
           (type != CheckTypeSpec && type != CheckTypeNFC && type != CheckTypeWirelessCharge);
}

void CheckListViewController::setupItemList() {
    view()->setBackgroundColor(gfx::Color::clear());
    ui::View* parentView = parentViewController() && parentViewController()->isViewLoaded()
                               ? parentViewController()->view().get()
                               : nullptr;
    // The page indicator is looked up among the parent's subviews, and its height is taken off the
    // list's height. Without a loaded parent, or without an indicator in it, the height stays 0.
    pgHeight_ = 0;
    if (parentView) {
        for (const auto& sub : parentView->subviews())
            if (dynamic_cast<MCPageIndicator*>(sub.get())) {
                pgHeight_ = static_cast<float>(sub->frame().height());
                break;
            }
    }
    scrollWidth_ = ui::Screen::main().bounds().width();
    scrollHeight_ =
        (parentView ? parentView->bounds().height() : view()->bounds().height()) - pgHeight_;
    itemPerRow_ = CustomUtil::isiPad() ? 4 : 3;
    itemSideMargin_ = 0.08 * scrollWidth_;
    itemInnerMargin_ = 0.05 * scrollWidth_;
    // What remains after both side margins and the gaps between tiles is shared out evenly. At a
    // width of 375 with 3 per row, the sides are 30 and the gaps 18.75, so a tile is (375 - 60 -
    // 37.5) / 3 = 92.5 wide.
    itemViewWidth_ =
        (scrollWidth_ - 2 * itemSideMargin_ - itemInnerMargin_ * (itemPerRow_ - 1)) / itemPerRow_;
    // Wide screens cap the tile at 120 and give the rest to the margins. Two sides of 8 units and
    // n - 1 gaps of 5 make 5n + 11 units. At a width of 768 with 4 per row, the first result is
    // 132.48, so the unit becomes (768 - 480) / 31, about 9.29, with sides near 74.3 and gaps near
    // 46.5.
    if (itemViewWidth_ > 120) {
        itemViewWidth_ = 120;
        // The row then fills the width with margins in the proportion 8 : 5.
        const double unit = (scrollWidth_ - 120.0 * itemPerRow_) / (5.0 * itemPerRow_ + 11);
        itemSideMargin_ = 8 * unit;
        itemInnerMargin_ = 5 * unit;
    }
    itemViewHeight_ = CheckItemView::getViewHeightWithWidth(static_cast<float>(itemViewWidth_));
    scrollMarginY_ = 0.05 * scrollHeight_;

    itemScroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, scrollWidth_, scrollHeight_));
    // shared_from_this needs this controller to be owned by a shared_ptr already, so it cannot be
    // loaded as a plain stack object. The cast is dynamic because it crosses from one base class
    // to another.
    itemScroll_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
    view()->addSubview(itemScroll_);

    const auto available = CustomSetting::allAvailableTests();
    const auto professional = CustomSetting::allProfessionalTests();
    // The tap handlers hold the controller weakly: it owns the tiles, and a strong reference in
    // their recognisers would keep it alive through its own children.
    std::weak_ptr<CheckListViewController> weak =
        std::static_pointer_cast<CheckListViewController>(shared_from_this());
    for (const auto& [id, score] : CustomSetting::supportedTestScores()) {
        // The order of the score table becomes the order of the tiles, as ids are appended as they
        // are met.
        if (!passesKioskFilter(id) || !contains(available, id)) continue;
        const bool isPro = contains(professional, id);
        auto& list = isPro ? proItemIdArray_ : genItemIdArray_;
        list.push_back(id);
        // The index within the tile's own list, so general and professional tests each fill a grid
        // from the top. With 3 per row, index 4 lands in the second column of the second row.
        const size_t j = list.size() - 1;
        const double x = itemSideMargin_ +
                         static_cast<double>(j % itemPerRow_) * (itemViewWidth_ + itemInnerMargin_);
        const double y = scrollMarginY_ + static_cast<double>(j / itemPerRow_) *
                                              (itemViewHeight_ + itemInnerMargin_);
        auto tile = std::make_shared<CheckItemView>();
        tile->initNewViewWithFrame_itemName_itemImg_itemScore(
            {x, y, itemViewWidth_, itemViewHeight_}, TestUtil::getTestName(id),
            tilePictureForCheckType(id), score < 0 ? CheckScoreNotTested : score);
        // Only general tests feed the kiosk counts, and one skipped for a missing part is left out
        // so that it cannot hold the status back.
        if (!isPro && !lacksPart(id, score)) {
            if (score == CheckScoreNotTested) ++checkCntForATM_;
            if (score == CheckScorePassed) ++checkPassCntForATM_;
        }
        // The tag carries the check type: itemTap reads it to start the test, and refreshItemScore
        // matches stored scores by it.
        tile->setTag(id);
        tile->setUserInteractionEnabled(true);
        auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& r) {
            if (auto self = weak.lock()) self->itemTap(r);
        });
        tap->setNumberOfTapsRequired(1);
        tap->setNumberOfTouchesRequired(1);
        tile->addGestureRecognizer(tap);
        // The map keeps the tiles of both modes alive. None is in the scroll view yet;
        // setupObjectsWithExamMode adds those of its mode.
        itemViewDict_[id] = tile;
    }
    updateTestStatusFromCounts();
}

void CheckListViewController::updateTestStatusFromCounts() {
    // The total is taken afresh from the tiles, with the same exclusion as the counts made in
    // setupItemList, so that the two can be compared.
    int32_t general = 0;
    for (CheckType id : genItemIdArray_) {
        const auto tile = itemViewForType(id);
        if (tile && !lacksPart(id, tile->getScore())) ++general;
    }
    // Untested is compared first, so an empty general list gives 0 and not 4. With 5 general
    // tests, 5 untested give 0, 5 passed give 4, and 3 passed with 2 untested give 1.
    testStatus_ = general == checkCntForATM_ ? 0 : general == checkPassCntForATM_ ? 4 : 1;
}

void CheckListViewController::countKioskStatusWithResult(CheckType type, CheckScore score) {
    // Counted over the general tiles with this result in, so that a failure is never sent as
    // "no failure, some untested" and a test run twice is not counted twice.
    int32_t untested = 0, passed = 0, failed = 0, total = 0;
    for (CheckType id : genItemIdArray_) {
        auto tile = itemViewForType(id);
        if (!tile) continue;
        // The finished test's tile still shows its old score at this point, so the new one stands
        // in for it. With one tile passed and this one now failed, the counts are 1 passed, 1
        // failed and 0 untested, which makes status 2. A professional type matches no id here and
        // leaves the tally to the tiles.
        const CheckScore s = id == type ? score : tile->getScore();
        if (lacksPart(id, s)) continue;
        if (s == CheckScorePassed) ++passed;
        if (s == CheckScoreFailed) ++failed;
        if (s == CheckScoreNotTested) ++untested;
        ++total;
    }
    checkCntForATM_ = untested;
    checkPassCntForATM_ = passed;
    testStatus_ = kioskStatusOfCounts(total, untested, passed, failed);
}

void CheckListViewController::applyBottomInset() {
    // Before the view loads there is no scroll view; the margin stays stored, and
    // setupObjectsWithExamMode applies it later.
    if (!itemScroll_) return;
    itemScroll_->setContentInset({0, 0, scrollViewBottomMargin_, 0});
}

void CheckListViewController::setScrollViewBottomMargin(double margin) {
    scrollViewBottomMargin_ = margin;
    applyBottomInset();
}

void CheckListViewController::changeExamMode(ExamMode mode) {
    std::weak_ptr<CheckListViewController> weak =
        std::static_pointer_cast<CheckListViewController>(shared_from_this());
    ui::View::animate(0.25, [weak, mode] {
        if (auto self = weak.lock()) self->setupObjectsWithExamMode(mode);
    });
}

void CheckListViewController::setupObjectsWithExamMode(ExamMode mode) {
    // The tiles only leave the scroll view. They stay in itemViewDict_ with their scores and
    // recognisers, so switching back needs no rebuilding.
    for (auto& tile : itemViews_) tile->removeFromSuperview();
    itemViews_.clear();
    // Any other mode leaves the list empty.
    if (mode == ExamModeGeneral || mode == ExamModeProfessional) {
        const auto& ids = mode == ExamModeGeneral ? genItemIdArray_ : proItemIdArray_;
        for (CheckType id : ids)
            if (auto it = itemViewDict_.find(id); it != itemViewDict_.end())
                itemViews_.push_back(it->second);
    }
    double lastY = 0;
    for (size_t j = 0; j < itemViews_.size(); ++j) {
        const double x = itemSideMargin_ +
                         static_cast<double>(j % itemPerRow_) * (itemViewWidth_ + itemInnerMargin_);
        // After the loop this holds the top of the last row, from which the content height
        // follows. With 7 tiles at 3 per row, the last index 6 is in row 2, so the top is the
        // margin plus two tile heights and two gaps.
        lastY = scrollMarginY_ +
                static_cast<double>(j / itemPerRow_) * (itemViewHeight_ + itemInnerMargin_);
        auto& tile = itemViews_[j];
        tile->setFrame({x, lastY, itemViewWidth_, itemViewHeight_});
        tile->changeExamMode(mode);
        if (itemScroll_) itemScroll_->addSubview(tile);
    }
    if (!itemScroll_) return;
    // An empty list still gets the height of one tile. Room below the last row comes from the
    // bottom inset, not from this size.
    itemScroll_->setContentSize(
        {scrollWidth_, itemViews_.empty() ? itemViewHeight_ : lastY + itemViewHeight_});
    applyBottomInset();
    itemScroll_->setContentOffset({0, 0});
}

void CheckListViewController::setObjectsEnabled(bool enabled) {
    // Reaches only the tiles laid out for the current mode; those of the other mode keep their
    // recognisers as they were.
    for (auto& tile : itemViews_)
        for (auto& recognizer : tile->gestureRecognizers()) recognizer->setEnabled(enabled);
}

std::shared_ptr<CheckItemView> CheckListViewController::itemViewForType(CheckType type) const {
    auto it = itemViewDict_.find(type);
    return it == itemViewDict_.end() ? nullptr : it->second;
}

void CheckListViewController::touchesBegan(const ui::Touches& touches, const ui::Event& event) {
    listLog("touchesBegan");
    // The touch holds its view weakly, so a view that is gone, or one that is not a tile, gives
    // null and is passed over.
    for (const auto& touch : touches)
        if (auto tile = std::dynamic_pointer_cast<CheckItemView>(touch.view.lock())) {
            listLog("touchesBegan CheckItemView");
            tile->itemTouchedDown();
        }
    ui::ViewController::touchesBegan(touches, event);
}

void CheckListViewController::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
    for (const auto& touch : touches)
        if (auto tile = std::dynamic_pointer_cast<CheckItemView>(touch.view.lock()))
            tile->itemTouchedUp();
    ui::ViewController::touchesEnded(touches, event);
}

void CheckListViewController::itemTap(ui::GestureRecognizer& recognizer) {
    auto* tile = dynamic_cast<CheckItemView*>(recognizer.view());
    if (!tile) return;
    // The gate is asked on every tap in professional mode. As the completion passed is null, a
    // successful sign-in does not start the test by itself: the user has to tap the tile again.
    if (CustomSetting::sharedInstance().examMode() == ExamModeProfessional &&
        !CheckFlowHooks::shared()
             .memberGate()
             ->checkMemberForProfessionalTestInViewController_alertViewCompletion(
                 shared_from_this(), nullptr))
        return;
    // Set before startTest, which clears it again when no screen can be made; otherwise it stays
    // until finishTest_updatedScore has put the score into this tile.
    selectedItemView_ = std::static_pointer_cast<CheckItemView>(tile->shared_from_this());
    startTest(tile->tag());
}

void CheckListViewController::startTest(CheckType type) {
    // A type whose subsystem has no screen yet opens nothing: nothing may be presented that this
    // tap did not make.
    auto screen = CheckFlowHooks::shared().makeScreen(type);
    if (!screen) {
        listLog(os::format("Test %d is not available", type));
        selectedItemView_.reset();
        return;
    }
    // Keeps the display awake during the test; finishTest_updatedScore turns the idle timer back
    // on. It comes after the check for a screen, so that a tap which opens nothing leaves the
    // timer alone.
    ui::Application::shared().setIdleTimerDisabled(true);
    testViewController_ = screen;
    // The id and the delegate are set before the screen is presented, so that it knows its type
    // and where to report from the start.
    screen->setTestId(type);
    screen->setTestViewControllerDelegate(
        std::dynamic_pointer_cast<TestViewControllerDelegate>(shared_from_this()));
    screen->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The block owns the screen but holds this controller weakly: if the controller is gone when
    // the block runs, nothing is presented and no settings change.
    CustomUtil::runBlockInMainThread([weak, screen, type] {
        auto self = weak.lock();
        if (!self) return;
        auto& settings = CustomSetting::sharedInstance();
        settings.setTestingID(type);
        settings.setMakerIconPressable(false);
        settings.showMakerIconForFullScreenTest();
        self->presentViewController(screen, true, [] {
            CustomSetting::sharedInstance().bringMonitorToFront();
            CustomSetting::sharedInstance().bringMakerIconToFront();
        });
        // Raises the icon once more after 0.1 seconds, without waiting for the presentation's
        // completion.
        os::Queue::main().after(0.1,
                                [] { CustomSetting::sharedInstance().bringMakerIconToFront(); });
    });
    // A badge left from an earlier pass, even one already faded out, is removed so that it is not
    // there when this test closes.
    if (passTestView_) {
        passTestView_->removeFromSuperview();
        passTestView_.reset();
    }
}

void CheckListViewController::finishTest_updatedScore(CheckType type, CheckScore score) {
    auto& settings = CustomSetting::sharedInstance();
    // From here the settings changed by startTest are undone: the testing id, the icon and,
    // further down, the idle timer.
    settings.setTestingID(std::nullopt);
    CustomUtil::runBlockInMainThread([] {
        CustomSetting::sharedInstance().setMakerIconPressable(true);
        CustomSetting::sharedInstance().showMakerIconForMainScreen();
    });
    services::Analytics::shared().logEvent(
        "CheckListScore",
        {{"Action", os::format("%d", type)}, {"Label", os::format("%d", score)}, {"Value", score}});

    // Must run before the tile takes the score, and before the delegate is told, as it works out
    // the status sent there. The delegate is called before the score is saved, so in its callback
    // the tile and the stored row may still hold the old value.
    countKioskStatusWithResult(type, score);
    if (auto delegate = delegate_.lock()) delegate->singleTestFinished(testStatus_);

    // Null when the test was not started from a tile. The score is then still saved and posted,
    // but no tile changes here.
    if (selectedItemView_) selectedItemView_->setScore(score);
    CustomSetting::saveScore(type, score);
    CustomAPI::postCheckupScore_toMethod_target(
        {{"uuid", CustomUtil::getOpenUUID()},
         {"scores", os::Value::array({{{"item_id", os::format("%d", type)},
                                       {"score", os::format("%d", score)}}})}});
    // Dropped so that a later result cannot land in this tile.
    selectedItemView_.reset();
    ui::Application::shared().setIdleTimerDisabled(false);
    // Comes after the save, so that the page is not reloaded ahead of the new score. There may be
    // no tab shell at the root, hence the check.
    if (auto* shell = TabShell::rootOfApplication()) shell->loadHomeRequestOnWebView();
    if (score == CheckScorePassed && !isRateShowed_) rateAlert();
}

void CheckListViewController::alertView_clickedButtonAtIndex(ui::AlertView& alertView,
                                                             long buttonIndex) {
    RatingPrompt::alertView_clickedButtonAtIndex(
        alertView, buttonIndex,
        std::static_pointer_cast<CheckListViewController>(shared_from_this()));
}

void CheckListViewController::mailComposeController_didFinishWithResult_error(
    ui::MailComposeViewController& controller, ui::MailComposeResult result,
    const std::string* error) {
    os::SystemLog::shared().write(os::format("mailComposeController result:%ld error:%@",
                                             static_cast<long>(result),
                                             error ? *error : std::string("(null)")));
    // Whatever the result, a cancelled or failed mail included, the composer is dismissed; the
    // outcome is only logged. The weak reference skips a composer that has gone by the time the
    // block runs.
    std::weak_ptr<ui::ViewController> weak = controller.shared_from_this();
    CustomUtil::runBlockInMainThread([weak] {
        if (auto composer = weak.lock()) composer->dismissViewControllerAnimated(true);
    });
}

void CheckListViewController::resetItem() {
    CustomSetting::resetAllScores();
    // Goes through the map and not itemViews_, so the tiles of the mode not on show are reset as
    // well. The kiosk counts and status are not touched here; getTestStatusForATM works them out
    // again from the stored scores.
    for (auto& [id, tile] : itemViewDict_) tile->setScore(CheckScoreNotTested);
    if (auto* shell = TabShell::rootOfApplication()) shell->loadHomeRequestOnWebView();
}

void CheckListViewController::refreshItemScore() {
    for (const auto& [id, score] : CustomSetting::supportedTestScores()) {
        // Stored rows are paired with tiles by tag, and a row without a tile on show is passed
        // over. There is one tile per type, so the search stops at the first match.
        for (auto& tile : itemViews_)
            if (tile->tag() == id) {
                tile->setScore(score);
                break;
            }
    }
}

void CheckListViewController::getTestStatusForATM() {
    // The counts are members, so they start from zero on each call; otherwise a second call would
    // add to the first. This recount reads the stored scores and not the tiles, so it does not
    // need the view to be loaded.
    checkCntForATM_ = 0;
    checkPassCntForATM_ = 0;
    int32_t failed = 0, total = 0;
    const auto available = CustomSetting::allAvailableTests();
    const auto professional = CustomSetting::allProfessionalTests();
    for (const auto& [id, score] : CustomSetting::supportedTestScores()) {
        // The same choice of tests as the general tiles in setupItemList; a filter changed in one
        // place must be changed in the other, or the status would cover different tests.
        if (!passesKioskFilter(id) || !contains(available, id) || contains(professional, id) ||
            lacksPart(id, score))
            continue;
        if (score == CheckScorePassed) ++checkPassCntForATM_;
        if (score == CheckScoreFailed) ++failed;
        if (score == CheckScoreNotTested) ++checkCntForATM_;
        ++total;
    }
    testStatus_ = kioskStatusOfCounts(total, checkCntForATM_, checkPassCntForATM_, failed);
}

void CheckListViewController::createPassTestView() {
    // Only one badge may sit in the view, so an earlier one is taken out before the pointer is
    // overwritten.
    if (passTestView_) passTestView_->removeFromSuperview();
    const double width = ui::Screen::main().bounds().width();
    const auto side = static_cast<double>(static_cast<float>(0.7 * width));
    ui::View* parentView = parentViewController() && parentViewController()->isViewLoaded()
                               ? parentViewController()->view().get()
                               : view().get();
    // A square of 0.7 of the screen width, centred in the area without the page indicator. At a
    // width of 375 the side is 262.5 and the left edge 56.25.
    passTestView_ = std::make_shared<PassTestView>(gfx::Rect(
        (width - side) / 2, ((parentView->bounds().height() - pgHeight_) - side) / 2, side, side));
    view()->addSubview(passTestView_);

    const double inner = 0.7 * side;
    auto frames = std::make_shared<ui::ImageView>(
        gfx::Rect((side - inner) / 2, (side - inner) / 2, inner, inner));
    std::vector<gfx::Image> images;
    for (int i = 0; i <= 29; ++i)
        if (auto image = gfx::Image::named(os::format("checkup_result_s_pass02_%02d", i)))
            images.push_back(image);
    // The last picture is repeated 30 times to hold the end of the animation. With all pictures
    // found, 60 frames in 2.5 seconds give 1.25 seconds of movement and 1.25 of standstill. A
    // picture that is not found is left out, which makes the remaining frames last longer.
    if (auto hold = gfx::Image::named("checkup_result_s_pass02_30"))
        for (int i = 0; i < 30; ++i) images.push_back(hold);
    // Shown during the fade-in, as the animation starts only when that has ended.
    frames->setImage(gfx::Image::named("checkup_result_s_pass02_00"));
    frames->setAnimationImages(std::move(images));
    frames->setAnimationDuration(2.5);
    frames->setAnimationRepeatCount(0);
    passTestView_->addSubview(frames);

    passTestView_->setAlpha(0);
    std::weak_ptr<PassTestView> badge = passTestView_;
    std::weak_ptr<CheckListViewController> weak =
        std::static_pointer_cast<CheckListViewController>(shared_from_this());
    ui::View::animate(
        0.25,
        [badge] {
            if (auto b = badge.lock()) b->setAlpha(1);
        },
        [frames, weak](bool) {
            frames->startAnimating();
            // Counted from the start of the animation, so with all pictures present the fade-out
            // begins within the standstill, 0.25 seconds after the movement ends.
            os::Queue::main().after(1.5, [weak] {
                if (auto self = weak.lock()) self->hidePassTestView();
            });
        });
}

void CheckListViewController::hidePassTestView() {
    // startTest may have dropped the badge while the timer was running.
    if (!passTestView_) return;
    std::weak_ptr<PassTestView> badge = passTestView_;
    ui::View::animate(0.25, [badge] {
        // The badge is only made transparent; it stays in the view until startTest or the next
        // createPassTestView removes it.
        if (auto b = badge.lock()) b->setAlpha(0);
    });
}
