#pragma once
// The screens that wait for one physical event each: a headset plugged or pulled, the screenshot
// button pair, the home button, a volume step up then down, the ring/silent switch moved twice, the
// charging cable plugged or pulled, the proximity sensor covered or uncovered. Each passes on its
// event and fails when its 10-second countdown ends.
#include <memory>
#include <optional>
#include <string>

#include "framework/ActionTestViewController.h"
#include "hw/AudioRoute.h"
#include "os/NotificationCenter.h"
#include "os/Timer.h"

namespace ui {
class ImageView;
}

class EarphoneJackTestViewController : public ActionTestViewController {
  public:
    void stopTest() override;
    void closePressed() override;
    void checkPlugged();

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The plug going in, or coming out when one was in.
    std::optional<std::string> whatWasMissing() const override;

  private:
    std::shared_ptr<ui::ImageView> phoneImg_;
    os::TimerSlot jackTimer_;
    bool isPlugged_ = false;
};

class SleepBtnTestViewController : public ActionTestViewController {
  public:
    // 0 the top button, 1 the side button, 2 the side button with volume up.
    uint64_t sleepButtonTestType() const { return sleepButtonTestType_; }
    // The kind a model has, from its identifier ("iPhone8,4").
    static uint64_t sleepButtonTestTypeOf(const std::string& machRawName);
    void stopTest() override;

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The screenshot of the model's button pair.
    std::optional<std::string> whatWasMissing() const override;

  private:
    std::shared_ptr<ui::ImageView> phoneImage_;
    uint64_t sleepButtonTestType_ = 0;
    os::NotificationCenter::Token screenshotToken_;
};

class HomeBtnTestViewController : public ActionTestViewController {
  public:
    void stopTest() override;

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    std::optional<std::string> whatWasMissing() const override;

  private:
    std::shared_ptr<ui::ImageView> phoneImage_;
    std::shared_ptr<ui::ImageView> fingerImage_;
    std::vector<os::NotificationCenter::Token> tokens_;
    // Set when the device locks: the app leaving the foreground then was not the home button.
    bool locking_ = false;
};

class VolumeBtnTestViewController : public ActionTestViewController {
  public:
    void viewDidLoad() override;
    void stopTest() override;
    void checkVolume(float volume);
    void checkVolumeWithUpDown(int direction);
    void updateObjects();
    void applicationDidBecomeActive();
    const std::string& comment() const { return comment_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The button of the step not yet seen: up, or down after it.
    std::optional<std::string> whatWasMissing() const override;

  private:
    std::shared_ptr<ui::ImageView> phoneImage_;
    bool isVolUpPass_ = false, isVolDownPass_ = false;
    bool volIinit_ = false;
    std::optional<double> firstPressDate_;
    bool isVolumeSet_ = false;
    float preVolLV_ = 0;
    bool startTest_ = false;
    hw::AudioRoute::Token volumeToken_;
    os::NotificationCenter::Token activeToken_;
};

class MuteTestViewController : public ActionTestViewController {
  public:
    void stopTest() override;
    void muteButtonPressedInBasic();
    void updateObjects();
    const std::string& comment() const { return comment_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The first change, or the change back.
    std::optional<std::string> whatWasMissing() const override;

  private:
    std::shared_ptr<ui::ImageView> phoneImage_;
    std::optional<double> firstSwitchDate_;
    float timeToWait_ = 1.0f;
};

class ConnectorTestViewController : public ActionTestViewController {
  public:
    ConnectorTestViewController();
    ~ConnectorTestViewController() override;
    void stopTest() override;
    void setFirstTimeFlag();
    void checkPlugged();
    bool checkFlag() const { return checkFlag_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The cable going in, or coming out when the battery charged at set-up.
    std::optional<std::string> whatWasMissing() const override;

  private:
    // Plugged: the battery charges or is full through the cable.
    static bool pluggedNow();
    std::shared_ptr<ui::ImageView> phoneImg_;
    os::TimerSlot jackTimer_;
    bool isPlugged_ = false;
    bool checkFlag_ = false;
    std::string monitoringUser_;
};

class ApproachTestViewController : public ActionTestViewController {
  public:
    void stopTest() override;
    void changeProximity();
    bool showsEarAnimation() const { return earAnimation_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The sensor's other state than the one it read at the start, or the sensor itself.
    std::optional<std::string> whatWasMissing() const override;

  private:
    void startAnimation();
    void initSensor();
    std::shared_ptr<ui::ImageView> phoneImage_;
    std::shared_ptr<ui::ImageView> handImage_;
    gfx::Rect handHome_;
    bool earAnimation_ = false;
    bool sensorOn_ = false;
    bool startedNear_ = false;  // what the sensor read when the screen began watching
    os::NotificationCenter::Token proximityToken_;
};

// Registers the screens above (and the screen and touch tests beside them) with the check flows.
void registerButtonTestScreens();
