#pragma once
// The small panel the CPU, memory and storage status screens lay over themselves to show where the
// device's benchmark score ranks: a share button, a close button, a medal and a fixed text. It
// loads nothing; closing is reported to the host, which removes the panel.
#include <memory>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

class StatusRankViewControllerDelegate {
  public:
    virtual ~StatusRankViewControllerDelegate() = default;
    // The host fades the panel out and removes it.
    virtual void closeRankView() = 0;
};

class StatusRankViewController : public ui::ViewController {
  public:
    // The panel's text, shown as it stands (it is not a format).
    static constexpr const char* kRankText =
        "單核速度： XXX MB/s\n世界排名： YYYYY(前ZZ%%)\n多核速度： XXX MB/s\n世界排名： "
        "YYYYY(前ZZ%%)";

    StatusRankViewController() = default;

    // The host; not owned.
    std::shared_ptr<StatusRankViewControllerDelegate> statusRankViewControllerDelegate() const {
        return delegate_.lock();
    }
    void setStatusRankViewControllerDelegate(std::weak_ptr<StatusRankViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }

    void closePressed();
    // Build the content from the panel's size at the time; each replaces what an earlier
    // appearance built, so the panel shows one set however often it appears.
    void addBtn();
    void addMedal();
    void addLabel();

    bool hidesBottomBarWhenPushed() const { return true; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const std::shared_ptr<ui::Button>& shareBtn() const { return shareBtn_; }
    const std::shared_ptr<ui::Button>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<ui::ImageView>& medalImg() const { return medalImg_; }
    const std::shared_ptr<ui::Label>& rankLabel() const { return rankLabel_; }

  private:
    std::shared_ptr<ui::Button> shareBtn_, closeBtn_;
    std::shared_ptr<ui::ImageView> medalImg_;
    std::shared_ptr<ui::Label> rankLabel_;
    std::weak_ptr<StatusRankViewControllerDelegate> delegate_;
};
