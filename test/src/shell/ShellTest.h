#pragma once
// Shared fixture of the shell widget tests: a fresh environment, the default screen, real
// animations on the virtual clock and a key window to put widgets in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestEnvironment.h"
#include "os/RunLoop.h"
#include "ui/Window.h"

class ShellTest : public kvtest::EnvironmentTest {
  protected:
    // A white key window covering the screen (390 x 844 points).
    const std::shared_ptr<ui::Window>& makeWindow() {
        window = std::make_shared<ui::Window>();
        window->setBackgroundColor(ui::Color::white());
        window->makeKeyAndVisible();
        return window;
    }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    std::shared_ptr<ui::Window> window;
};

// 8-bit colour of a pixel at a point, for readable comparisons.
struct Px {
    int r, g, b, a;
    friend bool operator==(const Px&, const Px&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Px& p) {
        return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
    }
};

inline Px pixelAt(const ui::Image& img, double xPoints, double yPoints) {
    auto c =
        img.pixel(static_cast<int>(xPoints * img.scale()), static_cast<int>(yPoints * img.scale()));
    auto q = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

inline bool nearPx(const Px& a, const Px& b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}
