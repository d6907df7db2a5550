/*
 * Checks that the front depth camera delivers valid depth on a face. drawPicture builds the views
 * and clears the counters; beginTest leads through the camera permission to
 * checkFaceIDByTrueDepthCamera, which starts the session and a polling timer. Depth frames are
 * examined on frameQueue_ against the face box that arrives on the main queue, and
 * barrierForDepthData_ guards what they share with the timer. checkDepthData passes the test once
 * enough frames were valid and a face was seen, or fails it when the time is up.
 */
#include "hwtests/biometrics/FaceIDTestViewController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "camera/CaptureDevice.h"
#include "camera/PixelBuffer.h"
#include "camera/PreviewLayer.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Path.h"
#include "hwtests/camera/CameraScreenSupport.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "ui/AlertController.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// A face outline: the picture the person lines their face up with.
gfx::Image faceOutline(double side) {
    gfx::Context c({side, side});
    c.setStrokeColor(gfx::Color::black());
    c.setLineWidth(side * 0.03);
    c.stroke(gfx::Path::ellipse({side * 0.2, side * 0.08, side * 0.6, side * 0.84}));
    c.setFillColor(gfx::Color::black());
    c.fillEllipse({side * 0.34, side * 0.36, side * 0.08, side * 0.06});
    c.fillEllipse({side * 0.58, side * 0.36, side * 0.08, side * 0.06});
    c.stroke(gfx::Path::arc({side / 2, side * 0.58}, side * 0.14, 0.2, 2.94, true));
    return c.makeImage();
}

// Reads one sample; the row and column must lie inside the map, as nothing is checked here. Rows
// are found by bytesPerRow because they may be padded: with 1280 bytes a row, row 2, column 3 of a
// 16-bit map is at byte 2 * 1280 + 3 * 2 = 2566. Formats other than the two 16-bit ones are read
// as 32-bit floats.
float depthAt(const camera::PixelBuffer& map, int row, int column) {
    const uint8_t* at = map.baseAddress() + static_cast<size_t>(row) * map.bytesPerRow();
    if (map.pixelFormatType() == camera::kPixelFormatDepthFloat16 ||
        map.pixelFormatType() == camera::kPixelFormatDisparityFloat16) {
        uint16_t half = 0;
        std::memcpy(&half, at + static_cast<size_t>(column) * 2, 2);
        return camera::halfToFloat(half);
    }
    float value = 0;
    std::memcpy(&value, at + static_cast<size_t>(column) * 4, 4);
    return value;
}

// Points that a loop from 0 in steps of kGrid visits, rounded up: with a grid of 10, a span of 25
// gives 0, 10 and 20, so 3. It has to match the loops in examineDepth, or the percentages are off.
int gridCount(int span) {
    return span <= 0
               ? 0
               : (span + FaceIDTestViewController::kGrid - 1) / FaceIDTestViewController::kGrid;
}

}  // namespace

FaceIDTestViewController::FaceIDTestViewController() = default;

FaceIDTestViewController::~FaceIDTestViewController() {
    stopCapture();
}

// Counts the grid points without depth (NaN), over the whole map and inside the face box. The box
// is in fractions of the map: on 640 x 480, x 0.25, y 0.5, width 0.5 and height 0.25 give columns
// 160 to 480 and rows 240 to 360.
FaceIDTestViewController::DepthStats FaceIDTestViewController::examineDepth(
    const camera::PixelBuffer& map, const gfx::Rect& face) {
    DepthStats s;
    const int w = map.width(), h = map.height();
    if (w <= 0 || h <= 0) return s;
    s.points = gridCount(h) * gridCount(w);
    for (int r = 0; r < h; r += kGrid)
        for (int c = 0; c < w; c += kGrid)
            if (std::isnan(depthAt(map, r, c))) ++s.nan;
    s.percentNan = s.points ? static_cast<float>(s.nan) / static_cast<float>(s.points) * 100 : 0;
    // A box larger than the map counts as the whole map. With no face the box is empty, onFace is
    // false and the second count is left out.
    const double fw = std::min(face.width(), 1.0), fh = std::min(face.height(), 1.0);
    s.onFace = fw > 0 && fh > 0;
    if (!s.onFace) return s;
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    // The ends are held to the map so that depthAt stays inside it: x 0.9 with width 0.3 on 640
    // columns starts at 576 and stops at 640, not 768.
    const int rowStart = static_cast<int>(std::min(std::max(unit(face.y()) * h, 0.0), 1.0 * h));
    const int colStart = static_cast<int>(std::min(std::max(unit(face.x()) * w, 0.0), 1.0 * w));
    const int rowEnd = static_cast<int>(std::min(std::max(h * fh + rowStart, 0.0), 1.0 * h));
    const int colEnd = static_cast<int>(std::min(std::max(w * fw + colStart, 0.0), 1.0 * w));
    for (int r = rowStart; r < rowEnd; r += kGrid)
        for (int c = colStart; c < colEnd; c += kGrid)
            if (std::isnan(depthAt(map, r, c))) ++s.nanOnFace;
    s.pointsOnFace = gridCount(rowEnd - rowStart) * gridCount(colEnd - colStart);
    // No grid point inside the box: nothing was seen, which is not valid depth.
    s.percentNanOnFace =
        s.pointsOnFace ? static_cast<float>(s.nanOnFace) / static_cast<float>(s.pointsOnFace) * 100
                       : 100;
    return s;
}

void FaceIDTestViewController::initString() {
    setupString({{kTestStringHint, CustomUtil::langStr("LOCALIZE_FACEID_DEPTH_CAMERA_HINT")}});
}

void FaceIDTestViewController::drawPicture() {
    // Set up again: the camera starts afresh with the new picture.
    stopCapture();
    checksStarted_ = false;
    {
        std::lock_guard lock(barrierForDepthData_);
        depthDataCount_ = countOfValidFaceDepthData_ = 0;
        isFaceDetected_ = false;
    }
    const double w = viewWidth_, h = viewHeight_;
    mainContainer_ = std::make_shared<ui::View>(gfx::Rect{0, 0, w, h});
    view()->addSubview(mainContainer_);
    cameraView_ = std::make_shared<ui::View>(mainContainer_->bounds());
    cameraView_->setClipsToBounds(true);
    cameraView_->setBackgroundColor(gfx::Color::black());
    mainContainer_->addSubview(cameraView_);
    const double l = std::min(w * 0.5, 300.0);
    gfx::Color tint = CustomSetting::customColor(14);
    tint.a = 0.5;
    faceImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{(w - l) * 0.5, (h - l) * 0.5, l, l});
    faceImageView_->setImage(faceOutline(300).tinted(tint));
    faceImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    mainContainer_->addSubview(faceImageView_);
    // An inset at the lower left, 30% of the screen each way and 40 above the bottom: on a height
    // of 800 it runs from 520 to 760.
    depthImageView_ =
        std::make_shared<ui::ImageView>(gfx::Rect{10, h - 0.3 * h - 40, 0.3 * w, 0.3 * h});
    // The text takes what is left beside the inset, with margins of 10: on a width of 400 the
    // inset ends at 130 and the text runs from 140 to 390.
    const double right = depthImageView_->frame().maxX();
    depthInfoTextView_ = std::make_shared<ui::Label>(
        gfx::Rect{right + 10, h - 0.3 * h - 40, w - right - 10 - 10, 0.3 * h});
    depthInfoTextView_->setTextColor(gfx::Color{1, 0, 0, 1});
    depthInfoTextView_->setFont(gfx::Font::systemFont(CustomSetting::scaledSizeOf(10)));
    depthInfoTextView_->setNumberOfLines(0);
    const bool admin = CustomSetting::sharedInstance().isAdministrator();
    // Kept in a member so that the frame callback need not ask the settings for each frame; it has
    // to be set before the camera starts.
    showsDepth_ = admin;
    depthImageView_->setHidden(!admin);
    depthInfoTextView_->setHidden(!admin);
    mainContainer_->addSubview(depthImageView_);
    mainContainer_->addSubview(depthInfoTextView_);
    faceSquareView_ = std::make_shared<ui::View>();
    faceSquareView_->layer().setBorderColor(gfx::Color{1, 0, 0, 1});
    faceSquareView_->layer().setBorderWidth(2);
    faceSquareView_->setHidden(true);
    mainContainer_->addSubview(faceSquareView_);
    faceSquareViewOnDepth_ = std::make_shared<ui::View>();
    faceSquareViewOnDepth_->layer().setBorderColor(gfx::Color{1, 0, 0, 1});
    faceSquareViewOnDepth_->layer().setBorderWidth(1);
    faceSquareViewOnDepth_->setHidden(true);
    depthImageView_->addSubview(faceSquareViewOnDepth_);
    bringCloseButtonToFront();
    mainContainerFrame_ = mainContainer_->frame();
    CustomSetting::showInfoOnMonitorWithType_info(0, "setupObjects done");
}

// Waits half a second, then goes straight on if checkPermission returns true. The two methods that
// checkPermission passes along are for an answer that comes later.
void FaceIDTestViewController::beginTest() {
    std::weak_ptr<FaceIDTestViewController> weak =
        std::static_pointer_cast<FaceIDTestViewController>(shared_from_this());
    firstCheck_ = os::Timer::once(0.5, [weak](os::Timer&) {
        auto self = weak.lock();
        if (self && !self->hasEnded() && self->checkPermission())
            self->checkFaceIDByTrueDepthCamera();
    });
}

bool FaceIDTestViewController::checkPermission() {
    return camerascreens::checkCameraPermissionOf(
        std::static_pointer_cast<FaceIDTestViewController>(shared_from_this()),
        &FaceIDTestViewController::checkFaceIDByTrueDepthCamera,
        &FaceIDTestViewController::cameraDenied);
}

void FaceIDTestViewController::cameraDenied() {
    permissionRefused(Permission::Camera);
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_TITLE"),
        CustomUtil::langStr("LOCALIZE_COMMON_CAMERA_NOT_AUTHORIZED_ALERT_CONTENT"),
        ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        CustomUtil::langStr("LOCALIZE_COMMON_OK"), ui::AlertActionStyle::Default));
    if (auto presenter = alertPresenter()) presenter->presentViewController(alert, true);
}

void FaceIDTestViewController::checkFaceIDByTrueDepthCamera() {
    // Can be reached both from the timer and from the permission answer; a session already there
    // means the check is running, and a second one would be set up beside it.
    if (hasEnded() || avCaptureSession_) return;
    if (!setupTrueDepthCamera()) {
        failedToCheckDepthData();
        return;
    }
    setupCameraPreviewView();
    // Set only after the set-up worked: failedToCheckDepthData and initializationFailed tell from
    // it whether the camera ran or could not be started.
    checksStarted_ = true;
    dateWhileStartingCheckDepthData_ = os::Clock::shared().now();
    std::weak_ptr<FaceIDTestViewController> weak =
        std::static_pointer_cast<FaceIDTestViewController>(shared_from_this());
    depthDataTimer_ = os::Timer::repeating(0.5, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->checkDepthData();
    });
}

// Returns false as soon as something it needs is not available. avCaptureSession_ is assigned
// last, so after a failure it is still null and does not block another try.
bool FaceIDTestViewController::setupTrueDepthCamera() {
    using namespace camera;
    frameQueue_ = os::Queue::serial("faceid.frames");
    auto device = CaptureDevice::defaultDeviceWithDeviceType_mediaType_position(
        DeviceType::FrontDepth, MediaType::Video, Position::Front);
    if (!device) return false;
    // The same shortest and longest frame time holds the rate at 30 frames a second.
    if (device->lockForConfiguration()) {
        device->setActiveVideoMinFrameDuration(1.0 / 30);
        device->setActiveVideoMaxFrameDuration(1.0 / 30);
        device->unlockForConfiguration();
    }
    auto input = DeviceInput::deviceInputWithDevice(device);
    if (!input) return false;
    avCaptureDevice_ = device;
    device->lockForConfiguration();
    // Each of the three loops tries the continuous mode first and the one-time mode second, and
    // stops at the first that is supported and accepted.
    for (auto mode : {ExposureMode::ContinuousAutoExposure, ExposureMode::AutoExpose})
        if (device->isExposureModeSupported(mode) && device->setExposureMode(mode)) break;
    for (auto mode : {FocusMode::ContinuousAutoFocus, FocusMode::AutoFocus})
        if (device->isFocusModeSupported(mode) && device->setFocusMode(mode)) break;
    for (auto mode :
         {WhiteBalanceMode::ContinuousAutoWhiteBalance, WhiteBalanceMode::AutoWhiteBalance})
        if (device->isWhiteBalanceModeSupported(mode) && device->setWhiteBalanceMode(mode)) break;
    if (device->isLowLightBoostSupported())
        device->setAutomaticallyEnablesLowLightBoostWhenAvailable(true);
    device->unlockForConfiguration();

    auto session = CaptureSession::create();
    session->beginConfiguration();
    session->setSessionPreset(SessionPreset::Preset1280x720);
    if (!session->canAddInput(input)) return false;
    session->addInput(input);
    auto self = std::static_pointer_cast<FaceIDTestViewController>(shared_from_this());
    auto video = VideoDataOutput::create();
    video->setVideoPixelFormat(kPixelFormat32BGRA);
    video->setSampleBufferDelegate_queue(
        std::static_pointer_cast<VideoDataOutputSampleBufferDelegate>(self), frameQueue_);
    session->addOutput(video);
    auto metadata = MetadataOutput::create();
    session->addOutput(metadata);
    // Asked for after the output has joined the session. The set-up gives up without face
    // detection, because the depth has to be measured inside a face box.
    const auto types = metadata->availableMetadataObjectTypes();
    if (std::find(types.begin(), types.end(), kMetadataObjectTypeFace) == types.end()) return false;
    metadata->setMetadataObjectTypes({kMetadataObjectTypeFace});
    // The main queue is not owned here, so the shared_ptr gets a deleter that does nothing.
    // Delivery on the main queue is what lets the callback change views directly.
    metadata->setMetadataObjectsDelegate_queue(
        std::static_pointer_cast<MetadataOutputObjectsDelegate>(self),
        std::shared_ptr<os::Queue>(&os::Queue::main(), [](os::Queue*) {}));
    auto depth = DepthDataOutput::create();
    if (!session->canAddOutput(depth)) return false;
    session->addOutput(depth);
    depth->setDelegate_callbackQueue(std::static_pointer_cast<DepthDataOutputDelegate>(self),
                                     frameQueue_);
    // Filtering would fill holes in the map, and the holes, read as NaN, are what examineDepth
    // counts.
    depth->setFilteringEnabled(false);
    depth->setAlwaysDiscardsLateDepthData(true);
    // The loop does not stop at a match, so the last 16-bit depth format with a width is taken.
    std::optional<Format> chosen;
    for (const Format& f : device->activeFormat().supportedDepthDataFormats)
        if (f.mediaSubType == kPixelFormatDepthFloat16 && f.width > 0) chosen = f;
    if (!chosen) return false;
    device->lockForConfiguration();
    device->setActiveDepthDataFormat(*chosen);
    device->unlockForConfiguration();
    session->commitConfiguration();
    avCaptureSession_ = session;
    return true;
}

void FaceIDTestViewController::setupCameraPreviewView() {
    auto preview = camera::VideoPreviewLayer::layerWithSession(avCaptureSession_);
    preview->setFrame(cameraView_->bounds());
    preview->setVideoGravity(camera::VideoGravity::ResizeAspectFill);
    cameraView_->layer().addSublayer(preview);
    avCaptureSession_->startRunning();
}

// Runs on frameQueue_. The lock is taken twice, first to count the frame and copy the face box,
// then to store the result, so the long examination in between holds up neither the timer nor the
// metadata callback.
void FaceIDTestViewController::depthDataOutput_didOutputDepthData_timestamp_connection(
    camera::DepthDataOutput&, const camera::DepthData& depthData, double,
    const camera::CaptureConnection&) {
    // One frame at a time; a frame that comes while one is examined is dropped uncounted.
    if (depthBusy_.exchange(true)) return;
    gfx::Rect face;
    {
        std::lock_guard lock(barrierForDepthData_);
        ++depthDataCount_;
        face = faceBounds_;
    }
    const camera::PixelBuffer& map = *depthData.depthDataMap();
    const DepthStats stats = examineDepth(map, face);
    uint64_t frames = 0, valid = 0;
    {
        std::lock_guard lock(barrierForDepthData_);
        latest_ = stats;
        if (stats.valid()) ++countOfValidFaceDepthData_;
        frames = depthDataCount_;
        valid = countOfValidFaceDepthData_;
    }
    if (showsDepth_) {
        const std::string text = statisticsText(map, stats, frames, valid);
        {
            std::lock_guard lock(depthImageLock_);
            depthImage_ = depthPicture(map);
        }
        std::weak_ptr<FaceIDTestViewController> weak =
            std::static_pointer_cast<FaceIDTestViewController>(shared_from_this());
        // The views are changed on the main queue. The block picks up the newest picture instead
        // of carrying its own, so a late block may show a later frame's picture with its own text.
        os::Queue::main().async([weak, text] {
            auto self = weak.lock();
            if (!self || !self->depthImageView_) return;
            {
                std::lock_guard lock(self->depthImageLock_);
                self->depthImageView_->setImage(self->depthImage_);
            }
            self->depthInfoTextView_->setText(text);
        });
    }
    // Every way out after the flag was taken must come through here; a return added above would
    // leave it set and drop all later frames.
    depthBusy_ = false;
}

void FaceIDTestViewController::depthDataOutput_didDropDepthData_timestamp_connection_reason(
    camera::DepthDataOutput&, const camera::DepthData&, double, const camera::CaptureConnection&,
    DropReason reason) {
    os::SystemLog::shared().write(os::format("%s: %d", __func__, static_cast<int>(reason)));
}

void FaceIDTestViewController::captureOutput_didOutputSampleBuffer_fromConnection(
    camera::VideoDataOutput&, const camera::SampleBuffer& sampleBuffer,
    const camera::CaptureConnection&) {
    // The exchange lets the first frame through and turns later ones away, so the format is logged
    // at most once.
    if (pixelFormatLogged_.exchange(true) || !sampleBuffer.imageBuffer()) return;
    const uint32_t format = sampleBuffer.imageBuffer()->pixelFormatType();
    const char* name = format == camera::kPixelFormat420YpCbCr8BiPlanarVideoRange ? "NV12"
                       : format == camera::kPixelFormat422YpCbCr8                 ? "UYUY422"
                                                                                  : "RGB32";
    os::SystemLog::shared().write(os::format("Capture pixel format=%s", name));
}

std::string FaceIDTestViewController::statisticsText(const camera::PixelBuffer& map,
                                                     const DepthStats& stats, uint64_t frames,
                                                     uint64_t validFrames) {
    const int w = map.width(), h = map.height();
    std::string text;
    // The four corners of the map. An empty map has none, and h - 1 would point before the data.
    if (w > 0 && h > 0)
        text =
            os::format("P1: %.3f\nP2: %.3f\nP3: %.3f\nP4: %.3f\n", depthAt(map, 0, 0),
                       depthAt(map, h - 1, 0), depthAt(map, 0, w - 1), depthAt(map, h - 1, w - 1));
    text += os::format(
        "Nan Depth: %d (%.1f%%)\nNan Depth On Face: %d (%.1f%%)\nCount Of Depth Data: %lu\nCount "
        "Of Valid Face Depth Data: %lu\n",
        stats.nan, stats.percentNan, stats.nanOnFace, stats.percentNanOnFace,
        static_cast<unsigned long>(frames), static_cast<unsigned long>(validFrames));
    return text;
}

// A 640 x 480 map becomes a picture 240 wide and 320 high. The sample at row 100, column 200 goes
// to x 50, y 100, which is byte (100 * 240 + 50) * 4 = 96200.
gfx::Image FaceIDTestViewController::depthPicture(const camera::PixelBuffer& map) {
    const int w = map.width(), h = map.height();
    if (w <= 0 || h <= 0) return {};
    // Every other sample both ways: the picture is a small inset, and one is made for each frame.
    constexpr int kStep = 2;
    const int pw = (h + kStep - 1) / kStep, ph = (w + kStep - 1) / kStep;
    // The map's rows become the picture's columns (the camera's landscape turned to portrait).
    std::vector<uint8_t> rgba(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4, 255);
    for (int r = 0; r < h; r += kStep)
        for (int c = 0; c < w; c += kStep) {
            const float depth = depthAt(map, r, c);
            // NaN is tested first because it would pass through the clamp and has no uint8_t
            // value. A depth of 0.5 becomes 127, and 1 or more becomes white.
            const uint8_t grey =
                std::isnan(depth) ? 0 : static_cast<uint8_t>(std::clamp(depth, 0.0f, 1.0f) * 255);
            uint8_t* px = &rgba[(static_cast<size_t>(c / kStep) * static_cast<size_t>(pw) +
                                 static_cast<size_t>(r / kStep)) *
                                4];
            px[0] = px[1] = px[2] = grey;
        }
    return gfx::Image::fromRGBA(pw, ph, rgba.data());
}

void FaceIDTestViewController::captureOutput_didOutputMetadataObjects_fromConnection(
    camera::MetadataOutput&, const std::vector<camera::MetadataFaceObject>& objects,
    const camera::CaptureConnection&) {
    auto face = std::find_if(objects.begin(), objects.end(), [](const auto& o) {
        return o.type == camera::kMetadataObjectTypeFace;
    });
    std::lock_guard lock(barrierForDepthData_);
    if (face == objects.end()) {
        // An empty box makes examineDepth report the following frames as not on a face.
        // isFaceDetected_ is left as it is: a face seen once counts for the rest of the check.
        faceBounds_ = {};
        if (faceSquareView_) faceSquareView_->setHidden(true);
        if (faceSquareViewOnDepth_) faceSquareViewOnDepth_->setHidden(true);
        return;
    }
    isFaceDetected_ = true;
    faceBounds_ = {face->x, face->y, face->width, face->height};
    const bool admin = CustomSetting::sharedInstance().isAdministrator();
    // The camera's landscape axes turned to the portrait screen.
    const auto turned = [&face](double width, double height) {
        // x and y change places, and so do the sizes. On 400 x 800, x 0.25, y 0.5, width 0.5 and
        // height 0.25 give a frame at 200, 200 that is 100 wide and 400 high.
        return gfx::Rect{face->y * width, face->x * height, face->height * width,
                         face->width * height};
    };
    if (faceSquareView_) {
        faceSquareView_->setFrame(
            turned(mainContainerFrame_.width(), mainContainerFrame_.height()));
        faceSquareView_->setHidden(!admin);
    }
    if (faceSquareViewOnDepth_ && depthImageView_) {
        const gfx::Rect depth = depthImageView_->bounds();
        faceSquareViewOnDepth_->setFrame(turned(depth.width(), depth.height()));
        faceSquareViewOnDepth_->setHidden(!admin);
    }
}

// Called twice a second until it passes or fails. Enough valid frames without a face having been
// seen do not pass; the polling goes on until the time is up.
void FaceIDTestViewController::checkDepthData() {
    if (hasEnded()) return;
    uint64_t frames = 0, valid = 0;
    bool face = false;
    {
        std::lock_guard lock(barrierForDepthData_);
        frames = depthDataCount_;
        valid = countOfValidFaceDepthData_;
        face = isFaceDetected_;
        CustomSetting::showInfoOnMonitorWithType_info(
            0,
            os::format("cD = %lu, cVF = %lu, FD = %@. (%d/%d/%.1f%% - %d/%d/%.1f%%)",
                       static_cast<unsigned long>(frames), static_cast<unsigned long>(valid),
                       std::string(face ? "O" : "X"), latest_.nanOnFace, latest_.pointsOnFace,
                       latest_.percentNanOnFace, latest_.points, latest_.nan, latest_.percentNan));
    }
    if (valid >= kValidFrames) {
        CustomSetting::showInfoOnMonitorWithType_info(
            0, os::format("Face ID result :%@", std::string(face ? "YES" : "NO")));
        if (face) {
            depthDataTimer_.reset();
            CustomSetting::showInfoOnMonitorWithType_info(0, "check depthData pass");
            // The countdown must not end the test during the second in which the pass is still
            // pending.
            stopCountdownTimer();
            std::weak_ptr<FaceIDTestViewController> weak =
                std::static_pointer_cast<FaceIDTestViewController>(shared_from_this());
            // firstCheck_ is used again here, so stopTest cancels a pending pass just as it
            // cancels a pending start.
            firstCheck_ = os::Timer::once(1.0, [weak](os::Timer&) {
                if (auto self = weak.lock()) self->testPassed();
            });
            return;
        }
    } else {
        CustomSetting::showInfoOnMonitorWithType_info(0, "Face ID result :NO");
    }
    // Comes after the test for a pass, so a pass seen at the last poll still counts.
    if (os::Clock::shared().now() - dateWhileStartingCheckDepthData_ > kCheckSeconds) {
        depthDataTimer_.reset();
        CustomSetting::showInfoOnMonitorWithType_info(0, "check depthData failed");
        failedToCheckDepthData();
    }
}

// Picks the message by how far the check got: the camera never ran, it ran but saw neither a face
// nor valid depth, or it saw at least one of them. Only an administrator is asked what to do next;
// for others the test fails at once.
void FaceIDTestViewController::failedToCheckDepthData() {
    if (hasEnded()) return;
    if (checksStarted_) {
        CustomSetting::showInfoOnMonitorWithType_info(
            5, "Face ID failed. No valid depth data on face.");
        std::lock_guard lock(barrierForDepthData_);
        comment_ = CustomUtil::langStr(countOfValidFaceDepthData_ > 0 || isFaceDetected_
                                           ? "LOCALIZE_FACEID_FAILED_DEPTH_CAMERA_ERROR"
                                           : "LOCALIZE_FACEID_FAILED_DEPTH_CAMERA_UNAVAILABLE");
    } else {
        comment_ = CustomUtil::langStr("LOCALIZE_FACEID_FAILED_DEPTH_CAMERA_INITIALIZATION");
        CustomSetting::showInfoOnMonitorWithType_info(
            5, "Face ID failed. Unable to initialize depth camera.");
    }
    if (!CustomSetting::sharedInstance().isAdministrator()) {
        initializationFailed();
        return;
    }
    offerAdministratorChoice();
}

// The countdown is stopped so that the question can wait for an answer. The session is left
// running, and initializationFailed stops it if the failure is accepted.
void FaceIDTestViewController::offerAdministratorChoice() {
    stopCountdownTimer();
    std::weak_ptr<FaceIDTestViewController> weak =
        std::static_pointer_cast<FaceIDTestViewController>(shared_from_this());
    CustomSetting::warnWithMessage_withSetup_presentingViewController(
        "Special treatment for admin.",
        [weak](ui::AlertController& alert) {
            alert.addAction(ui::AlertAction::actionWithTitle_style_handler(
                "Failed As Normal Procedure", ui::AlertActionStyle::Default,
                [weak](ui::AlertAction&) {
                    if (auto self = weak.lock(); self && !self->hasEnded())
                        self->initializationFailed();
                }));
            // The administrator stays to look at the camera and depth pictures; no countdown
            // ends it now, only the close button.
            alert.addAction(ui::AlertAction::actionWithTitle_style_handler(
                "Ignore Failure", ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
                    if (auto self = weak.lock(); self && self->faceImageView_)
                        self->faceImageView_->setHidden(true);
                }));
        },
        alertPresenter());
}

void FaceIDTestViewController::initializationFailed() {
    // A camera that could not be set up is missing hardware; one that ran tells what it saw.
    TestStrings strings = stringDict();
    strings[kTestStringFailedMessage] =
        checksStarted_ ? comment_ : CustomUtil::langStr("LOCALIZE_FACEID_FAILED_NO_HARDWARE_ID");
    setupString(strings);
    stopCapture();
    if (cameraView_) cameraView_->removeFromSuperview();
    testFailed();
}

// Called before a new picture, on failure, at the stop and on destruction, so it must cope with
// nothing running. Clearing the session also lets checkFaceIDByTrueDepthCamera start again.
void FaceIDTestViewController::stopCapture() {
    depthDataTimer_.reset();
    if (avCaptureSession_) avCaptureSession_->stopRunning();
    avCaptureSession_.reset();
    avCaptureDevice_.reset();
}

void FaceIDTestViewController::stopTest() {
    TestViewController::stopTest();
    // Drops a start or a pass that is still waiting.
    firstCheck_.reset();
    stopCapture();
}

// The frame callback writes the count on frameQueue_, so it is read under the lock.
uint64_t FaceIDTestViewController::depthDataCount() const {
    std::lock_guard lock(barrierForDepthData_);
    return depthDataCount_;
}
