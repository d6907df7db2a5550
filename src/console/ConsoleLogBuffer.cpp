/*
 * Gathers log lines into two attributed strings, one on display and one held back during a pause.
 * A new line is stamped on the calling thread, then either stored in kept_ or posted to the main
 * thread, where shown_ is rebuilt and the observer told. Resuming sends the kept lines down the
 * same path as a single block. One mutex guards both strings, the pause flag and the observer, and
 * it is released before the observer or another locking method is called.
 */
#include "console/ConsoleLogBuffer.h"

#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Queue.h"

namespace {

// `front`, a line break in the line font, then `rest`.
gfx::AttributedString joined(const gfx::AttributedString& front, const gfx::AttributedString& rest,
                             const gfx::TextAttributes& breakAttributes) {
    // The break is added even when the rest is empty, so the text ends in one: "A" put on an empty
    // buffer gives "A\n", and "B" after it gives "B\nA\n".
    gfx::AttributedString out = front;
    out.append("\n", breakAttributes);
    out.append(rest);
    return out;
}

}  // namespace

ConsoleLogBuffer::ConsoleLogBuffer() = default;

gfx::Color ConsoleLogBuffer::colorOfInfoType(uint64_t type) {
    switch (type) {
        case 0:
            return gfx::Color(1, 1, 1);
        case 1:
            return gfx::Color(1, 1, 0);
        case 2:
            return gfx::Color(1, 0.5, 0);
        case 3:
            return gfx::Color(0.5, 0.5, 0.5);
        case 4:
            return gfx::Color(0, 0.5, 1);
        case 5:
            return gfx::Color(1, 0, 0);
        case 6:
            return gfx::Color(0.4, 0.8, 0.4);
        default:
            return gfx::Color::white();
    }
}

bool ConsoleLogBuffer::isForcedInfoType(uint64_t type) {
    return type == 4 || type == 5;
}

gfx::Font ConsoleLogBuffer::lineFont() {
    static const gfx::Font font =
        gfx::Font::named("Menlo", 11).value_or(gfx::Font::monospacedSystemFont(11));
    return font;
}

gfx::Font ConsoleLogBuffer::forcedLineFont() {
    static const gfx::Font font =
        gfx::Font::named("Menlo-Bold", 11)
            .value_or(gfx::Font::monospacedSystemFont(11, gfx::FontWeight::Bold));
    return font;
}

gfx::AttributedString ConsoleLogBuffer::lineWithText_color_forced(const std::string& text,
                                                                  const gfx::Color& color,
                                                                  bool forced) {
    gfx::TextAttributes attributes;
    attributes.foregroundColor = color;
    attributes.font = forced ? forcedLineFont() : lineFont();
    return gfx::AttributedString(text, attributes);
}

gfx::AttributedString ConsoleLogBuffer::stampedLine(const gfx::AttributedString& line,
                                                    double time) {
    const std::string& text = line.string();
    if (text.size() >= 2 && text.compare(0, 2, "//") == 0) {
        // The shortened text starts without attributes, so the ranges of the original are copied
        // over, each moved back by two characters.
        gfx::AttributedString rest(text.substr(2));
        for (const auto& range : line.ranges()) {
            // A range that lies wholly within the dropped "//" has nothing left to style. One that
            // starts inside it is cut to begin at 0: start 0 with length 5 becomes 0 to 3, while
            // start 2 with length 8 becomes 0 to 8.
            if (range.start + range.length <= 2) continue;
            const size_t start = range.start < 2 ? 0 : range.start - 2;
            const size_t end = range.start + range.length - 2;
            rest.addAttributes(range.attributes, start, end - start);
        }
        return rest;
    }
    // The stamp is in the device's zone, with Latin digits whatever the locale.
    static const os::DateFormatter stamp = [] {
        os::DateFormatter formatter("hh:mm:ss.SS ");
        formatter.setLocale("en_US_POSIX");
        return formatter;
    }();
    gfx::TextAttributes attributes;
    attributes.font = lineFont();
    // An empty line has no first character to ask, so it is tested first; it and an uncoloured
    // line get the colour of type 0.
    attributes.foregroundColor =
        line.empty() ? colorOfInfoType(0)
                     : line.attributesAt(0).foregroundColor.value_or(colorOfInfoType(0));
    gfx::AttributedString out(stamp.stringFromDate(time), attributes);
    out.append(line);
    return out;
}

void ConsoleLogBuffer::addLine_withTime_forced(const gfx::AttributedString& line, double time,
                                               bool forced) {
    // Stamping comes before the lock and the pause test, so a kept line carries the time it was
    // given, not the time showing resumed.
    gfx::AttributedString stamped = stampedLine(line, time);
    {
        // The flag is tested and the line stored under one lock. Otherwise switchPaused() could
        // empty kept_ in between, and the line would stay behind until the next resume.
        std::lock_guard lock(mutex_);
        if (paused_ && !forced) {
            kept_ = joined(stamped, kept_, {});
            return;
        }
    }
    // Called with the lock released, because the posted block takes the same mutex, which is not
    // recursive, and would deadlock if it ran at once.
    showOnMain(std::move(stamped));
}

void ConsoleLogBuffer::showOnMain(gfx::AttributedString line) {
    os::runOnMain([weak = weak_from_this(), line = std::move(line)] {
        auto self = weak.lock();
        if (!self) return;
        gfx::TextAttributes breakAttributes;
        breakAttributes.font = lineFont();
        std::function<void(const gfx::AttributedString&)> observer;
        gfx::AttributedString shown;
        {
            // The observer and the text are copied under the lock and used after it, so the
            // observer may itself call shown() or isPaused() without deadlock.
            std::lock_guard lock(self->mutex_);
            self->shown_ = joined(line, self->shown_, breakAttributes);
            observer = self->observer_;
            shown = self->shown_;
        }
        if (observer) observer(shown);
    });
}

void ConsoleLogBuffer::switchPaused() {
    gfx::AttributedString block;
    {
        std::lock_guard lock(mutex_);
        paused_ = !paused_;
        // Pausing needs no further work, and resuming with nothing kept adds no empty block.
        if (paused_ || kept_.empty()) return;
        // The "//" makes stampedLine() drop the mark and add no new stamp, so the lines inside
        // keep the stamps they got when they were logged.
        block = gfx::AttributedString("//");
        block.append(kept_);
        gfx::TextAttributes attributes;
        attributes.font = lineFont();
        kept_ = gfx::AttributedString("", attributes);
    }
    // Runs after the lock is released, since the call takes it again. The block is not forced, so
    // if another thread pauses in the meantime it goes back into kept_ and is not lost. The time
    // passed is not used for a "//" block.
    addLine_withTime_forced(block, os::Clock::shared().now(), false);
}

bool ConsoleLogBuffer::isPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void ConsoleLogBuffer::clearShown() {
    os::runOnMain([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void(const gfx::AttributedString&)> observer;
        {
            std::lock_guard lock(self->mutex_);
            self->shown_ = gfx::AttributedString();
            observer = self->observer_;
        }
        if (observer) observer({});
    });
}

gfx::AttributedString ConsoleLogBuffer::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

gfx::AttributedString ConsoleLogBuffer::kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

void ConsoleLogBuffer::setShownObserver(
    std::function<void(const gfx::AttributedString&)> observer) {
    std::lock_guard lock(mutex_);
    // The new observer is not called with the present text and first hears of the next change.
    // Blocks already posted read the observer when they run, so they use the new one.
    observer_ = std::move(observer);
}
