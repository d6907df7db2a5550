#pragma once
// What the status bar shows, read from the simulated device: the time, the carrier and its signal
// bars (only on a device with cellular), the network the device is on and the battery level. The
// window draws them over its snapshots; tests read them here and find each one's place.
#include <optional>
#include <string>

#include "ui/Types.h"

namespace gfx {
class Context;
}

namespace ui {

struct StatusBarItems {
    std::string time;                    // "9:41"
    std::optional<std::string> carrier;  // none on a device without cellular
    std::optional<int> signalBars;       // 0 to 4; none on a device without cellular
    std::string network;                 // "Wi-Fi", "5G", "LTE", ...; empty without a network
    int batteryPercent = 100;
    bool charging = false;

    // As the device is now: its profile as changed since (battery, radio, network status).
    static StatusBarItems current();

    // Where each item goes in a bar `width` wide and `height` high (empty rectangles for items
    // not shown).
    struct Layout {
        Rect time, carrier, bars, network, percent, battery;
    };
    Layout layout(double width, double height) const;

    void draw(gfx::Context& context, double width, double height, const Color& ink) const;
};

}  // namespace ui
