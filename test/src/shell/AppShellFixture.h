#pragma once
// Shared fixture of the app shell tests: a fresh environment with a scripted device whose screen
// the UI follows, real animations on the virtual clock and a white key window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Window.h"

class AppShellTest : public kvtest::DeviceTest {
  protected:
    void SetUp() override { ui::followDeviceScreen(); }

    // Another device profile, and the system version it runs (empty: the profile's).
    void useDevice(const std::string& profile, const std::string& version = {}) {
        loadDevice(profile);
        if (!version.empty()) device().setSystemVersion(version);
    }
    // A white key window covering the device's screen.
    const std::shared_ptr<ui::Window>& makeWindow() {
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(gfx::Color::white());
        window->makeKeyAndVisible();
        return window;
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    std::shared_ptr<ui::Window> window;
};

// Colours equal within rounding of 8-bit pixels.
inline bool nearColor(const gfx::Color& a, const gfx::Color& b, double tolerance = 0.02) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline bool nearRect(const gfx::Rect& a, const gfx::Rect& b, double tolerance = 1e-6) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance &&
           std::abs(a.height() - b.height()) <= tolerance;
}
