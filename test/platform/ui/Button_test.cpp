/*
 * Checks how a button chooses its values for a state, turns touches into control events, and lays
 * out and draws its image and title. Value and layout tests use a button without a window and read
 * the results directly. Touch tests put the button in a window and drive it through the tester,
 * which also supplies screenshots for pixel checks. Actions come as closures or as weakly held
 * targets, and both are observed through logs or counters.
 */
#include "ui/Button.h"

#include "UITest.h"
#include "tester/Tester.h"

using namespace ui;

namespace {
class ButtonTest : public UITest {};

Image solid(const Color& c) {
    return Image::withColor(c, {4, 4}, 1);
}

// Has one method that takes the control and one without parameters, so both handler forms are
// registered through addTarget.
struct TargetRecorder {
    std::vector<std::string> log;
    void pressed(Control&) { log.push_back("pressed"); }
    void touched() { log.push_back("touched"); }
};
}  // namespace

TEST_F(ButtonTest, StateValuesFallBackToNormal) {
    Button b(Rect{0, 0, 100, 40});
    Image normal = solid(Color::red()), highlighted = solid(Color::green()),
          selected = solid(Color::blue());
    b.setBackgroundImage(normal, ControlState::Normal);
    b.setBackgroundImage(highlighted, ControlState::Highlighted);
    b.setImage(selected, ControlState::Selected);
    b.setTitle("Go", ControlState::Normal);
    b.setTitle("Going", ControlState::Highlighted);
    b.setTitleColor(Color::white(), ControlState::Normal);
    b.setTitleColor(Color::gray(), ControlState::Disabled);

    // One row holds the three state flags and what the button must then report. An image is set
    // for Selected alone, so hasImage is true just where that exact state applies.
    struct Case {
        const char* name;
        bool highlighted, selected, enabled;
        Image background;
        bool hasImage;
        const char* title;
        Color titleColor;
    };
    // Selected and highlighted together count as a state of their own. The last row therefore gets
    // neither "Going" nor the selected image, but falls back to Normal, where the title is "Go"
    // and no image exists.
    const Case cases[] = {
        {"normal", false, false, true, normal, false, "Go", Color::white()},
        {"highlighted", true, false, true, highlighted, false, "Going", Color::white()},
        {"selected", false, true, true, normal, true, "Go", Color::white()},
        {"disabled", false, false, false, normal, false, "Go", Color::gray()},
        {"selected and highlighted (no own values)", true, true, true, normal, false, "Go",
         Color::white()},
    };
    // Otherwise the last row, highlighted but using the normal background, would return a darkened
    // copy and fail the comparison.
    b.setAdjustsImageWhenHighlighted(false);  // compare the images themselves here
    for (const auto& c : cases) {
        // The same button serves all rows, so each row sets all three flags and nothing carries
        // over from the row before.
        b.setEnabled(c.enabled);
        b.setSelected(c.selected);
        b.setHighlighted(c.highlighted);
        EXPECT_TRUE(b.currentBackgroundImage().sameAs(c.background)) << c.name;
        EXPECT_EQ(bool(b.currentImage()), c.hasImage) << c.name;
        EXPECT_EQ(b.currentTitle(), c.title) << c.name;
        EXPECT_EQ(b.currentTitleColor(), c.titleColor) << c.name;
        EXPECT_EQ(b.titleLabel()->text(), c.title) << c.name;
    }
}

TEST_F(ButtonTest, HighlightDarkensImagesWithoutTheirOwnHighlightedValue) {
    Button b(Rect{0, 0, 10, 10});
    b.setBackgroundImage(Image::withColor(Color::white()));
    b.setHighlighted(true);
    Px dark = pixelAt(b.currentBackgroundImage(), 0, 0);
    // 255 × 0.7 = 178.5, which rounds to 179; the tolerance of 2 leaves room for rounding in the
    // drawing.
    EXPECT_NEAR(dark.r, 179, 2);  // white under 30% black
    b.setAdjustsImageWhenHighlighted(false);
    // The button is still highlighted here, so the untouched white shows that the setting takes
    // effect without a new state change.
    EXPECT_EQ(pixelAt(b.currentBackgroundImage(), 0, 0), (Px{255, 255, 255, 255}));
}

TEST_F(ButtonTest, BackgroundImageFollowsTheStateOnScreen) {
    auto w = makeWindow();
    auto b = std::make_shared<Button>(Rect{50, 100, 100, 40});
    b->setBackgroundImage(Image::withColor(Color::red()), ControlState::Normal);
    b->setBackgroundImage(Image::withColor(Color::blue()), ControlState::Highlighted);
    w->addSubview(b);
    Tester t(w);
    // At scale 1 a pixel equals a point, so (60, 110) lies 10 points inside the button's top left
    // corner.
    EXPECT_EQ(pixelAt(t.screenshot(1), 60, 110), (Px{255, 0, 0, 255}));
    // The touch stays down during the next screenshot; its id is needed to lift the same touch
    // afterwards.
    uint64_t id = t.touchDown({100, 120});
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(pixelAt(t.screenshot(1), 60, 110), (Px{0, 0, 255, 255}));
    t.touchUp(id);
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(ButtonTest, ControlEventsOfATouch) {
    auto w = makeWindow();
    auto b = std::make_shared<Button>(Rect{100, 100, 100, 50});
    w->addSubview(b);
    std::vector<std::string> log;
    // Builds a handler that appends a fixed name. The name is captured by value because the
    // parameter is gone once note returns, while the log is shared by reference.
    auto note = [&](const char* name) {
        return [&log, name](Control&, const Event*) { log.push_back(name); };
    };
    b->addAction(note("down"), ControlEvent::TouchDown);
    b->addAction(note("up inside"), ControlEvent::TouchUpInside);
    b->addAction(note("up outside"), ControlEvent::TouchUpOutside);
    b->addAction(note("exit"), ControlEvent::TouchDragExit);
    b->addAction(note("cancel"), ControlEvent::TouchCancel);
    Tester t(w);

    struct Case {
        const char* name;
        std::vector<Point> path;  // down at the first point, moves through the rest, up at the last
        std::vector<std::string> expected;
    };
    // The button covers x 100 to 200 and y 100 to 150. A drag to (210, 160) is 10 points outside
    // on both axes and still ends as "up inside"; (380, 600) is far enough to fire the exit first
    // and then "up outside".
    const Case cases[] = {
        {"tap", {{150, 125}}, {"down", "up inside"}},
        {"small drift stays inside", {{150, 125}, {210, 160}}, {"down", "up inside"}},
        {"released far away", {{150, 125}, {380, 600}}, {"down", "exit", "up outside"}},
        {"touch elsewhere", {{20, 20}}, {}},
    };
    for (const auto& c : cases) {
        log.clear();
        uint64_t id = t.touchDown(c.path.front());
        // Starts at 1 because the first point was used for the touch down; a path with one point
        // is a plain tap.
        for (size_t i = 1; i < c.path.size(); ++i) t.touchMove(id, c.path[i]);
        t.touchUp(id);
        EXPECT_EQ(log, c.expected) << c.name;
    }
    log.clear();
    uint64_t id = t.touchDown({150, 125});
    t.touchCancel(id);
    // A cancelled touch ends with "cancel" and neither of the two up events.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
}

TEST_F(ButtonTest, DisabledButtonSwallowsTouchesWithoutActions) {
    auto w = makeWindow();
    auto behind = std::make_shared<Button>(Rect{0, 0, 300, 300});
    auto b = std::make_shared<Button>(Rect{100, 100, 100, 50});
    w->addSubview(behind);
    // Added last, so it lies on top of the larger button, which covers the same area.
    w->addSubview(b);
    int front = 0, back = 0;
    b->addAction([&](Control&, const Event*) { ++front; }, ControlEvent::TouchUpInside);
    behind->addAction([&](Control&, const Event*) { ++back; }, ControlEvent::TouchUpInside);
    b->setEnabled(false);
    Tester t(w);
    // The disabled button is still the view that was hit, which keeps the touch from reaching the
    // one behind it.
    EXPECT_EQ(t.tap(*b), b);
    EXPECT_EQ(front, 0);
    EXPECT_EQ(back, 0);
    // Enabling it again shows that the action was connected all along and that the disabled state
    // held it back.
    b->setEnabled(true);
    t.tap(*b);
    EXPECT_EQ(front, 1);
}

TEST_F(ButtonTest, TargetsAreWeakAndAddedOnce) {
    auto w = makeWindow();
    auto b = std::make_shared<Button>(Rect{0, 100, 100, 50});
    w->addSubview(b);
    auto rec = std::make_shared<TargetRecorder>();
    b->addTarget(rec, &TargetRecorder::pressed, ControlEvent::TouchUpInside);
    b->addTarget(rec, &TargetRecorder::pressed, ControlEvent::TouchUpInside);  // same pair: once
    b->addTarget(rec, &TargetRecorder::touched, ControlEvent::TouchDown);
    Tester t(w);
    t.tap(*b);
    // The order follows the touch, down before up, and not the order of registration. A single
    // "pressed" shows that the repeated pair was not stored twice.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"touched", "pressed"}));
    EXPECT_EQ(b->allTargets(), (std::vector<const void*>{rec.get()}));

    // Removal names target, method and event together, so the other registration of the same
    // target stays.
    b->removeTarget(rec.get(), &TargetRecorder::touched, ControlEvent::TouchDown);
    rec->log.clear();
    t.tap(*b);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"pressed"}));

    // A target that has gone is dropped, not called.
    rec.reset();
    // The test held the last strong reference, so the button alone did not keep the recorder
    // alive. The zero count below shows that the entry itself is removed, not merely skipped.
    t.tap(*b);
    EXPECT_TRUE(b->allTargets().empty());
    EXPECT_EQ(b->actionCount(), 0u);
}

TEST_F(ButtonTest, LayoutPlacesImageBesideTitleAndHonoursInsets) {
    Button b(Rect{0, 0, 200, 60});
    b.setImage(Image::withColor(Color::red(), {20, 20}));
    b.setTitle("Title");
    b.layoutIfNeeded();
    Rect img = b.imageView()->frame(), title = b.titleLabel()->frame();
    EXPECT_NEAR(img.maxX(), title.minX(), 1e-9);
    EXPECT_NEAR((img.minX() + title.maxX()) / 2, 100, 1e-9);  // the pair is centred
    EXPECT_NEAR(img.midY(), 30, 1e-9);

    // Moving the image above the title, as the app's helper does with insets.
    double iw = img.width(), ih = img.height(), th = title.height();
    // Beside a 20 point image the title's centre sits at 110, 10 to the right of the middle. The
    // left inset of minus the image width brings it back to 100, and the top inset of 24 pushes it
    // down.
    b.setTitleEdgeInsets({ih + 4, -iw, 0, 0});
    // For a 20 point image the side insets are (200 - 20) / 2 = 90 each, which leaves exactly the
    // image's width in the middle.
    b.setImageEdgeInsets({-th, (200 - iw) / 2, 0, (200 - iw) / 2});
    b.layoutIfNeeded();
    EXPECT_LT(b.imageView()->frame().maxY(), b.titleLabel()->frame().midY());
    EXPECT_NEAR(b.titleLabel()->frame().midX(), 100, 1e-9);
}

TEST_F(ButtonTest, SystemButtonTintsItsTitleAndDimsWhenHighlighted) {
    Button b(Button::Type::System);
    b.setTitle("OK");
    b.setTintColor(Color::red());
    EXPECT_EQ(b.currentTitleColor(), Color::red());
    b.setHighlighted(true);
    // The highlight lowers the alpha of the tint colour used for the title instead of choosing
    // another colour.
    EXPECT_NEAR(b.currentTitleColor().a, 0.2, 1e-9);
    b.setHighlighted(false);
    b.setImage(Image::withColor(Color::black()));
    // A plain image was set; this button type hands it back as a template.
    EXPECT_TRUE(b.currentImage().isTemplate());
}

TEST_F(ButtonTest, LargeImageShrinksIntoTheRoomItsInsetsLeave) {
    // The floating maker icon: 74 points with insets of 7 around a bigger logo.
    Button b(Rect{0, 0, 74, 74});
    b.setImage(Image::withColor(Color::red(), {120, 120}));
    b.setImageEdgeInsets({7, 7, 7, 7});
    b.layoutIfNeeded();
    // 74 - 7 - 7 = 60, so the 120 point image is halved to fill the room that is left.
    EXPECT_EQ(b.imageView()->frame(), (Rect{7, 7, 60, 60}));
    Image shot = b.snapshot(1);
    // x = 3 lies in the 7 point margin, where nothing is drawn and the alpha stays 0; (37, 37) is
    // the centre of the image.
    EXPECT_EQ(pixelAt(shot, 3, 37).a, 0);
    EXPECT_EQ(pixelAt(shot, 37, 37), (Px{255, 0, 0, 255}));
}
