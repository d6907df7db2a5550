#pragma once
// The check tab's one-tap page: a progress chart with start and pause above a table with a row
// per test of the run. Start makes the stage runner and asks it for one test after another; each
// result is written to the test's checkup row and shown in its row. No score is posted.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CheckTypes.h"
#include "flows/SubCheckOneTapViewController.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class OneTapCircleView;

class CheckOneTapViewControllerDelegate {
  public:
    virtual ~CheckOneTapViewControllerDelegate() = default;
    virtual void startOneTap() = 0;
    virtual void endOneTap() = 0;
    virtual void needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) = 0;
    // The finished test's position in the run.
    virtual void testFinished(int32_t position) = 0;
};

class CheckOneTapViewController : public ui::ViewController,
                                  public SubCheckOneTapViewControllerDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  public:
    CheckOneTapViewController() = default;
    ~CheckOneTapViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void startOneTapTest();
    void nextTest();
    void breakOneTapTest();
    void endOneTapTest();
    void setupObjectsWithExamMode(ExamMode mode);
    void changeExamMode(ExamMode mode);
    void setObjectsEnabled(bool enabled);
    void setScrollViewBottomMargin(double margin);
    void updateTableViewContentInset();
    static gfx::Color tableStringColor();
    gfx::Color tableStartStringColor() const;

    // ---- the runner's contract ----
    void endTestViewController_Comment(int32_t score,
                                       const std::optional<std::string>& comment) override;
    void needToUpdateScreenEdgesDeferringSystemGestures(uint64_t edges) override;
    int32_t scoreOfTest(CheckType type) override;
    bool hasTest(CheckType type) override;
    void startTest_fullScreen(CheckType type, bool fullScreen) override;
    void stopTest(CheckType type) override;

    // ---- the table ----
    long tableView_numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(
        ui::TableView& table, const ui::IndexPath& path) override;
    double tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
    double tableView_heightForHeaderInSection(ui::TableView&, long) override { return 0; }

    float viewHeight() const { return viewHeight_; }
    void setViewHeight(float height) { viewHeight_ = height; }
    bool isATM() const { return isATM_; }
    void setIsATM(bool atm) { isATM_ = atm; }
    void setCheckOneTapViewControllerDelegate(std::weak_ptr<CheckOneTapViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }

    // State for hosts and tests.
    const std::vector<CheckType>& itemIdArray() const { return itemIdArray_; }
    const std::shared_ptr<SubCheckOneTapViewController>& runner() const { return vc_; }
    const std::shared_ptr<OneTapCircleView>& circleView() const { return circleView_; }
    const std::shared_ptr<ui::TableView>& checkListTable() const { return checkListTable_; }
    bool isTesting() const { return isTesting_; }
    bool isBreakOneTap() const { return isBreakOneTap_; }
    bool isFinishOneTap() const { return isFinishOneTap_; }
    int32_t nextStage() const { return nextStage_; }
    std::optional<std::string> commentOf(CheckType type) const;
    // Why a test screen failed in the latest run (see the runner's).
    std::optional<std::string> failureMessageOf(CheckType type) const;

  private:
    void getTestItem();
    void resetRows();
    void removeRunner(bool normalEnd);
    void restoreAfterRun();
    ui::TableViewCell* rowCell(long row);

    std::shared_ptr<OneTapCircleView> circleView_;
    std::shared_ptr<SubCheckOneTapViewController> vc_;
    std::map<CheckType, std::string> failureMessages_;  // of the latest run, once it ended
    std::shared_ptr<ui::View> checkListBlockView_;
    std::shared_ptr<ui::TableView> checkListTable_;
    std::shared_ptr<ui::Label> priceLabel_;
    float viewWidth_ = 0;
    float viewHeight_ = 0;
    int32_t nextStage_ = 0;
    bool isTesting_ = false, isBreakOneTap_ = false, isFinishOneTap_ = false;
    std::vector<CheckType> itemIdArray_, genItemIdArray_, proItemIdArray_;
    std::map<CheckType, std::string> itemNameDict_;
    std::map<CheckType, int32_t> itemScoreDict_;
    std::map<CheckType, std::string> itemCommentDict_;
    gfx::Rect resultImgBounds_;
    double scrollViewBottomMargin_ = 0;
    bool isATM_ = false;
    std::weak_ptr<CheckOneTapViewControllerDelegate> delegate_;
    bool noticeShown_ = false;
    os::TimerSlot nextTestTimer_;
};
