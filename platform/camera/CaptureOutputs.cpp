// The session's outputs: video frames, face metadata and depth maps, each handed to its delegate
// on the delegate's queue.
#include <algorithm>

#include "camera/CaptureSession.h"
#include "os/RunLoop.h"

namespace camera {

namespace {

// What a delivery block holds (the output, its delegate) may own the very queue the block runs
// on; the last reference must not go there, where the queue would wait for itself to end.
void letGoOnMain(std::shared_ptr<void> output, std::shared_ptr<void> delegate) {
    if (os::isMainThread() || (!output && !delegate)) return;
    // On any other thread the references travel in an empty block, so that whichever is the last
    // is let go on the main thread.
    os::RunLoop::main().post([output = std::move(output), delegate = std::move(delegate)] {});
}

}  // namespace

// ---- video --------------------------------------------------------------------------------------

struct VideoDataOutput::Shared {
    // Guards the fields below and the output's queue_. Queued blocks hold this struct by
    // shared_ptr, so they can still clear busy when the output itself is gone.
    std::mutex mutex;
    std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate;
    bool discardLate = true;
    bool busy = false;
    uint64_t delivered = 0;
};

std::shared_ptr<VideoDataOutput::Shared> VideoDataOutput::makeShared() {
    return std::make_shared<Shared>();
}

// Nothing is stored: the answer only tells whether the format is 32BGRA, the one format accepted.
bool VideoDataOutput::setVideoPixelFormat(uint32_t format) {
    return format == kPixelFormat32BGRA;
}

bool VideoDataOutput::alwaysDiscardsLateVideoFrames() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->discardLate;
}

void VideoDataOutput::setAlwaysDiscardsLateVideoFrames(bool discard) {
    std::lock_guard lock(shared_->mutex);
    shared_->discardLate = discard;
}

// A queued block looks up the delegate when it runs, but its queue was fixed when it was posted.
// After a change here, frames already waiting reach the new delegate on the old queue.
void VideoDataOutput::setSampleBufferDelegate_queue(
    std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate, std::shared_ptr<os::Queue> queue) {
    std::lock_guard lock(shared_->mutex);
    shared_->delegate = std::move(delegate);
    queue_ = std::move(queue);
}

uint64_t VideoDataOutput::framesDelivered() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->delivered;
}

void VideoDataOutput::frame(CaptureSession& session, double time) {
    auto pixels = session.currentPixels();
    if (!pixels) return;
    std::shared_ptr<os::Queue> queue;
    {
        std::lock_guard lock(shared_->mutex);
        if (!queue_ || shared_->delegate.expired()) return;
        // With frames 33 ms apart and a delegate that takes 50 ms, the frame at 0 is busy until
        // 50, the one at 33 is dropped and the one at 66 is delivered. A dropped frame gets no
        // callback and is not counted.
        if (shared_->busy && shared_->discardLate) return;
        shared_->busy = true;
        queue = queue_;
    }
    auto self = std::static_pointer_cast<VideoDataOutput>(shared_from_this());
    SampleBuffer sample(pixels, time);
    // The output is held weakly, so waiting frames don't keep it alive, while shared_ is held
    // strongly for the clean-up at the end.
    queue->async([shared = shared_, weak = std::weak_ptr<VideoDataOutput>(self), sample,
                  connection = connection_] {
        std::shared_ptr<VideoDataOutputSampleBufferDelegate> delegate;
        {
            // The lock covers only the lookup. A callback that uses one of the setters would
            // otherwise wait on a mutex its own thread holds.
            std::lock_guard lock(shared->mutex);
            delegate = shared->delegate.lock();
        }
        auto output = weak.lock();
        if (delegate && output)
            delegate->captureOutput_didOutputSampleBuffer_fromConnection(*output, sample,
                                                                         connection);
        {
            // This runs even when the delegate or the output has gone: if busy stayed set,
            // discarding would drop every later frame. The count goes up only after the callback
            // has returned.
            std::lock_guard lock(shared->mutex);
            shared->busy = false;
            if (delegate && output) ++shared->delivered;
        }
        letGoOnMain(std::move(output), std::move(delegate));
    });
}

// ---- metadata -----------------------------------------------------------------------------------

std::vector<std::string> MetadataOutput::availableMetadataObjectTypes() const {
    CaptureSession* s = session();
    if (!s) return {};
    // The list stays empty until the output is in a session with an input whose camera spec has
    // faces set.
    auto d = s->device();
    if (!d || !d->spec().faces) return {};
    return {kMetadataObjectTypeFace};
}

// All or nothing: one type that is not available leaves the former list in place. A face type is
// refused before the output has joined a session with a suitable camera. An empty list is accepted
// and ends the reports.
bool MetadataOutput::setMetadataObjectTypes(const std::vector<std::string>& types) {
    auto available = availableMetadataObjectTypes();
    for (const auto& t : types)
        if (std::find(available.begin(), available.end(), t) == available.end()) return false;
    std::lock_guard lock(mutex_);
    types_ = types;
    return true;
}

std::vector<std::string> MetadataOutput::metadataObjectTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

void MetadataOutput::setMetadataObjectsDelegate_queue(
    std::weak_ptr<MetadataOutputObjectsDelegate> delegate, std::shared_ptr<os::Queue> queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

void MetadataOutput::frame(CaptureSession& session, double time) {
    // This is the view the last frame was drawn from, so the face matches the picture even if the
    // scene has moved on since.
    const SceneView view = session.currentView();
    std::vector<MetadataFaceObject> objects;
    std::shared_ptr<os::Queue> queue;
    {
        std::lock_guard lock(mutex_);
        const bool faces =
            std::find(types_.begin(), types_.end(), kMetadataObjectTypeFace) != types_.end();
        if (!faces || !queue_ || delegate_.expired()) return;
        if (!view.dark && view.face) {
            MetadataFaceObject face;
            face.faceID = 1;
            face.x = view.face->x;
            face.y = view.face->y;
            face.width = view.face->width;
            face.height = view.face->height;
            face.time = time;
            objects.push_back(face);
        }
        // Frames without a face are reported once, when the last face goes.
        if (objects.empty() && !reportedFaces_) return;
        // Ticks with face, face, none, none give two reports with one object, then one empty
        // report, then nothing.
        reportedFaces_ = !objects.empty();
        queue = queue_;
    }
    auto self = std::static_pointer_cast<MetadataOutput>(shared_from_this());
    // There is no busy flag here, so reports are never dropped as late: with a slow delegate they
    // wait in the queue.
    queue->async([weak = std::weak_ptr<MetadataOutput>(self), objects, connection = connection_] {
        auto output = weak.lock();
        if (!output) return;
        std::shared_ptr<MetadataOutputObjectsDelegate> delegate;
        {
            std::lock_guard lock(output->mutex_);
            delegate = output->delegate_.lock();
        }
        if (delegate)
            delegate->captureOutput_didOutputMetadataObjects_fromConnection(*output, objects,
                                                                            connection);
        letGoOnMain(std::move(output), std::move(delegate));
    });
}

// ---- depth --------------------------------------------------------------------------------------

struct DepthDataOutput::Shared {
    std::mutex mutex;
    std::weak_ptr<DepthDataOutputDelegate> delegate;
    bool filtering = true;
    bool discardLate = false;
    bool busy = false;
    uint64_t delivered = 0;
};

std::shared_ptr<DepthDataOutput::Shared> DepthDataOutput::makeShared() {
    return std::make_shared<Shared>();
}

bool DepthDataOutput::isFilteringEnabled() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->filtering;
}

void DepthDataOutput::setFilteringEnabled(bool enabled) {
    std::lock_guard lock(shared_->mutex);
    shared_->filtering = enabled;
}

bool DepthDataOutput::alwaysDiscardsLateDepthData() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->discardLate;
}

void DepthDataOutput::setAlwaysDiscardsLateDepthData(bool discard) {
    std::lock_guard lock(shared_->mutex);
    shared_->discardLate = discard;
}

void DepthDataOutput::setDelegate_callbackQueue(std::weak_ptr<DepthDataOutputDelegate> delegate,
                                                std::shared_ptr<os::Queue> queue) {
    std::lock_guard lock(shared_->mutex);
    shared_->delegate = std::move(delegate);
    queue_ = std::move(queue);
}

uint64_t DepthDataOutput::framesDelivered() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->delivered;
}

void DepthDataOutput::frame(CaptureSession& session, double time) {
    std::shared_ptr<os::Queue> queue;
    bool drop;
    {
        std::lock_guard lock(shared_->mutex);
        if (!queue_ || shared_->delegate.expired()) return;
        queue = queue_;
        // A late map is only marked here and still goes to the queue, because the delegate is told
        // of the drop; a late video frame vanishes without a call.
        drop = shared_->busy && shared_->discardLate;
        if (!drop) shared_->busy = true;
    }
    auto map = session.currentDepthMap();
    if (!map) {
        std::lock_guard lock(shared_->mutex);
        // No map came, so no block will run to clear busy. When drop is set, the flag belongs to
        // an earlier map still being handled and must stay.
        if (!drop) shared_->busy = false;
        return;
    }
    auto self = std::static_pointer_cast<DepthDataOutput>(shared_from_this());
    DepthData data(map, time);
    queue->async([shared = shared_, weak = std::weak_ptr<DepthDataOutput>(self), data, time, drop,
                  connection = connection_] {
        std::shared_ptr<DepthDataOutputDelegate> delegate;
        {
            std::lock_guard lock(shared->mutex);
            delegate = shared->delegate.lock();
        }
        auto output = weak.lock();
        if (delegate && output) {
            if (drop)
                delegate->depthDataOutput_didDropDepthData_timestamp_connection_reason(
                    *output, data, time, connection, DepthDataOutputDelegate::DropReason::LateData);
            else
                delegate->depthDataOutput_didOutputDepthData_timestamp_connection(*output, data,
                                                                                  time, connection);
        }
        // A dropped map never set busy, so its block must not clear it, or a map still with the
        // delegate would look finished. Nor is it counted as delivered.
        if (!drop) {
            std::lock_guard lock(shared->mutex);
            shared->busy = false;
            if (delegate && output) ++shared->delivered;
        }
        letGoOnMain(std::move(output), std::move(delegate));
    });
}

}  // namespace camera
