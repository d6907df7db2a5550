/*
 * Runs a world-tracking session that meshes the room and polls the mesh until it holds enough
 * vertices. drawPicture builds the hidden views and starts the session; beginTest, once the camera
 * is allowed, starts a timer whose checkLidar counts the current frame's mesh and either schedules
 * the pass or fails on time-out. The first frame delivered to the delegate fades the scene and
 * badge in. Where scene reconstruction is unsupported, drawPicture builds none of this and
 * viewDidAppear reports the failure. stopTest cancels both timers before it pauses the session, so
 * neither can report afterwards.
 */
#include "hwtests/depth/LidarTestViewController.h"

#include <algorithm>
#include <cstring>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestSpec.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Path.h"
#include "hwtests/camera/CameraScreenSupport.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/NumberText.h"
#include "os/SystemLog.h"
#include "os/Value.h"
#include "ui/AlertController.h"
#include "ui/GestureRecognizers.h"
#include "ui/Label.h"

namespace {

// A mesh that reaches the target early still waits this long. The comparison in checkLidar is
// strict, so with looks every 0.25 s the pass falls on the first look after 3 s, not on one at
// exactly 3 s.
constexpr double kSettleSeconds = 3;

// Draws the session's mesh as wire outlines seen from above, as the scanner builds it.
class MeshView : public ui::View {
  public:
    // The view holds the session weakly, so it never keeps alive a session its controller has let
    // go; draw then finds nothing to lock and leaves only the background.
    explicit MeshView(std::weak_ptr<ar::Session> session) : session_(std::move(session)) {}

    void draw(gfx::Context& context) override {
        ui::View::draw(context);
        auto session = session_.lock();
        auto frame = session ? session->currentFrame() : nullptr;
        if (!frame) return;
        const gfx::Rect b = bounds();
        context.setStrokeColor(gfx::Color{0.3, 0.9, 0.5, 0.8});
        context.setLineWidth(0.5);
        // The cap is shared by all anchors of one draw. A face skipped for a bad vertex counts
        // towards it too, because continue still runs the loop's ++drawn.
        constexpr int kMaxFaces = 3000;  // enough to show the mesh growing
        int drawn = 0;
        for (const auto& anchor : frame->anchors) {
            auto mesh = std::dynamic_pointer_cast<const ar::MeshAnchor>(anchor);
            if (!mesh) continue;
            const ar::MeshGeometry& g = mesh->geometry();
            // Indices are read below as uint32_t, so buffers with any other index width are passed
            // over.
            if (!g.vertices.buffer || !g.faces.buffer || g.faces.bytesPerIndex != 4) continue;
            // Copies the three floats of vertex i, or returns false when the index or its 12 bytes
            // fall outside the buffer. The vertex stride may be larger than 12, so the position is
            // found by stride and not by packing.
            const auto vertex = [&](uint32_t i, float out[3]) {
                const size_t at = static_cast<size_t>(g.vertices.offset) +
                                  static_cast<size_t>(i) * static_cast<size_t>(g.vertices.stride);
                if (i >= static_cast<uint32_t>(g.vertices.count) ||
                    at + 12 > g.vertices.buffer->size())
                    return false;
                // memcpy is used because offset and stride need not leave the floats aligned for a
                // direct read.
                std::memcpy(out, g.vertices.buffer->data() + at, 12);
                return true;
            };
            const size_t perFace = static_cast<size_t>(g.faces.indexCountPerPrimitive) * 4;
            for (int f = 0; f < g.faces.count && drawn < kMaxFaces; ++f, ++drawn) {
                const size_t at = static_cast<size_t>(f) * perFace;
                // Only triangles are drawn: 3 indices of 4 bytes make the 12 bytes that index[3]
                // holds. The first face that runs past the buffer ends this anchor, as those after
                // it would lie further out still.
                if (at + perFace > g.faces.buffer->size() || perFace != 12) break;
                uint32_t index[3];
                std::memcpy(index, g.faces.buffer->data() + at, 12);
                float p[3][3];
                if (!vertex(index[0], p[0]) || !vertex(index[1], p[1]) || !vertex(index[2], p[2]))
                    continue;
                // Metres about the phone, two metres either way across the view.
                const auto place = [&](const float* v) {
                    // x goes across and z down; the height v[1] is dropped, which gives the view
                    // from above. In a view 400 wide, x = 1 lands at 200 + 0.5 * 200 = 300 and x =
                    // 2 on the right edge at 400.
                    return gfx::Point{b.width() / 2 + v[0] / 2.0 * b.width() / 2,
                                      b.height() / 2 + v[2] / 2.0 * b.height() / 2};
                };
                gfx::Path triangle = gfx::Path::polygon({place(p[0]), place(p[1]), place(p[2])});
                context.stroke(triangle);
            }
        }
    }

  private:
    std::weak_ptr<ar::Session> session_;
};

}  // namespace

// The target and the time-out are read from the rules once, so both stay fixed for the life of
// this screen.
LidarTestViewController::LidarTestViewController()
    : arSession_(ar::Session::create()),
      targetNumberOfVertices_(
          static_cast<int>(os::intValue(TestSpec::rule("kCheckRuleLidarVerticesPassCount")))),
      testTimeOut_(os::doubleValue(TestSpec::rule("kCheckRuleLidarTimeOut"))) {}

// Covers a screen destroyed without stopTest, so the session is not left running.
LidarTestViewController::~LidarTestViewController() {
    arSession_->pause();
}

// A null frame, as before the session has delivered one, gives all zeros. The anchor count takes
// in anchors of every kind, while the other three add up mesh anchors alone.
LidarTestViewController::Counts LidarTestViewController::countsOf(const ar::Frame* frame) {
    Counts c;
    if (!frame) return c;
    c.anchors = static_cast<int>(frame->anchors.size());
    for (const auto& anchor : frame->anchors) {
        auto mesh = std::dynamic_pointer_cast<const ar::MeshAnchor>(anchor);
        if (!mesh) continue;
        c.vertices += mesh->geometry().vertices.count;
        c.faces += mesh->geometry().faces.count;
        c.normals += mesh->geometry().normals.count;
    }
    return c;
}

// 750 of 2000 gives 37.5, and 3000 of 2000 is capped at 100. Multiplying by 100.0 first makes the
// sum a double, so the division keeps its fraction. A target of zero or less avoids the division
// and reads 100 as soon as there is one vertex.
std::string LidarTestViewController::badgeText(int vertices, int target) {
    const double percent =
        target > 0 ? std::min(100.0 * vertices / target, 100.0) : (vertices > 0 ? 100.0 : 0.0);
    return os::localizedDecimal(percent, 1) + " %";  // "37,5 %" in German
}

void LidarTestViewController::viewWillAppear(bool animated) {
    ActionTestViewController::viewWillAppear(animated);
}

void LidarTestViewController::viewDidAppear(bool animated) {
    ActionTestViewController::viewDidAppear(animated);
    presentDeniedAlert();
    // missingTold_ keeps a second appearance, for instance after another screen covered this one,
    // from reporting the same failure again.
    if (!reconstructionMissing_ || missingTold_ || hasEnded()) return;
    missingTold_ = true;
    testFailedAfterAlertViewWithTitle_message(comment_, "");
}

void LidarTestViewController::initString() {
    TestStrings strings;
    for (const auto& [key, text] :
         {std::pair{kTestStringHint, "LOCALIZE_LIDAR_HINT"},
          std::pair{kTestStringTitle, "LOCALIZE_CHECKLIST_LIDAR_TITLE"}}) {
        // A text that comes back empty or as its own key is left out of the strings, so the raw
        // key is not handed on for display.
        const std::string value = CustomUtil::langStr(text);
        if (!value.empty() && value != text) strings[key] = value;
    }
    setupString(strings);
}

void LidarTestViewController::drawPicture() {
    view()->setAccessibilityIdentifier("LidarTest.screen");
    // The early return leaves the container, scene and badge null; methods that may run later test
    // for that or for reconstructionMissing_.
    if (!ar::WorldTrackingConfiguration::supportsSceneReconstruction(
            ar::SceneReconstruction::Mesh)) {
        // Told once the screen is up (viewDidAppear): an alert needs a screen on show.
        reconstructionMissing_ = true;
        comment_ = CustomUtil::langStr("LOCALIZE_LIDAR_FAILED_INITIALIZATION");
        return;
    }
    const double w = viewWidth_, h = viewHeight_;
    waitingForRemovingAnchors_ = true;
    mainContainer_ = std::make_shared<ui::View>(gfx::Rect{0, h / 8, w, h - h / 8});
    mainContainer_->setBackgroundColor(gfx::Color::black());
    view()->addSubview(mainContainer_);
    sceneView_ = std::make_shared<MeshView>(arSession_);
    sceneView_->setFrame({0, 0, w, mainContainer_->frame().height()});
    sceneView_->setBackgroundColor(gfx::Color::black());
    // Scene and badge stay hidden until session_didUpdateFrame sees waitingForRemovingAnchors_ and
    // reveals them.
    sceneView_->setHidden(true);
    mainContainer_->addSubview(sceneView_);
    arConfig_.sceneReconstruction = ar::SceneReconstruction::Mesh;
    arConfig_.environmentTexturing = ar::EnvironmentTexturing::Automatic;
    // The delegate is set before run so that the first frame can reach it. shared_from_this needs
    // a shared_ptr owner already in place, so this could not be done in the constructor.
    arSession_->setDelegate(std::static_pointer_cast<LidarTestViewController>(shared_from_this()));
    arSession_->run(arConfig_, ar::RemoveExistingAnchors);
    isRunning_ = true;
    bringCloseButtonToFront();
    const double sceneWidth = sceneView_->frame().width();
    const double sceneHeight = sceneView_->frame().height();
    // The badge stands clear of the hint bubble below it, whose height follows its text.
    constexpr double kBadgeHeight = 50, kGapAboveHint = 12;
    // The container starts h / 8 down the view, so its top is subtracted to bring the hint's
    // position into the container's coordinates. With h = 800 and the hint at 700, hintY is 600;
    // the badge top is min(700 - 50 - 80, 600 - 12 - 50) = 538, and its bottom edge lies 12 above
    // the hint.
    const double hintY = hintTop() - mainContainer_->frame().minY();
    const double badgeY =
        std::min(sceneHeight - kBadgeHeight - 80, hintY - kGapAboveHint - kBadgeHeight);
    infoView_ =
        std::make_shared<ui::View>(gfx::Rect{(sceneWidth - 200) / 2, badgeY, 200, kBadgeHeight});
    infoView_->setBackgroundColor(gfx::Color::white(0.5));
    // Half the badge's height, which rounds its ends into half circles.
    infoView_->layer().setCornerRadius(25);
    infoView_->setClipsToBounds(true);
    infoView_->setHidden(true);
    mainContainer_->addSubview(infoView_);
    infoLabel_ = std::make_shared<ui::Label>(gfx::Rect{0, 0, 200, 10});
    infoLabel_->setFont(gfx::Font::systemFont(32));
    infoLabel_->setText(badgeText(0, targetNumberOfVertices_));
    CustomSetting::setLabel_withLines_alignment(*infoLabel_, 1, gfx::TextAlignment::Center);
    infoLabel_->setCenter({100, 25});
    infoView_->addSubview(infoLabel_);
    if (CustomSetting::sharedInstance().isAdministrator()) {
        // The recognizer belongs to a view this controller owns, so a strong capture would form a
        // cycle and neither would be freed.
        std::weak_ptr<LidarTestViewController> weak =
            std::static_pointer_cast<LidarTestViewController>(shared_from_this());
        sceneView_->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
                if (auto self = weak.lock()) self->viewDidTapped();
            }));
    }
}

void LidarTestViewController::beginTest() {
    if (reconstructionMissing_ || hasEnded()) return;
    if (checkPermission()) startCheckLidar();
}

// On true, beginTest starts the check itself; otherwise the start or the refusal is left to the
// two methods handed over here.
bool LidarTestViewController::checkPermission() {
    return camerascreens::checkCameraPermissionOf(
        std::static_pointer_cast<LidarTestViewController>(shared_from_this()),
        &LidarTestViewController::startCheckLidar, &LidarTestViewController::cameraDenied);
}

void LidarTestViewController::cameraDenied() {
    permissionRefused(Permission::Camera);
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_TITLE"),
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_CONTENT"),
        ui::AlertControllerStyle::Alert);
    std::weak_ptr<LidarTestViewController> weak =
        std::static_pointer_cast<LidarTestViewController>(shared_from_this());
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_OK"), ui::AlertActionStyle::Default,
        [weak](ui::AlertAction&) {
            if (auto self = weak.lock()) self->cameraRefused();
        }));
    // A screen still on its way in cannot present it: it comes once the screen is up.
    deniedAlert_ = alert;
    if (!isBeingPresented()) presentDeniedAlert();
}

// Called both from cameraDenied and from viewDidAppear. Moving the alert out of the member first
// means it is put up once at most, and one still waiting when the test has ended is dropped.
void LidarTestViewController::presentDeniedAlert() {
    auto alert = std::move(deniedAlert_);
    deniedAlert_.reset();
    if (!alert || hasEnded()) return;
    if (auto presenter = alertPresenter()) presenter->presentViewController(alert, true);
}

void LidarTestViewController::cameraRefused() {
    // The test may have ended, by countdown for example, while the alert was still waiting for its
    // OK.
    if (hasEnded()) return;
    // The screen goes without an outcome of its own. Embedded in a one-tap run there is nothing to
    // dismiss: its countdown runs on and fails the stage, as it would fail any stage left alone.
    if (isOneTap_) return;
    closePressed();
}

// Pausing stops neither checkTimer_ nor the time-out, which goes by the clock. The resuming run
// leaves out RemoveExistingAnchors, so it does not ask for the mesh gathered so far to be dropped.
void LidarTestViewController::viewDidTapped() {
    if (!arSession_) return;
    if (isRunning_)
        arSession_->pause();
    else
        arSession_->run(arConfig_);
    isRunning_ = !isRunning_;
}

void LidarTestViewController::startCheckLidar() {
    if (hasEnded()) return;
    // Settling time and time-out both count from here, not from the session's start in
    // drawPicture, so the mesh may already hold vertices at the first look.
    startDate_ = os::Clock::shared().now();
    std::weak_ptr<LidarTestViewController> weak =
        std::static_pointer_cast<LidarTestViewController>(shared_from_this());
    checkTimer_ = os::Timer::repeating(0.25, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkLidar();
    });
}

void LidarTestViewController::checkLidar() {
    if (hasEnded() || !startDate_) return;
    const auto frame = arSession_->currentFrame();
    const Counts c = countsOf(frame.get());
    // Kept for whatWasMissing, which may be asked after the last look. It is the latest count, not
    // the highest.
    verticesSeen_ = c.vertices;
    if (infoLabel_) infoLabel_->setText(badgeText(c.vertices, targetNumberOfVertices_));
    os::SystemLog::shared().write(
        os::format("Counts (A %d/V %d/F %d/N %d)", c.anchors, c.vertices, c.faces, c.normals));
    CustomSetting::showInfoOnMonitor(
        os::format("Counts (A/V/F/N): %d/%d/%d/%d", c.anchors, c.vertices, c.faces, c.normals));
    const double elapsed = os::Clock::shared().now() - *startDate_;
    // Tested before the time-out, so a look that satisfies both passes. Enough vertices at 2.75 s
    // do not pass yet; if they are still there at 3.25 s, they do.
    if (elapsed > kSettleSeconds && c.vertices >= targetNumberOfVertices_) {
        checkTimer_.reset();
        // Found: the countdown may no longer fail it in the second before the report.
        stopCountdownTimer();
        std::weak_ptr<LidarTestViewController> weak =
            std::static_pointer_cast<LidarTestViewController>(shared_from_this());
        // The pass waits a second in a timer of its own, which stopTest can still cancel.
        // checkTimer_ is already cleared, so the time-out cannot fire in between.
        passTimer_ = os::Timer::once(1.0, [weak](os::Timer&) {
            if (auto self = weak.lock()) self->testPassed();
        });
        return;
    }
    if (elapsed > testTimeOut_) {
        checkTimer_.reset();
        comment_ = CustomUtil::langStr("LOCALIZE_LIDAR_FAILED_NO_DATA");
        testFailedWithFailureMessage(comment_);
    }
}

// The count is capped at the target: 2500 seen of 2000 reads as 2000 of 2000.
std::optional<std::string> LidarTestViewController::whatWasMissing() const {
    return os::format(CustomUtil::langStr("LOCALIZE_REPORT_MISSING_MESH"),
                      std::min(verticesSeen_, targetNumberOfVertices_), targetNumberOfVertices_);
}

void LidarTestViewController::session_didUpdateFrame(ar::Session&, const ar::Frame&) {
    // The flag makes the reveal happen once, on the first frame, though this is called for later
    // frames too.
    if (!waitingForRemovingAnchors_ || !sceneView_) return;
    waitingForRemovingAnchors_ = false;
    for (const auto& shown : {sceneView_, infoView_}) {
        // Alpha goes to zero before the view is unhidden, so it does not flash at full strength
        // ahead of the fade.
        shown->setAlpha(0);
        shown->setHidden(false);
    }
    // The animation holds its own references to the views and so does not depend on the controller
    // outliving it.
    auto scene = sceneView_;
    auto badge = infoView_;
    ui::View::animate(0.5, [scene, badge] {
        scene->setAlpha(1);
        badge->setAlpha(1);
    });
}

bool LidarTestViewController::isSessionRunning() const {
    return arSession_->isRunning();
}

void LidarTestViewController::stopTest() {
    TestViewController::stopTest();
    checkTimer_.reset();
    // Drops a pass still waiting out its second, so a stopped test does not report one.
    passTimer_.reset();
    arSession_->pause();
    arSession_->setDelegate({});
    if (sceneView_) sceneView_->removeFromSuperview();
}
