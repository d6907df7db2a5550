#pragma once
// The check tab's single-test list: a tile per offered test of the exam mode, built from the
// checkup table. A tap opens the test's screen full screen; its score lands in the tile, the
// test's checkup row and a score post, and the home web page reloads. It also keeps the counts of
// the kiosk edition's test status.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CheckTypes.h"
#include "framework/TestViewControllerDelegate.h"
#include "ui/LegacyAlerts.h"
#include "ui/ScrollView.h"
#include "ui/SystemSheets.h"
#include "ui/ViewController.h"

class CheckItemView;
class PassTestView;
class TestViewController;

namespace ui {
class GestureRecognizer;
class ImageView;
}  // namespace ui

class CheckListViewControllerDelegate {
  public:
    virtual ~CheckListViewControllerDelegate() = default;
    // After every single test, with the kiosk test status (0-4).
    virtual void singleTestFinished(uint64_t testStatus) = 0;
};

class CheckListViewController : public ui::ViewController,
                                public TestViewControllerDelegate,
                                public ui::ScrollViewDelegate,
                                public ui::AlertViewDelegate,
                                public ui::MailComposeViewControllerDelegate {
  public:
    CheckListViewController() = default;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;

    void setScrollViewBottomMargin(double margin);
    void changeExamMode(ExamMode mode);
    void setupObjectsWithExamMode(ExamMode mode);
    void setObjectsEnabled(bool enabled);
    void resetItem();
    void refreshItemScore();
    void getTestStatusForATM();
    size_t getItemCnt() const { return itemViews_.size(); }
    void createPassTestView();
    void hidePassTestView();

    // A tile's tap, and the test it starts.
    void itemTap(ui::GestureRecognizer& recognizer);
    void startTest(CheckType type);

    void finishTest_updatedScore(CheckType type, CheckScore score) override;

    // The rating prompt's hook after a passed test; asks nothing yet. Its answers (RatingPrompt)
    // and the feedback mail's end are handled here.
    void rateAlert() {}
    bool isRateShowed() const { return isRateShowed_; }
    void alertView_clickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) override;
    void mailComposeController_didFinishWithResult_error(ui::MailComposeViewController& controller,
                                                         ui::MailComposeResult result,
                                                         const std::string* error) override;

    uint64_t testStatus() const { return testStatus_; }
    void setTestStatus(uint64_t status) { testStatus_ = status; }
    bool isATM() const { return isATM_; }
    void setIsATM(bool atm) { isATM_ = atm; }
    // Whether the list keeps a test of this type: the kiosk edition leaves some out.
    bool passesKioskFilter(CheckType type) const;
    void setCheckListViewControllerDelegate(std::weak_ptr<CheckListViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }
    const std::shared_ptr<CheckItemView>& selectedItemView() const { return selectedItemView_; }
    void setSelectedItemView(std::shared_ptr<CheckItemView> tile) {
        selectedItemView_ = std::move(tile);
    }

    // The tile picture of a check type ("" for a type without one).
    static std::string tilePictureForCheckType(CheckType type);

    // State for hosts and tests.
    const std::vector<std::shared_ptr<CheckItemView>>& itemViews() const { return itemViews_; }
    std::shared_ptr<CheckItemView> itemViewForType(CheckType type) const;
    const std::vector<CheckType>& genItemIdArray() const { return genItemIdArray_; }
    const std::vector<CheckType>& proItemIdArray() const { return proItemIdArray_; }
    const std::shared_ptr<ui::ScrollView>& itemScroll() const { return itemScroll_; }
    const std::shared_ptr<TestViewController>& testViewController() const {
        return testViewController_;
    }
    const std::shared_ptr<PassTestView>& passTestView() const { return passTestView_; }
    int32_t checkCntForATM() const { return checkCntForATM_; }
    int32_t checkPassCntForATM() const { return checkPassCntForATM_; }
    double itemViewWidth() const { return itemViewWidth_; }
    double itemViewHeight() const { return itemViewHeight_; }
    double itemSideMargin() const { return itemSideMargin_; }
    double itemInnerMargin() const { return itemInnerMargin_; }
    int32_t itemPerRow() const { return itemPerRow_; }

  private:
    void setupItemList();
    void updateTestStatusFromCounts();
    void countKioskStatusWithResult(CheckType type, CheckScore score);
    void applyBottomInset();

    std::shared_ptr<ui::ScrollView> itemScroll_;
    std::vector<std::shared_ptr<CheckItemView>> itemViews_;
    std::map<CheckType, std::shared_ptr<CheckItemView>> itemViewDict_;
    std::vector<CheckType> genItemIdArray_, proItemIdArray_;
    std::shared_ptr<CheckItemView> selectedItemView_;
    std::shared_ptr<TestViewController> testViewController_;
    std::shared_ptr<PassTestView> passTestView_;
    float pgHeight_ = 0;
    double scrollViewBottomMargin_ = 0;
    int32_t itemPerRow_ = 3;
    double itemSideMargin_ = 0, itemInnerMargin_ = 0, itemViewWidth_ = 0, itemViewHeight_ = 0;
    double scrollMarginY_ = 0, scrollWidth_ = 0, scrollHeight_ = 0;
    int32_t checkCntForATM_ = 0, checkPassCntForATM_ = 0;
    bool isATM_ = false;
    std::weak_ptr<CheckListViewControllerDelegate> delegate_;
    uint64_t testStatus_ = 0;
    bool isRateShowed_ = false;
};
