// The check box and the radio button: image placement, text beside the image, fitting the height,
// tinting, tapping and radio groups.
#include <gtest/gtest.h>

#include "ShellTest.h"
#include "shell/MCCheckBox.h"
#include "shell/MCRadioButton.h"
#include "tester/Tester.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// Boxes here come from a factory taking the frame, the image size and the vertical alignment.
// Creation turns these into image insets, and a layout pass then turns the insets into the image
// view's frame, so the tests check both stages.
class CheckBoxTest : public ShellTest {};

// The square's side is the requested size held between 0 and the box height. What remains of the
// width becomes the right inset, and what remains of the height is split by the alignment: 0 puts
// it below, 1 halves it, 2 puts it above.
TEST_F(CheckBoxTest, ImageSquareByAlignmentAndSize) {
    struct Case {
        const char* what;
        double size;
        uint64_t alignment;
        gfx::EdgeInsets insets;
        gfx::Rect image;
    };
    // A 220 x 30 box: the image fills an s x s square at the left edge.
    const Case cases[] = {
        {"centred", 20, 1, {5, 0, 5, 200}, {0, 5, 20, 20}},
        {"top", 20, 0, {0, 0, 10, 200}, {0, 0, 20, 20}},
        {"bottom", 20, 2, {10, 0, 0, 200}, {0, 10, 20, 20}},
        {"larger than the frame", 50, 0, {0, 0, 0, 190}, {0, 0, 30, 30}},
        {"negative", -5, 2, {30, 0, 0, 220}, {0, 30, 0, 0}},
        {"unknown alignment", 20, 7, {}, {95, 0, 30, 30}},  // no insets: centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto box = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({30, 100, 220, 30},
                                                                          c.size, c.alignment);
        EXPECT_EQ(box->imageEdgeInsets(), c.insets);
        // The insets are ready after creation, but the image view has to be laid out before its
        // frame can be read.
        box->layoutIfNeeded();
        const gfx::Rect r = box->imageView()->frame();
        EXPECT_NEAR(r.x(), c.image.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.image.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.image.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.image.height(), 1e-9);
    }
}

TEST_F(CheckBoxTest, StartsUncheckedWithItsOwnImages) {
    auto box = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({0, 0, 220, 30}, 20, 1);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(box->imageVerticalAlignment(), 1u);
    EXPECT_EQ(box->titleColor(ui::ControlState::Normal), gfx::Color::black());
    const gfx::Image off = box->image(ui::ControlState::Normal);
    const gfx::Image on = box->image(ui::ControlState::Selected);
    ASSERT_FALSE(off.isNull());
    ASSERT_FALSE(on.isNull());
    // Without a tint the images are not templates, so they are drawn in their own colours.
    EXPECT_FALSE(off.isTemplate());
    EXPECT_FALSE(on.isTemplate());
    // The checked box is filled in the palette's blue; the unchecked one is an empty outline.
    EXPECT_TRUE(nearPx(pixelAt(on, 8, 22), {60, 150, 221, 255}));
    EXPECT_EQ(pixelAt(off, 22, 22).a, 0);

    auto radio =
        MCRadioButton::radioButtonWithFrame_imageSize_imageAlignment({0, 0, 220, 30}, 20, 1);
    EXPECT_FALSE(radio->image(ui::ControlState::Normal).isNull());
    EXPECT_TRUE(
        nearPx(pixelAt(radio->image(ui::ControlState::Selected), 22, 22), {60, 150, 221, 255}));
}

TEST_F(CheckBoxTest, TintTurnsBothImagesIntoTemplates) {
    auto box = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({0, 0, 220, 30}, 20, 1);
    box->setTintColor(gfx::Color::red());
    EXPECT_EQ(box->tintColor(), gfx::Color::red());
    EXPECT_TRUE(box->image(ui::ControlState::Normal).isTemplate());
    EXPECT_TRUE(box->image(ui::ControlState::Selected).isTemplate());
    // The box starts unchecked, so it is selected first to make the snapshot show the checked
    // image.
    box->setSelected(true);
    const gfx::Image shown = box->snapshot(1);
    // The 20-point square spans x 0 to 20 and y 5 to 25, so this point lies near its left edge at
    // half height. The last argument widens the allowed colour difference.
    EXPECT_TRUE(nearPx(pixelAt(shown, 3, 15), {255, 0, 0, 255}, 40));
}

TEST_F(CheckBoxTest, TextSitsBesideTheImage) {
    auto box = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({30, 0, 220, 30}, 20, 1);
    box->setText_alignment_font("I agree", gfx::TextAlignment::Left, gfx::Font::systemFont(14));
    box->setTextColor(gfx::Color::gray());
    const auto& label = box->textLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->superview(), box.get());
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->font(), gfx::Font::systemFont(14));
    EXPECT_EQ(label->textColor(), gfx::Color::gray());
    // The label is a subview of the box, so its x is the image's 20 points and leaves out the
    // box's own 30. Its width is the rest, 220 - 20 = 200.
    EXPECT_EQ(label->frame().x(), 20);
    EXPECT_EQ(label->frame().width(), 200);
    EXPECT_NEAR(label->frame().midY(), 15, 1e-9);
    EXPECT_GT(label->frame().height(), 10);

    // Without a font the label keeps its own, and keeps its alignment.
    box->setText_alignment_font("Centred", gfx::TextAlignment::Center, std::nullopt);
    // This call takes no alignment, so the centring set just before has to survive it.
    box->setText_font("Still centred", std::nullopt);
    EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(label->font(), gfx::Font::systemFont(14));
    EXPECT_EQ(label->text(), "Still centred");
}

// The fitted height is the larger of the text height and the image size, and the box's origin and
// width stay as they were. The insets must follow the new height too, or the image would remain
// centred for the old 30 points.
TEST_F(CheckBoxTest, HeightFitsATallTextAndCentresTheImage) {
    auto box = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({30, 0, 220, 30}, 20, 1);
    box->setText_font("I have read the terms of use\nand the privacy notice\nand agree to both",
                      gfx::Font::systemFont(14));
    const double textHeight = box->textLabel()->frame().height();
    ASSERT_GT(textHeight, 40);
    box->setHeightToFit();
    EXPECT_EQ(box->frame(), (gfx::Rect{30, 0, 220, textHeight}));
    EXPECT_NEAR(box->textLabel()->frame().y(), 0, 1e-9);
    box->layoutIfNeeded();
    EXPECT_NEAR(box->imageView()->frame().midY(), textHeight / 2, 1e-9);
    EXPECT_EQ(box->imageView()->frame().height(), 20);

    // A short text leaves the image's height.
    auto small = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({0, 0, 220, 50}, 24, 0);
    small->setText_font("OK", gfx::Font::systemFont(10));
    small->setHeightToFit();
    EXPECT_EQ(small->frame().height(), 24);
}

// The caller's action records the state it finds. The first entry is true for a box that started
// unchecked, so the box's own handler has already run; in the reverse order the list would be
// false, true, false.
TEST_F(CheckBoxTest, TapsFlipTheBoxBeforeTheCallersActionRuns) {
    makeWindow();
    auto box = MCCheckBox::checkBoxWithFrame_imageSize_imageAlignment({30, 100, 220, 30}, 20, 1);
    box->setText_font("I agree", std::nullopt);
    window->addSubview(box);
    std::vector<bool> seen;
    box->addTarget_action_forControlEvents(
        [&](ui::Control& sender, const ui::Event*) { seen.push_back(sender.isSelected()); },
        ui::ControlEvent::TouchUpInside);
    ui::Tester tester(window);
    tester.tap("I agree");  // the text passes the tap to the box
    tester.tap(*box);
    tester.tap(*box);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(box->isSelected());
    auto radio =
        MCRadioButton::radioButtonWithFrame_imageSize_imageAlignment({30, 150, 220, 30}, 20, 1);
    // This button is placed for the picture alone; no expectation looks at its state.
    radio->setText_font("Repair in a shop", std::nullopt);
    radio->setSelected(true);
    window->addSubview(radio);
    EXPECT_TRUE(
        tester.screenshot(2).writePNG(kvtest::Environment::outputDir() / "shell_check_box.png"));
}

// The radio helper gives each button the same frame, so a test that taps by position has to move
// the buttons apart first.
class RadioButtonTest : public ShellTest {
  protected:
    static std::shared_ptr<MCRadioButton> radio() {
        return MCRadioButton::radioButtonWithFrame_imageSize_imageAlignment({0, 0, 200, 30}, 20, 1);
    }
    // Gathers the related buttons as plain pointers in a set, so comparisons ignore the order in
    // which relations were added and keep no button alive.
    static std::set<MCRadioButton*> related(const MCRadioButton& b) {
        std::set<MCRadioButton*> out;
        for (const auto& r : b.relatedButtons()) out.insert(r.get());
        return out;
    }
};

TEST_F(RadioButtonTest, RelationsAreSymmetricAndGroupsMerge) {
    auto a = radio(), b = radio(), c = radio(), d = radio();
    MCRadioButton::addRelationshipBetweenButtons({a, b});
    EXPECT_EQ(related(*a), (std::set<MCRadioButton*>{b.get()}));
    EXPECT_EQ(related(*b), (std::set<MCRadioButton*>{a.get()}));
    // Only b and c are passed, yet a must gain c as well: linking a button that already has
    // relations joins its whole group to the new one.
    MCRadioButton::addRelationshipBetweenButtons({b, c});
    EXPECT_EQ(related(*a), (std::set<MCRadioButton*>{b.get(), c.get()}));
    EXPECT_EQ(related(*b), (std::set<MCRadioButton*>{a.get(), c.get()}));
    EXPECT_EQ(related(*c), (std::set<MCRadioButton*>{a.get(), b.get()}));
    EXPECT_TRUE(related(*d).empty());

    d->addRelatedButtons({d, a});  // never itself
    EXPECT_EQ(related(*d), (std::set<MCRadioButton*>{a.get()}));
    d->removeRelatedButton(a);
    EXPECT_TRUE(related(*d).empty());
    // Clears a's own list and leaves the others' untouched, so b still lists a and pressing b
    // would still uncheck it.
    a->removeAllRelatedButtons();
    EXPECT_TRUE(related(*a).empty());
    EXPECT_EQ(related(*b), (std::set<MCRadioButton*>{a.get(), c.get()}));
}

TEST_F(RadioButtonTest, PressingChecksOneAndUnchecksItsGroup) {
    makeWindow();
    auto a = radio(), b = radio(), c = radio();
    // The rows are 40 points apart and 30 high, so no tap can land on a neighbour.
    a->setFrame({0, 100, 200, 30});
    b->setFrame({0, 140, 200, 30});
    c->setFrame({0, 180, 200, 30});
    for (const auto& r : {a, b, c}) window->addSubview(r);
    MCRadioButton::addRelationshipBetweenButtons({a, b, c});
    ui::Tester tester(window);
    struct Step {
        MCRadioButton* tapped;
        bool a, b, c;
    };
    // Each step builds on the state left by the one before. Unlike the check box, a second tap on
    // b does not toggle it; a button is unchecked by pressing another of its group.
    const Step steps[] = {
        {a.get(), true, false, false},
        {b.get(), false, true, false},
        {b.get(), false, true, false},  // a checked one stays checked
        {c.get(), false, false, true},
    };
    for (const auto& s : steps) {
        tester.tap(*s.tapped);
        EXPECT_EQ(a->isSelected(), s.a);
        EXPECT_EQ(b->isSelected(), s.b);
        EXPECT_EQ(c->isSelected(), s.c);
    }
    // Checking by hand and tapping a checked one again unchecks the others once more.
    a->setSelected(true);
    tester.tap(*c);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(c->isSelected());
}

// Removing a takes it out of b's list but leaves b in a's list, the opposite direction to
// removeAllRelatedButtons. Presses act on the pressed button's own list, which is why the two
// directions behave differently below.
TEST_F(RadioButtonTest, RemovingARelationshipIsOneSided) {
    auto a = radio(), b = radio();
    MCRadioButton::addRelationshipBetweenButtons({a, b});
    MCRadioButton::removeRelationshipForButton(a);
    // Calls the press handler directly, so this test needs no window or tapping.
    a->buttonPressed();
    b->buttonPressed();
    EXPECT_TRUE(a->isSelected());  // pressing B no longer unchecks A
    a->buttonPressed();
    EXPECT_FALSE(b->isSelected());  // but pressing A still unchecks B
}

TEST_F(RadioButtonTest, AGroupDoesNotKeepItsMembersAlive) {
    auto a = radio();
    std::weak_ptr<MCRadioButton> gone;
    {
        auto b = radio();
        gone = b;
        MCRadioButton::addRelationshipBetweenButtons({a, b});
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(a->relatedButtons().empty());
    // Pressing goes through the relations again, so a member that has been destroyed must be
    // passed over without keeping a from being checked.
    a->buttonPressed();
    EXPECT_TRUE(a->isSelected());
}

}  // namespace
