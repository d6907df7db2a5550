/*
 * Runs world-tracking sessions on simulated devices and checks the mesh they build. A device
 * profile, the gyroscope's rate and the camera permission are set first, then the session runs
 * while the main run loop is advanced by a fixed time. Results are read in two ways: from the
 * session's current frame, summed by countsOf, and from the callbacks a Recorder counted. The
 * expected numbers come from one rule: 800 vertices a second, beginning half a second after the
 * sweeping session starts.
 */
#include "ar/WorldTracking.h"

#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "camera/CameraSystem.h"
#include "hw/Device.h"
#include "hw/MotionSensors.h"
#include "os/RunLoop.h"

namespace {

struct Counts {
    int anchors = 0, vertices = 0, faces = 0, normals = 0;
};

// What the depth-scanner check sums: anchors, and over the mesh anchors their counts.
Counts countsOf(const std::shared_ptr<const ar::Frame>& frame) {
    Counts c;
    // With no frame all counts stay 0, so tests may ask about a session that failed or has not
    // started.
    if (!frame) return c;
    for (const auto& anchor : frame->anchors) {
        ++c.anchors;
        if (auto mesh = std::dynamic_pointer_cast<const ar::MeshAnchor>(anchor)) {
            c.vertices += mesh->geometry().vertices.count;
            c.faces += mesh->geometry().faces.count;
            c.normals += mesh->geometry().normals.count;
        }
    }
    return c;
}

// Tallies what a session tells its delegate. Anchors are summed over the batches, so an anchor
// updated in ten calls counts ten times in updated. An error of 0 means that no failure was
// reported.
struct Recorder : ar::SessionDelegate {
    void session_didUpdateFrame(ar::Session&, const ar::Frame&) override {
        ++frames;
        // Latches: a single callback off the main thread leaves it false for the rest of the test.
        onMain = onMain && os::isMainThread();
    }
    void session_didAddAnchors(ar::Session&,
                               const std::vector<std::shared_ptr<const ar::Anchor>>& a) override {
        added += static_cast<int>(a.size());
    }
    void session_didUpdateAnchors(
        ar::Session&, const std::vector<std::shared_ptr<const ar::Anchor>>& a) override {
        updated += static_cast<int>(a.size());
    }
    void session_didFailWithError(ar::Session&, int code) override { error = code; }
    int frames = 0, added = 0, updated = 0, error = 0;
    bool onMain = true;
};

class WorldTrackingTest : public kvtest::DeviceTest {
  protected:
    // The hand turns the phone steadily across the room (half a radian a second).
    void sweep() { device().service<hw::Gyroscope>().setRate({0, 0, 0.5}); }
    // Brings up a device and starts a session on it. The profile is loaded first and the sweep and
    // permission are set on the loaded device; the delegate is in place before the session runs,
    // so a failure reported from within run() would reach the recorder too.
    std::shared_ptr<ar::Session> run(const char* profile, bool sweeping = true) {
        loadDevice(profile);
        if (sweeping) sweep();
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
        auto session = ar::Session::create();
        session->setDelegate(recorder);
        config.sceneReconstruction = ar::SceneReconstruction::Mesh;
        config.environmentTexturing = ar::EnvironmentTexturing::Automatic;
        session->run(config, ar::RemoveExistingAnchors);
        return session;
    }
    ar::WorldTrackingConfiguration config;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

struct ScannerCase {
    const char* profile;
    bool supported;
    int verticesAt3s;  // 800 a second after half a second
    int error;
};

class DepthScanner : public WorldTrackingTest, public ::testing::WithParamInterface<ScannerCase> {};

TEST_P(DepthScanner, TheMeshGrowsOverTimeWhenTheDeviceHasAWorkingScanner) {
    const ScannerCase& c = GetParam();
    // Loaded here as well as in run(), because support is asked of the current device before there
    // is a session.
    loadDevice(c.profile);
    EXPECT_EQ(
        ar::WorldTrackingConfiguration::supportsSceneReconstruction(ar::SceneReconstruction::Mesh),
        c.supported);
    auto session = run(c.profile);
    EXPECT_EQ(session->isRunning(), c.error == 0);
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(recorder->error, c.error) << c.profile;
    const Counts counts = countsOf(session->currentFrame());
    // After 3 s the growth has lasted 2.5 s, and 2.5 * 800 = 2000. The tolerance of 20 vertices is
    // 25 ms of growth.
    EXPECT_NEAR(counts.vertices, c.verticesAt3s, 20) << c.profile;
    EXPECT_EQ(counts.normals, counts.vertices);
    if (c.verticesAt3s > 0) {
        // Division rounded up: 2000 vertices give 3499 / 1500 = 2 patches, while exactly 1500
        // would give 2999 / 1500 = 1.
        EXPECT_EQ(counts.anchors, (counts.vertices + 1499) / 1500) << "1500 vertices a patch";
        EXPECT_GT(counts.faces, counts.vertices * 3 / 2) << "about two triangles a vertex";
        // Each patch is announced as added once; its later growth arrives as updates.
        EXPECT_EQ(recorder->added, counts.anchors);
        EXPECT_GT(recorder->updated, 0) << "the newest patch grows";
    }
    if (c.error == 0) {
        EXPECT_NEAR(recorder->frames, 180, 2) << "60 frames a second";
        EXPECT_TRUE(recorder->onMain);
    } else {
        EXPECT_EQ(recorder->frames, 0);
    }
}

// The three rows are three different outcomes. The cracked phone still claims support and its
// session runs with frames and no error, but the mesh stays empty; the phone without support fails
// with an error and delivers no frame.
INSTANTIATE_TEST_SUITE_P(Profiles, DepthScanner,
                         ::testing::Values(ScannerCase{"iphone-15-pro", true, 2000, 0},
                                           ScannerCase{"iphone-15-pro-cracked", true, 0, 0},
                                           ScannerCase{"iphone-8", false, 0,
                                                       ar::kErrorUnsupportedConfiguration}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // iphone-15-pro becomes iphone_15_pro.
                             std::string name = info.param.profile;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST_F(WorldTrackingTest, PausingStopsTheGrowthAndRemovingAnchorsStartsAfresh) {
    auto session = run("iphone-15-pro");
    // 1.5 s less the half-second start delay is 1 s of growth, hence 800 vertices.
    os::RunLoop::main().runFor(1.5);
    const int before = countsOf(session->currentFrame()).vertices;
    EXPECT_NEAR(before, 800, 20);
    session->pause();
    os::RunLoop::main().runFor(2);
    EXPECT_EQ(countsOf(session->currentFrame()).vertices, before);
    // Without RemoveExistingAnchors the mesh is kept and the start delay is not served again: one
    // second adds the full 800, where a new delay would leave only 400.
    session->run(config);  // resumed as it was
    os::RunLoop::main().runFor(1);
    EXPECT_NEAR(countsOf(session->currentFrame()).vertices, before + 800, 20);
    session->run(config, ar::RemoveExistingAnchors);
    os::RunLoop::main().runFor(0.4);
    EXPECT_EQ(countsOf(session->currentFrame()).vertices, 0) << "before the start delay";
}

// The scanner maps what passes before it: on a phone that lies still the mesh does not grow, and
// it grows from the moment the phone sweeps; a gyroscope that reports nothing does not stop it.
TEST_F(WorldTrackingTest, OnlyASweepingPhoneBuildsTheMesh) {
    auto session = run("iphone-15-pro", false);
    hw::Fault stuck;
    stuck.dead = true;
    // The fault stays set to the end of the test, so the growth after sweep() follows the phone's
    // real motion and not the gyroscope's reading.
    device().setFault("gyroscope", stuck);
    os::RunLoop::main().runFor(3);
    EXPECT_EQ(countsOf(session->currentFrame()).vertices, 0);
    EXPECT_NEAR(recorder->frames, 180, 2) << "the session runs all the same";
    sweep();
    // The start delay counts from the beginning of the sweep, not of the session: after 3 s at
    // rest, 1.5 s of sweeping still gives 1 s of growth.
    os::RunLoop::main().runFor(1.5);
    EXPECT_NEAR(countsOf(session->currentFrame()).vertices, 800, 20);
}

TEST_F(WorldTrackingTest, TheMeshBuffersHoldWhatTheirCountsSay) {
    auto session = run("iphone-15-pro");
    // 2 s of growth make about 1600 vertices, more than the 1500 of one patch, so the loop sees a
    // full patch and a small one.
    os::RunLoop::main().runFor(2.5);
    auto frame = session->currentFrame();
    ASSERT_TRUE(frame);
    for (const auto& anchor : frame->anchors) {
        auto mesh = std::dynamic_pointer_cast<const ar::MeshAnchor>(anchor);
        ASSERT_TRUE(mesh);
        const auto& g = mesh->geometry();
        EXPECT_EQ(g.vertices.stride, 12);
        EXPECT_EQ(g.vertices.buffer->size(), size_t(g.vertices.count) * 12);
        EXPECT_EQ(g.normals.buffer->size(), size_t(g.normals.count) * 12);
        EXPECT_EQ(g.faces.primitiveType, ar::PrimitiveType::Triangle);
        // Three indices of 4 bytes for each triangle, which is why the buffer can be read as
        // uint32_t below.
        EXPECT_EQ(g.faces.buffer->size(), size_t(g.faces.count) * 3 * 4);
        // Every index names a vertex of the patch.
        const auto* idx = reinterpret_cast<const uint32_t*>(g.faces.buffer->data());
        for (int i = 0; i < g.faces.count * 3; ++i) ASSERT_LT(idx[i], uint32_t(g.vertices.count));
    }
}

TEST_F(WorldTrackingTest, WithoutCameraPermissionTheSessionFails) {
    loadDevice("iphone-15-pro");
    camera::CameraSystem::shared().setAuthorizationStatus(camera::AuthorizationStatus::Denied);
    auto session = ar::Session::create();
    session->setDelegate(recorder);
    config.sceneReconstruction = ar::SceneReconstruction::Mesh;
    session->run(config);
    os::RunLoop::main().runFor(1);
    EXPECT_EQ(recorder->error, ar::kErrorCameraUnauthorized);
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(session->currentFrame(), nullptr);
}

// Without an answer about the camera yet, the session asks as it is run and starts once allowed;
// refused, it fails; paused while the prompt is up, it starts nothing.
TEST_F(WorldTrackingTest, TheSessionAsksForTheCameraFirst) {
    struct Case {
        const char* name;
        bool allows, pausedMeanwhile;
        bool runs;
        int error;
    };
    const Case cases[] = {
        {"allowed", true, false, true, 0},
        {"refused", false, false, false, ar::kErrorCameraUnauthorized},
        {"paused, then allowed", true, true, false, 0},
    };
    // Each round loads the device again and takes a new recorder and session, so no count or error
    // carries over from the round before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadDevice("iphone-15-pro");
        sweep();
        auto& cameras = camera::CameraSystem::shared();
        cameras.setAuthorizationStatus(camera::AuthorizationStatus::NotDetermined);
        // No answer is prepared, so the prompt stays up until answerPrompt() is called and the
        // waiting state can be checked: neither running nor failed.
        cameras.setAuthorizationAnswer(std::nullopt);
        recorder = std::make_shared<Recorder>();
        auto session = ar::Session::create();
        session->setDelegate(recorder);
        config.sceneReconstruction = ar::SceneReconstruction::Mesh;
        session->run(config);
        os::RunLoop::main().runFor(1);
        ASSERT_TRUE(cameras.isPromptShown());
        EXPECT_FALSE(session->isRunning());
        EXPECT_EQ(recorder->error, 0);
        // The pause comes before the answer: a permission granted afterwards must not bring the
        // paused session to life.
        if (c.pausedMeanwhile) session->pause();
        cameras.answerPrompt(c.allows);
        os::RunLoop::main().runFor(2);
        EXPECT_EQ(session->isRunning(), c.runs);
        EXPECT_EQ(recorder->error, c.error);
        // Two seconds are well past the start delay, so a session that runs has vertices by now.
        EXPECT_EQ(countsOf(session->currentFrame()).vertices > 0, c.runs);
        session->pause();
    }
}

TEST_F(WorldTrackingTest, AWeakScannerBuildsMoreSlowly) {
    // Set up by hand, since run() loads the profile and starts the session in one go and leaves no
    // place between them for the fault.
    loadDevice("iphone-15-pro");
    hw::Fault weak;
    // As an amplitude this is 10^(-6.0206 / 20) = 0.5, so 400 vertices a second; 2 s of growth
    // then give 800, where a healthy scanner would give 1600.
    weak.gainDb = -6.0206;  // half
    device().setFault("lidar", weak);
    sweep();
    camera::CameraSystem::shared().setAuthorizationStatus(camera::AuthorizationStatus::Authorized);
    auto session = ar::Session::create();
    config.sceneReconstruction = ar::SceneReconstruction::Mesh;
    session->run(config);
    os::RunLoop::main().runFor(2.5);
    EXPECT_NEAR(countsOf(session->currentFrame()).vertices, 800, 20);
}

}  // namespace
