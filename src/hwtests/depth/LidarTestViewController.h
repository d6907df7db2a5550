#pragma once
// The depth-scanner test: a world-tracking session with scene reconstruction grows a mesh of the
// room as the person sweeps the back of the phone over it; the test passes when, more than 3 s
// after its check started, the mesh holds the target number of vertices, and fails when the
// time-out passes without that. Whichever of the pass, the time-out and the countdown comes first
// is the only one that reports.
#include <memory>
#include <optional>
#include <string>

#include "ar/WorldTracking.h"
#include "framework/ActionTestViewController.h"
#include "os/Timer.h"

namespace ui {
class AlertController;
class Label;
}  // namespace ui

class LidarTestViewController : public ActionTestViewController, public ar::SessionDelegate {
  public:
    // What the session's frame holds: anchors, and over its mesh anchors vertices, faces and
    // normals.
    struct Counts {
        int anchors = 0, vertices = 0, faces = 0, normals = 0;
    };
    static Counts countsOf(const ar::Frame* frame);
    // The badge's text for `vertices` of `target`: "37.5 %", never above "100.0 %".
    static std::string badgeText(int vertices, int target);

    LidarTestViewController();
    ~LidarTestViewController() override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool checkPermission();
    void startCheckLidar();
    void checkLidar();
    // Administrators pause the session with a tap on the scene, and resume it with another.
    void viewDidTapped();
    void stopTest() override;
    void session_didUpdateFrame(ar::Session& session, const ar::Frame& frame) override;

    int targetNumberOfVertices() const { return targetNumberOfVertices_; }
    double testTimeOut() const { return testTimeOut_; }
    bool isChecking() const { return checkTimer_.isValid(); }
    bool isSessionRunning() const;
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }

  protected:
    void initString() override;
    void drawPicture() override;
    void beginTest() override;
    // The points of the room's mesh not yet mapped.
    std::optional<std::string> whatWasMissing() const override;

  private:
    // The camera was refused before: the alert that says so.
    void cameraDenied();
    // The OK of the alert that says the camera is not allowed.
    void cameraRefused();
    void presentDeniedAlert();
    std::shared_ptr<ui::View> mainContainer_, sceneView_, infoView_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<ar::Session> arSession_;
    ar::WorldTrackingConfiguration arConfig_;
    bool isRunning_ = false;
    os::TimerSlot checkTimer_, passTimer_;
    std::optional<double> startDate_;
    int verticesSeen_ = 0;  // at the latest look
    bool waitingForRemovingAnchors_ = true;
    int targetNumberOfVertices_;
    double testTimeOut_;
    std::shared_ptr<ui::AlertController> deniedAlert_;  // until the screen is up
    bool reconstructionMissing_ = false;
    bool missingTold_ = false;
};
