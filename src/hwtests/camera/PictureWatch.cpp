#include "hwtests/camera/PictureWatch.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraTypes.h"
#include "camera/PixelBuffer.h"

namespace {

// Points per side of the grid: enough to see a face come into view, cheap at 30 frames a second.
constexpr int kWatchGrid = 16;
// A point this bright (of 255) shows something; darker ones are what a covered or dead sensor
// gives.
constexpr double kLitLuma = 16;
// A point that moves by more than this (of 255) changed; less is rounding.
constexpr double kChangedLuma = 4;

}  // namespace

void PictureWatch::look(const camera::PixelBuffer& frame) {
    const int width = frame.width(), height = frame.height();
    const size_t rowBytes = frame.bytesPerRow();
    if (frame.pixelFormatType() != camera::kPixelFormat32BGRA || width <= 0 || height <= 0 ||
        rowBytes < static_cast<size_t>(width) * 4 ||
        frame.dataSize() < rowBytes * static_cast<size_t>(height))
        return;
    if (frame.lockBaseAddress() != 0) return;
    const uint8_t* bytes = frame.baseAddress();
    std::vector<double> points;
    points.reserve(kWatchGrid * kWatchGrid);
    for (int row = 0; row < kWatchGrid; ++row) {
        const auto y = static_cast<size_t>((2 * row + 1) * height / (2 * kWatchGrid));
        for (int column = 0; column < kWatchGrid; ++column) {
            const auto x = static_cast<size_t>((2 * column + 1) * width / (2 * kWatchGrid));
            const uint8_t* bgra = bytes + y * rowBytes + x * 4;
            points.push_back(0.114 * bgra[0] + 0.587 * bgra[1] + 0.299 * bgra[2]);
        }
    }
    frame.unlockBaseAddress();
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < points.size(); ++i) {
        brightest_ = std::max(brightest_, points[i]);
        if (!first_.empty()) change_ = std::max(change_, std::abs(points[i] - first_[i]));
    }
    if (first_.empty()) first_ = std::move(points);
}

void PictureWatch::reset() {
    std::lock_guard lock(mutex_);
    first_.clear();
    brightest_ = 0;
    change_ = 0;
}

PictureWatch::Picture PictureWatch::picture() const {
    std::lock_guard lock(mutex_);
    if (first_.empty()) return Picture::Unseen;
    if (brightest_ < kLitLuma) return Picture::Black;
    return change_ > kChangedLuma ? Picture::Changing : Picture::Still;
}
