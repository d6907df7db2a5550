#pragma once
// The status tab's page of the model's facts: the model, its size and weight, screen, cameras and
// sensors in four sections, merged from the model's database rows, the catalogue's hardware and
// screen facts and the device facts the maker's server sent. Read once when it loads.
#include <map>
#include <memory>
#include <string>

#include "gfx/Color.h"
#include "ui/ViewController.h"

namespace ui {
class View;
class ScrollView;
}  // namespace ui

class StatusSpecViewController : public ui::ViewController {
  public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool hidesBottomBarWhenPushed() const { return true; }

    void getSpecInformation();
    void setupView();
    std::shared_ptr<ui::View> createItem_value_offset_needLine(const std::string& title,
                                                               const std::string& value,
                                                               float offset, bool needLine);
    std::shared_ptr<ui::View> createItem_Value_Offset_NeedLine(const std::string& title,
                                                               const std::string& value,
                                                               float offset, bool needLine) {
        return createItem_value_offset_needLine(title, value, offset, needLine);
    }

    const std::string& mach() const { return mach_; }
    const std::map<std::string, std::string>& specDict() const { return specDict_; }
    // The value shown for a specification key; empty when it has none.
    std::string specValue(const std::string& key) const;

  private:
    std::string mach_;
    std::map<std::string, std::string> specDict_;
    float screenWidth_ = 0;
    float screenHeight_ = 0;
    gfx::Color mainBackgroundColor_{0.95, 0.95, 0.95, 1};
    std::shared_ptr<ui::ScrollView> scroll_;
};
