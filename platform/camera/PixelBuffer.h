#pragma once
// Frames as the capture outputs hand them over: an immutable pixel buffer (32-bit BGRA for video,
// 16- or 32-bit floats for depth), a sample buffer with its presentation time, and depth data.
// Buffers are shared, never copied, between the outputs and their clients.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "camera/CameraTypes.h"
#include "gfx/Image.h"

namespace camera {

class PixelBuffer {
  public:
    PixelBuffer(int width, int height, uint32_t format, size_t bytesPerRow,
                std::vector<uint8_t> bytes);
    // 32-bit BGRA showing an opaque image's own pixels, kept with the image (no copy: a frame of
    // the camera is megabytes); null when the image cannot be shown so.
    static std::shared_ptr<const PixelBuffer> showing(const gfx::Image& image);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pixelFormatType() const { return format_; }
    size_t bytesPerRow() const { return bytesPerRow_; }
    size_t dataSize() const { return shown_.empty() ? bytes_.size() : shown_.size(); }
    // Readers lock the buffer around reading its bytes; it is never written once made.
    int lockBaseAddress() const { return 0; }
    int unlockBaseAddress() const { return 0; }
    const uint8_t* baseAddress() const { return shown_.empty() ? bytes_.data() : shown_.data(); }

  private:
    int width_, height_;
    uint32_t format_;
    size_t bytesPerRow_;
    std::vector<uint8_t> bytes_;
    gfx::Image image_;                // whose pixels `shown_` are, when it is not empty
    std::span<const uint8_t> shown_;  // (images are never drawn into once made)
};

class SampleBuffer {
  public:
    SampleBuffer(std::shared_ptr<const PixelBuffer> image, double presentationTime)
        : image_(std::move(image)), time_(presentationTime) {}
    const std::shared_ptr<const PixelBuffer>& imageBuffer() const { return image_; }
    double presentationTimeStamp() const { return time_; }  // clock seconds

  private:
    std::shared_ptr<const PixelBuffer> image_;
    double time_;
};

class DepthData {
  public:
    DepthData(std::shared_ptr<const PixelBuffer> map, double time)
        : map_(std::move(map)), time_(time) {}
    const std::shared_ptr<const PixelBuffer>& depthDataMap() const { return map_; }
    uint32_t depthDataType() const { return map_->pixelFormatType(); }
    double timestamp() const { return time_; }

  private:
    std::shared_ptr<const PixelBuffer> map_;
    double time_;
};

// IEEE 754 half precision, as depth maps store it.
uint16_t floatToHalf(float value);
float halfToFloat(uint16_t half);

}  // namespace camera
