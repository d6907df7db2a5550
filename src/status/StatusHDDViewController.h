#pragma once
// The storage status screen: the free share in the gauge, the used share as a bar, the stored
// write and read benchmark speeds, and on a second page the photo albums with their photo and
// video counts, read from the photo library once the user allows it.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "os/Timer.h"
#include "status/StatusGaugeViewController.h"
#include "ui/LegacyAlerts.h"

namespace photos {
class AssetsGroup;
}
namespace ui {
class ActivityIndicatorView;
}

class StatusHDDViewController : public StatusGaugeViewController, public ui::AlertViewDelegate {
  public:
    struct AlbumRecord {
        std::string name;
        gfx::Image thumbnail;
        int64_t photoCount = 0, videoCount = 0;
        bool savedPhotos = false;
    };

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // [write speed, read speed]; -1 where none is stored.
    static std::array<int, 2> getHDDScore();
    void checkPermission();
    void requestPermission();
    void readPressed();
    void showHintAlert();
    void showDeniedAlert();
    void alertView_clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
    void readLibrary();
    void refreshAlbumBlock();
    void showLoadingView();
    void hideLoadingView();
    void updateLoadingViewWithPercentage();
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

    bool isAlbumReadable() const { return isAlbumReadable_; }
    bool isScanning() const { return scanning_; }
    bool shouldStopReadingAlbum() const { return shouldStopReadingAlbum_; }
    const std::vector<AlbumRecord>& albumInfoArray() const { return albumInfoArray_; }
    uint64_t totalSize() const { return totalSize_; }
    const std::shared_ptr<ui::View>& readAlbumView() const { return readAlbumView_; }
    const std::shared_ptr<ui::Label>& usedValueLabel() const { return photoValueLabel_; }
    const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }

  protected:
    gfx::Color lineColor() const override { return {0.94, 0.72, 0.14, 1}; }
    std::string gaugePrefixKey() const override { return "LOCALIZE_COMMON_REMAINING"; }
    std::string detailTitleKey() const override { return "LOCALIZE_STATUSHDD_ALLOCATION_TITLE"; }
    int pageCount() const override { return 2; }
    void setSummaryBlock() override;

  private:
    void setAlbumBlock();
    void keepPromptOnVisiblePage();
    // The second pass: one record per group with photos or videos.
    void listGroups(int64_t groupCount);
    void addGroup(photos::AssetsGroup& group);
    void finishScan();

    uint64_t totalSize_ = 0;
    std::shared_ptr<ui::View> usageBarView_, photoBarView_;
    std::shared_ptr<ui::Label> photoTitleLabel_, photoValueLabel_, totalLabel_;
    std::shared_ptr<ui::View> readAlbumView_;
    bool isAlbumReadable_ = false;
    std::vector<AlbumRecord> albumInfoArray_;
    std::shared_ptr<ui::ScrollView> albumListScroll_;
    std::shared_ptr<ui::View> loadingView_;
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
    std::shared_ptr<ui::Label> percentageLabel_;
    os::TimerSlot loadingUpdateTimer_;
    std::mutex barrierForLoading_;
    float loadingPercentage_ = 0;
    bool shouldStopReadingAlbum_ = false;
    bool scanning_ = false;
    int64_t processed_ = 0;
    std::shared_ptr<ui::AlertView> alert_;
};
