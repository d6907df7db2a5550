/*
 * Gathers the device's state into plain values, works out a rectangle for each item and paints
 * them. The current() function takes the snapshot; layout() depends just on those values, the
 * bar's size and the fonts, and draw() calls layout() itself, so painted items match the
 * rectangles a caller can ask for. The fonts and bar dimensions in the unnamed namespace are
 * shared by measuring and painting and have to stay in step.
 */
#include "ui/StatusBarItems.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Telephony.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Locale.h"

namespace ui {

namespace {

// The short name the bar gives a radio access technology ("CTRadioAccessTechnologyLTE").
std::string radioShortName(std::string radio) {
    const std::string_view prefix = hw::kRadioAccessTechnologyPrefix;
    if (radio.starts_with(prefix)) radio.erase(0, prefix.size());
    if (radio == "NR" || radio == "NRNSA") return "5G";
    if (radio == "LTE") return "LTE";
    if (radio == "Edge") return "E";
    if (radio == "GPRS") return "G";
    // The two prefixes take in the HSPA and EV-DO variants, while CDMA1x has its own label below.
    // A name that matches nothing is shown as it is, without the prefix.
    if (radio == "WCDMA" || radio.starts_with("HS") || radio.starts_with("CDMAEVDO")) return "3G";
    if (radio == "CDMA1x") return "1x";
    return radio;
}

Font timeFont() {
    return Font::systemFont(15, gfx::FontWeight::Semibold);
}
Font smallFont() {
    return Font::systemFont(12, gfx::FontWeight::Semibold);
}

double textWidth(const std::string& text, const Font& font) {
    gfx::TextLayoutOptions options;
    options.font = font;
    // Rounded up so that a rectangle of this width is not a fraction too narrow for its text.
    return std::ceil(gfx::measureText(text, 0, options).size.width);
}

// The locale's short time, 12- or 24-hour as its region keeps it. A day period that follows the
// minutes ("1:05 PM") is left out, as the bar has no room for it; one that leads the time
// ("下午1:05") is read as part of it and stays.
std::string barTimePattern(const std::string& locale) {
    std::string pattern = os::DateFormatter::patternForStyles(
        os::DateFormatter::Style::None, os::DateFormatter::Style::Short, locale);
    if (pattern.empty()) return "H:mm";
    // Gives the byte length of the blank that ends just before `end`, or 0 if there is none. It
    // needs `end` to be at least 1, which the loop below ensures.
    const auto isBlank = [&pattern](size_t end) {
        // ASCII space, or a no-break or narrow no-break space in UTF-8.
        if (pattern[end - 1] == ' ') return size_t{1};
        if (end >= 2 && pattern.compare(end - 2, 2, "\xc2\xa0") == 0) return size_t{2};
        if (end >= 3 && pattern.compare(end - 3, 3, "\xe2\x80\xaf") == 0) return size_t{3};
        return size_t{0};
    };
    // Trimming works backwards from the end and stops at the last minute letter. "h:mm a" loses
    // the "a", then the blank, and leaves "h:mm"; "ah:mm" has nothing after the minutes and stays
    // whole. Any other trailing character ends the trimming.
    const size_t lastMinute = pattern.find_last_of('m');
    if (lastMinute == std::string::npos) return pattern;
    size_t end = pattern.size();
    while (end > lastMinute + 1) {
        const char c = pattern[end - 1];
        if (c == 'a' || c == 'b' || c == 'B') {
            --end;
        } else if (const size_t blank = isBlank(end); blank > 0) {
            end -= blank;
        } else {
            break;
        }
    }
    pattern.erase(end);
    return pattern;
}

// Three steps and the last bar's own width make 16.5. The tallest bar, 11.5, follows the height
// formula in draw() for the fourth bar, so the two must change together.
constexpr double kBarStep = 4.5, kBarWidth = 3, kBarsWidth = 3 * kBarStep + kBarWidth;
constexpr double kTallestBar = 4 + 2.5 * 3;
constexpr double kWiFiWidth = 16, kWiFiHeight = 12;
constexpr double kGap = 5;

}  // namespace

StatusBarItems StatusBarItems::current() {
    StatusBarItems items;
    items.time = os::DateFormatter(barTimePattern(os::Locale::current().identifier()))
                     .stringFromDate(os::Clock::shared().now());

    auto& device = hw::Device::current();
    auto& telephony = device.telephony();
    if (device.hasComponent(hw::Component::Cellular)) {
        // A missing subscriber is tested before a missing radio, so a device without a SIM reads
        // "No SIM" even though it may have no service either.
        const auto carrier = telephony.subscriberCellularProvider();
        if (!carrier)
            items.carrier = "No SIM";
        else if (!telephony.currentRadioAccessTechnology())
            items.carrier = "No Service";
        else
            items.carrier = carrier->carrierName;
        items.signalBars = telephony.signalBars();
    }

    // layout() and draw() compare the text with "Wi-Fi" to choose the symbol over a text label, so
    // the spelling must match in all three. Without a network it stays empty and takes no room.
    switch (net::Reachability::shared().currentStatus()) {
        case net::NetworkStatus::ReachableViaWiFi:
            items.network = "Wi-Fi";
            break;
        case net::NetworkStatus::ReachableViaWWAN:
            if (auto radio = telephony.currentRadioAccessTechnology())
                items.network = radioShortName(*radio);
            break;
        default:
            break;
    }

    // The system's bar reads the battery itself, whether or not the app monitors it.
    const auto& battery = device.battery();
    // Rounds to the nearest whole percent: a level of 0.456 shows as 46.
    items.batteryPercent = static_cast<int>(std::lround(battery.trueLevel() * 100));
    items.charging = battery.trueState() == hw::BatteryState::Charging;
    return items;
}

StatusBarItems::Layout StatusBarItems::layout(double width, double height) const {
    Layout out;
    const double line = timeFont().lineHeight();
    const double y = std::max(0.0, (std::min(height, 54.0) - line) / 2 + (height > 30 ? 4 : 0));
    const double cy = y + line / 2;
    out.time = {0, y, width * 0.36, line};

    // From the right edge leftwards: battery, its percentage, network, bars, carrier.
    out.battery = {width - 24 - 26, cy - 6, 25, 12};
    const Font small = smallFont();
    const double smallLine = small.lineHeight();
    const double percentWidth = textWidth(std::to_string(batteryPercent) + "%", small);
    out.percent = {out.battery.minX() - 4 - percentWidth, cy - smallLine / 2, percentWidth,
                   smallLine};
    // Holds the left edge of the last item placed. An item that is not shown does not move it, so
    // the next one closes up.
    double left = out.percent.minX();
    if (network == "Wi-Fi") {
        out.network = {left - kGap - kWiFiWidth, cy - kWiFiHeight / 2, kWiFiWidth, kWiFiHeight};
        left = out.network.minX();
    } else if (!network.empty()) {
        const double w = textWidth(network, small);
        out.network = {left - kGap - w, cy - smallLine / 2, w, smallLine};
        left = out.network.minX();
    }
    if (signalBars) {
        // The bottom of the bars lies 5 points below the centre line, and draw() grows each bar
        // upwards from there.
        out.bars = {left - kGap - kBarsWidth, cy + 5 - kTallestBar, kBarsWidth, kTallestBar};
        left = out.bars.minX();
    }
    if (carrier) {
        // The carrier's name gives way to the time: a long one is cut short.
        const double start = out.time.midX() + textWidth(time, timeFont()) / 2 + 2 * kGap;
        const double w = std::clamp(textWidth(*carrier, small), 0.0, left - kGap - start);
        // With no room left the rectangle stays empty, and draw() then skips the carrier.
        if (w > 0) out.carrier = {left - kGap - w, cy - smallLine / 2, w, smallLine};
    }
    return out;
}

void StatusBarItems::draw(gfx::Context& ctx, double width, double height, const Color& ink) const {
    const Layout place = layout(width, height);
    gfx::Context::Saved saved(ctx);

    gfx::TextLayoutOptions timeText;
    timeText.font = timeFont();
    timeText.color = ink;
    timeText.alignment = TextAlignment::Center;
    gfx::drawText(ctx, time, place.time, timeText);

    gfx::TextLayoutOptions small;
    small.font = smallFont();
    small.color = ink;
    small.alignment = TextAlignment::Right;
    small.lineBreakMode = LineBreakMode::TruncateTail;
    if (carrier && !place.carrier.isEmpty()) gfx::drawText(ctx, *carrier, place.carrier, small);

    ctx.setFillColor(ink);
    if (signalBars) {
        // Bars beyond the signal's strength are drawn faint, as an empty slot.
        for (int i = 0; i < 4; ++i) {
            // Heights run 4, 6.5, 9 and 11.5 on a common baseline. With a signal of 2, the first
            // two bars are solid and the others faint.
            const double h = 4 + 2.5 * i;
            ctx.setFillColor(i < *signalBars ? ink : ink.withAlpha(0.25));
            ctx.fill(gfx::Path::roundedRect(
                {place.bars.minX() + i * kBarStep, place.bars.maxY() - h, kBarWidth, h}, 1));
        }
        // The last bar may have left the faint colour set, and the Wi-Fi dot below is filled with
        // the current one.
        ctx.setFillColor(ink);
    }

    if (network == "Wi-Fi") {
        // Three arcs over a point, opening upwards.
        const Point centre{place.network.midX(), place.network.maxY()};
        ctx.setStrokeColor(ink);
        ctx.setLineWidth(2);
        ctx.setLineCap(gfx::LineCap::Round);
        constexpr double pi = std::numbers::pi;
        // The stroked radii are 3, 7 and 11. Each arc spans 90 degrees around straight up, and
        // half the line width brings the outermost to 12, the height of the symbol's rectangle.
        for (double radius : {4.0, 8.0, 12.0})
            ctx.stroke(gfx::Path::arc(centre, radius - 1, -0.75 * pi, -0.25 * pi, true));
        ctx.fillEllipse({centre.x - 1.25, centre.y - 2.5, 2.5, 2.5});
    } else if (!network.empty()) {
        gfx::drawText(ctx, network, place.network, small);
    }

    gfx::drawText(ctx, std::to_string(batteryPercent) + "%", place.percent, small);

    const Rect& battery = place.battery;
    ctx.setStrokeColor(ink.withAlpha(0.4));
    ctx.setLineWidth(1);
    // Insetting by half the line width keeps the one-point outline inside the rectangle.
    ctx.stroke(gfx::Path::roundedRect(battery.insetBy(0.5, 0.5), 3.5));
    Rect level = battery.insetBy(2, 2);
    // The interior is 21 points wide when full, so 50 percent fills 10.5. The clamp keeps an
    // out-of-range percentage from overflowing the outline.
    level.size.width *= std::clamp(batteryPercent, 0, 100) / 100.0;
    Color fill = ink;
    // Charging takes precedence over a low level, so a charging battery at 10 percent is green.
    // Otherwise 20 is red and 21 has the ink colour.
    if (charging)
        fill = Color::rgb255(52, 199, 89);
    else if (batteryPercent <= 20)
        fill = Color::rgb255(255, 59, 48);
    ctx.setFillColor(fill);
    if (level.size.width > 0) ctx.fill(gfx::Path::roundedRect(level, 2));
    ctx.setFillColor(ink);
    ctx.fill(gfx::Path::roundedRect({battery.maxX() + 1, battery.midY() - 2, 1.5, 4}, 0.75));
}

}  // namespace ui
