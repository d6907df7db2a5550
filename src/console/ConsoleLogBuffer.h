#pragma once
// The console's information buffer: the lines shown (newest on top, never trimmed) and the lines
// kept aside while showing is paused. Lines may come from any thread: kept lines are stored on
// the calling thread, shown text changes only on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Text.h"

// Made with std::make_shared: work posted to the main thread holds it weakly.
class ConsoleLogBuffer : public std::enable_shared_from_this<ConsoleLogBuffer> {
  public:
    ConsoleLogBuffer();

    // Colour of an information type; white for the types without one.
    static gfx::Color colorOfInfoType(uint64_t type);
    // Types 4 and 5 pass a paused display.
    static bool isForcedInfoType(uint64_t type);
    static gfx::Font lineFont();
    static gfx::Font forcedLineFont();
    // The text as a line in the colour, bold when forced.
    static gfx::AttributedString lineWithText_color_forced(const std::string& text,
                                                           const gfx::Color& color, bool forced);
    // The line as it is stored: "//" at its start drops those two characters and the time stamp;
    // any other line gets "hh:mm:ss.SS " of `time` in front, in its first character's colour.
    static gfx::AttributedString stampedLine(const gfx::AttributedString& line, double time);

    // Adds a line: kept aside while paused unless forced, otherwise put on top of the shown text.
    void addLine_withTime_forced(const gfx::AttributedString& line, double time, bool forced);
    // Flips pausing; resuming adds the kept lines to the shown text in one block.
    void switchPaused();
    bool isPaused() const;
    // Empties the shown text; kept lines stay.
    void clearShown();

    gfx::AttributedString shown() const;
    gfx::AttributedString kept() const;

    // Called on the main thread after every change of the shown text.
    void setShownObserver(std::function<void(const gfx::AttributedString&)> observer);

  private:
    void showOnMain(gfx::AttributedString line);

    mutable std::mutex mutex_;
    gfx::AttributedString shown_;
    gfx::AttributedString kept_;
    bool paused_ = true;
    std::function<void(const gfx::AttributedString&)> observer_;
};
