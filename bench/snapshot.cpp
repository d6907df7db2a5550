// Time to snapshot a full 390 x 844 point window at scale 3 holding 200 views (rounded, bordered
// cells with images, labels and buttons) and a shape layer.
#include <benchmark/benchmark.h>

#include "env/PlatformEnvironment.h"
#include "os/Clock.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

// Builds one window and times rendering it, to an image alone or to an image and then PNG bytes,
// so the gap between the two results is roughly the cost of encoding. The environment and the
// virtual clock are set up before the window is built, and the window is built outside the timed
// loop, so the iterations of a run all snapshot the same tree.
std::shared_ptr<ui::Window> makeScreen() {
    ui::Screen::main().configure({390, 844}, 3, {47, 0, 34, 0}, 47);
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::white());
    window->makeKeyAndVisible();
    ui::Image icon = ui::Image::withColor(ui::Color::rgb255(60, 150, 221), {24, 24}, 3);
    int made = 0;
    // 40 cells of five views: the cell, its image, its label, a button and the button's title.
    for (int row = 0; row < 20 && made < 200; ++row) {
        // Each cell adds 5 to the count, so 20 rows of 2 columns reach 200 just as the grid ends;
        // a larger grid would still stop at 200.
        for (int col = 0; col < 2 && made < 200; ++col) {
            // Columns start at x = 8 and 199, so the second ends at 382 of 390 points; the last
            // row ends at 60 + 570 + 28 = 658, above the ring at 800.
            auto cell =
                std::make_shared<ui::View>(ui::Rect{8 + col * 191.0, 60 + row * 30.0, 183, 28});
            cell->setBackgroundColor(ui::Color::white(0.96));
            cell->layer().setCornerRadius(6);
            cell->layer().setBorderWidth(0.5);
            cell->layer().setBorderColor(ui::Color::white(0.8));
            auto label = std::make_shared<ui::Label>(ui::Rect{30, 4, 100, 20});
            label->setText("Item " + std::to_string(row * 2 + col));
            label->setFont(ui::Font::systemFont(13));
            auto image = std::make_shared<ui::ImageView>(ui::Rect{4, 4, 20, 20});
            image->setImage(icon);
            auto button = std::make_shared<ui::Button>(ui::Rect{135, 3, 44, 22});
            button->setTitle("Go");
            button->setBackgroundImage(ui::Image::withColor(ui::Color::rgb255(0, 166, 94)));
            cell->addSubview(image);
            cell->addSubview(label);
            cell->addSubview(button);
            window->addSubview(cell);
            made += 5;
        }
    }
    auto ring = ui::ShapeLayer::make();
    ring->setFrame({300, 800, 40, 40});
    // The path is in the layer's own coordinates: radius 16 plus half the 4 point line reaches 18
    // from the centre, inside the 40 point frame.
    ring->setPath(gfx::Path::circle({20, 20}, 16));
    ring->setFillColor(std::nullopt);
    ring->setStrokeColor(ui::Color::rgb255(249, 129, 114));
    ring->setLineWidth(4);
    ring->setStrokeEnd(0.6);
    window->layer().addSublayer(ring);
    // Layout is done here so that it is not left to the first timed snapshot.
    window->layoutIfNeeded();
    return window;
}

void BM_WindowSnapshot(benchmark::State& state) {
    platform::Environment environment;
    os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
    auto window = makeScreen();
    for (auto _ : state) {
        ui::Image image = window->snapshot(3);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowSnapshot)->Unit(benchmark::kMillisecond);

void BM_WindowSnapshotToPNG(benchmark::State& state) {
    platform::Environment environment;
    os::Clock::shared().useVirtual(os::kDefaultVirtualStart);
    auto window = makeScreen();
    for (auto _ : state) {
        std::string png = window->snapshot(3).pngData();
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_WindowSnapshotToPNG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
