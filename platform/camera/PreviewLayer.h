#pragma once
// A layer that shows a session's latest frame, fitted to its bounds by its gravity.
#include <memory>

#include "camera/CaptureSession.h"
#include "ui/Layer.h"

namespace camera {

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

class VideoPreviewLayer : public ui::Layer {
  public:
    static std::shared_ptr<VideoPreviewLayer> layerWithSession(
        std::shared_ptr<CaptureSession> session);

    std::shared_ptr<CaptureSession> session() const { return session_.lock(); }
    void setSession(std::shared_ptr<CaptureSession> session) { session_ = session; }
    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }

    void drawInContext(gfx::Context& context) const override;

  private:
    std::weak_ptr<CaptureSession> session_;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
};

}  // namespace camera
