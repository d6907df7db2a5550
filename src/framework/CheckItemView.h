#pragma once
// The tile of one test in the single-test list: its picture, its title below, and a picture that
// follows the score (pass or abnormal) in the exam mode.
#include <memory>
#include <string>

#include "core/CheckTypes.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

class CheckItemView : public ui::View {
  public:
    CheckItemView();
    // Builds the tile at (x, y) with the width w; h is not used (the tile is w + 56 high).
    void initNewViewWithFrame_itemName_itemImg_itemScore(const gfx::Rect& frame,
                                                         const std::string& itemName,
                                                         const std::string& itemImg,
                                                         CheckScore itemScore);
    void setScore(CheckScore score);
    void setScore_animated(CheckScore score, bool animated);
    CheckScore getScore() const { return testScore_; }
    // Title colour and picture for the mode, inside a 0.25 s animation.
    void changeExamMode(ExamMode mode);
    void setupObjectsWithExamMode(ExamMode mode);
    // The grid cell height for a tile width: width + 49, 0 for no width.
    static float getViewHeightWithWidth(float width);
    void itemTouchedDown() {}
    void itemTouchedUp() {}

    const std::string& imageName() const { return imageName_; }
    const std::shared_ptr<ui::ImageView>& itemImg() const { return itemImg_; }
    const std::shared_ptr<ui::Label>& itemNameLabel() const { return itemNameLabel_; }
    const std::shared_ptr<ui::View>& circleLayerView() const { return circleLayerView_; }

  private:
    std::shared_ptr<ui::View> circleLayerView_;
    std::shared_ptr<ui::ImageView> itemImg_;
    std::shared_ptr<ui::Label> itemNameLabel_;
    CheckScore testScore_ = CheckScoreNotTested;
    std::string imageName_;
};
