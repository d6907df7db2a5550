#pragma once
// Shared fixture of the UI tests: a fresh environment (the default screen, real animations) and a
// way to make a key window.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "ui/Window.h"

class UITest : public kvtest::EnvironmentTest {
  protected:
    std::shared_ptr<ui::Window> makeWindow() {
        auto w = std::make_shared<ui::Window>();
        w->setBackgroundColor(ui::Color::white());
        w->makeKeyAndVisible();
        return w;
    }
};

// 8-bit colour of a pixel, for readable comparisons.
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

inline bool near(const Px& a, const Px& b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}
