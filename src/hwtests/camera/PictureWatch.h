#pragma once
// What a camera's frames showed while its test ran, taken on a coarse grid of points: whether any
// light ever reached the picture and whether the picture ever changed from its first frame. When
// the person answers that the picture is wrong, the test says what the app itself saw.
#include <mutex>
#include <vector>

namespace camera {
class PixelBuffer;
}

class PictureWatch {
  public:
    enum class Picture {
        Unseen,    // no frame arrived
        Black,     // no point of any frame was lit
        Still,     // lit, but every frame was the first one again
        Changing,  // lit, and the picture changed
    };

    // Takes in one 32-bit BGRA frame; other formats are not looked at. Safe from any thread.
    void look(const camera::PixelBuffer& frame);
    void reset();
    Picture picture() const;

  private:
    mutable std::mutex mutex_;
    std::vector<double> first_;  // the first frame's luma at each point
    double brightest_ = 0;       // the brightest point seen
    double change_ = 0;          // the largest change of a point from the first frame
};
