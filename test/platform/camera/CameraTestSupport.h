/*
 * Gives the camera tests recorders to hang on video, face and depth outputs. Each callback boils
 * its delivery down to plain values and appends them under the recorder's mutex, because outputs
 * may call from a queue of their own while the test thread reads. Frames are reduced to size, time
 * and brightness, so no pixel buffer outlives its callback.
 */
#pragma once
// Delegates that record what the capture outputs hand over, and a session builder.
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "camera/CaptureSession.h"
#include "os/Queue.h"

namespace camtest {

// The mean luma of a BGRA frame, over every fifth pixel of every fifth row.
inline int meanLuma(const camera::PixelBuffer& buffer) {
    const uint8_t* base = buffer.baseAddress();
    // Bytes per pixel from the row length: 1920 / 480 gives 4. The division drops row padding
    // smaller than the width, so 1984 / 480 is still 4. The width must not be zero.
    const size_t step = buffer.bytesPerRow() / static_cast<size_t>(buffer.width());
    long sum = 0, count = 0;
    for (int r = 0; r < buffer.height(); r += 5) {
        for (int c = 0; c < buffer.width(); c += 5) {
            const uint8_t* p = base + static_cast<size_t>(r) * buffer.bytesPerRow() +
                               static_cast<size_t>(c) * step;
            // Bytes run blue, green, red, so p[1] takes the green weight and p[2] the red.
            sum += static_cast<long>(0.587f * p[1] + 0.299f * p[2] + 0.114f * p[0]);
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : 0;
}

struct FrameRecorder : camera::VideoDataOutputSampleBufferDelegate {
    struct Frame {
        double time;
        int width, height;
        uint32_t format;
        int luma;
        bool onMain;
    };
    void captureOutput_didOutputSampleBuffer_fromConnection(
        camera::VideoDataOutput&, const camera::SampleBuffer& sample,
        const camera::CaptureConnection&) override {
        const auto& px = *sample.imageBuffer();
        // The pixels are read between lock and unlock, so meanLuma has to finish before the
        // unlock.
        px.lockBaseAddress();
        Frame f{sample.presentationTimeStamp(), px.width(),   px.height(),
                px.pixelFormatType(),           meanLuma(px), os::isMainThread()};
        px.unlockBaseAddress();
        std::lock_guard lock(mutex);
        frames.push_back(f);
    }
    std::vector<Frame> taken() {
        std::lock_guard lock(mutex);
        return frames;
    }
    int lastLuma() {
        std::lock_guard lock(mutex);
        // -1 tells "no frame yet" apart from a black frame, which gives 0.
        return frames.empty() ? -1 : frames.back().luma;
    }
    std::mutex mutex;
    std::vector<Frame> frames;
};

struct FaceRecorder : camera::MetadataOutputObjectsDelegate {
    void captureOutput_didOutputMetadataObjects_fromConnection(
        camera::MetadataOutput&, const std::vector<camera::MetadataFaceObject>& objects,
        const camera::CaptureConnection&) override {
        std::lock_guard lock(mutex);
        reports.push_back(objects);
        // Starts true and drops to false at the first report off the main thread; with no reports
        // it proves nothing.
        onMain = onMain && os::isMainThread();
    }
    std::mutex mutex;
    std::vector<std::vector<camera::MetadataFaceObject>> reports;
    bool onMain = true;
};

struct DepthRecorder : camera::DepthDataOutputDelegate {
    struct Map {
        int width, height;
        uint32_t type;
        int nan;       // points without depth
        float center;  // metres at the map's centre
        float corner;  // metres at (5, 5)
    };
    void depthDataOutput_didOutputDepthData_timestamp_connection(
        camera::DepthDataOutput&, const camera::DepthData& data, double,
        const camera::CaptureConnection&) override {
        const auto& map = *data.depthDataMap();
        auto at = [&](int r, int c) {
            const uint8_t* p = map.baseAddress() + static_cast<size_t>(r) * map.bytesPerRow();
            uint16_t half;
            // Copies the two bytes out rather than casting the pointer, which avoids alignment and
            // aliasing trouble.
            std::memcpy(&half, p + static_cast<size_t>(c) * 2, 2);
            return camera::halfToFloat(half);
        };
        int nan = 0;
        for (int r = 0; r < map.height(); ++r)
            for (int c = 0; c < map.width(); ++c) nan += std::isnan(at(r, c)) ? 1 : 0;
        std::lock_guard lock(mutex);
        // In a 640 by 480 map the centre is row 240, column 320. The map needs at least six rows
        // and columns for the corner point.
        maps.push_back({map.width(), map.height(), data.depthDataType(), nan,
                        at(map.height() / 2, map.width() / 2), at(5, 5)});
    }
    std::mutex mutex;
    std::vector<Map> maps;
};

}  // namespace camtest
