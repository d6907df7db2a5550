/*
 * Sets up video capture, switches the torch and measures how bright a frame is. makeVideoCapture
 * asks for 32-bit BGRA frames, the byte order that frameBrightness reads. Torch and frame-rate
 * changes are made only while the device's configuration lock is held, and each lock taken is
 * released in the same block. The preview setting lives in the current environment's slot rather
 * than here.
 */
#include "framework/sampling/TorchCamera.h"

#include "camera/CaptureDevice.h"
#include "camera/CaptureSession.h"
#include "camera/PixelBuffer.h"
#include "os/EnvironmentSlot.h"
#include "os/Queue.h"

namespace torchcamera {

std::shared_ptr<camera::CaptureSession> makeVideoCapture(
    const std::shared_ptr<camera::CaptureDevice>& device, camera::SessionPreset preset,
    const std::weak_ptr<camera::VideoDataOutputSampleBufferDelegate>& delegate) {
    // A missing device, or an input that cannot be made or added, gives null. Otherwise the
    // session is returned configured but not started, which is left to the caller.
    if (!device) return nullptr;
    auto input = camera::DeviceInput::deviceInputWithDevice(device);
    if (!input) return nullptr;
    auto session = camera::CaptureSession::create();
    session->setSessionPreset(preset);
    if (!session->canAddInput(input)) return nullptr;
    session->addInput(input);
    auto output = camera::VideoDataOutput::create();
    output->setVideoPixelFormat(camera::kPixelFormat32BGRA);
    if (device->lockForConfiguration()) {
        // Equal shortest and longest durations pin the rate to 30 frames a second. If the lock is
        // refused, the device keeps the rate it had.
        device->setActiveVideoMinFrameDuration(1.0 / 30);
        device->setActiveVideoMaxFrameDuration(1.0 / 30);
        device->unlockForConfiguration();
    }
    // The serial queue hands over frames one at a time and away from main, so a delegate has to
    // move to main itself for work that belongs there.
    output->setSampleBufferDelegate_queue(delegate, os::Queue::serial("com.kestrelvale.camera"));
    if (session->canAddOutput(output)) session->addOutput(output);
    return session;
}

std::shared_ptr<camera::CaptureDevice> backCamera() {
    for (const auto& device : camera::CaptureDevice::devicesWithMediaType(camera::MediaType::Video))
        if (device->position() == camera::Position::Back) return device;
    // Without a back camera the default one is used, so the result may face another way, or be
    // null when there is no camera.
    return camera::CaptureDevice::defaultDeviceWithMediaType(camera::MediaType::Video);
}

bool previewShown() {
    return os::EnvironmentSlot<PreviewSetting>::current().get().shown.load();
}

void setPreviewShown(bool shown) {
    os::EnvironmentSlot<PreviewSetting>::current().get().shown = shown;
}

bool hasTorch() {
    for (const auto& device : camera::CaptureDevice::devicesWithMediaType(camera::MediaType::Video))
        if (device->hasTorch()) return true;
    return false;
}

bool switchTorch(bool on) {
    auto device = camera::CaptureDevice::defaultDeviceWithMediaType(camera::MediaType::Video);
    // Both modes are required before anything changes, so a torch that could be lit but not put
    // out again is never lit.
    if (!device || !device->isTorchModeSupported(camera::TorchMode::On) ||
        !device->isTorchModeSupported(camera::TorchMode::Off))
        return false;
    if (device->lockForConfiguration()) {
        device->setTorchMode(on ? camera::TorchMode::On : camera::TorchMode::Off);
        device->unlockForConfiguration();
    }
    return true;
}

void setTorchOff(const std::shared_ptr<camera::CaptureDevice>& device) {
    // A null device means the default camera. Only the Off mode is asked for here, as nothing is
    // being lit.
    auto torch = device
                     ? device
                     : camera::CaptureDevice::defaultDeviceWithMediaType(camera::MediaType::Video);
    if (!torch || !torch->isTorchModeSupported(camera::TorchMode::Off)) return;
    if (torch->lockForConfiguration()) {
        torch->setTorchMode(camera::TorchMode::Off);
        torch->unlockForConfiguration();
    }
}

int32_t frameBrightness(const camera::PixelBuffer& buffer) {
    const int64_t width = buffer.width(), height = buffer.height();
    const size_t bytesPerRow = buffer.bytesPerRow();
    if (width <= 0 || height <= 0) return 0;
    // Derived from the row length: 7680 bytes for 1920 pixels give 4. The integer division drops
    // row padding of less than a byte per pixel, while the row offset below still uses the full
    // length.
    const size_t pixelBytes = bytesPerRow / static_cast<size_t>(width);
    const uint8_t* base = buffer.baseAddress();
    int64_t sum = 0;
    // Every fifth pixel of every fifth row is enough for an average and reads about one pixel in
    // 25.
    for (int64_t row = 0; row < height; row += 5) {
        for (int64_t column = 0; column < width; column += 5) {
            const size_t at =
                static_cast<size_t>(row) * bytesPerRow + static_cast<size_t>(column) * pixelBytes;
            // The furthest byte read is at + 2, so that one has to lie inside the buffer.
            if (pixelBytes < 3 || at + 2 >= buffer.dataSize()) continue;
            // In BGRA the blue byte comes first and red third. The weights add up to 1, which
            // keeps the result on the 0 to 255 scale of the bytes.
            const double luma = 0.299 * base[at + 2] + 0.587 * base[at + 1] + 0.114 * base[at];
            // The fraction is cut off at each addition: 10.9 added twice gives 20, not 21.
            sum = static_cast<int64_t>(static_cast<double>(sum) + luma);
        }
    }
    // A 1920 by 1080 frame gives 82944, exactly the 384 by 216 pixels visited. A 4 by 4 frame
    // gives 0, so the sum, there a single pixel, is returned undivided.
    const int64_t samples = width * height / 25;
    return static_cast<int32_t>(samples > 0 ? sum / samples : sum);
}

}  // namespace torchcamera
