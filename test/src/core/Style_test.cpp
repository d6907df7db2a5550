// Label fitting, button styles, the main-button row and the helpers that move views.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "os/Sandbox.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace {

// Applies the styling and layout helpers to real labels, buttons and views, then compares the
// resulting frames, fonts, colours and insets with worked numbers. The fixture first sets a known
// main screen, because the button row is measured against it. Most helpers change the view they
// are given, and the fitting and shifting ones also return the distance, so both the return value
// and the frame are checked. The last test also swaps the current device's profile to reach a
// branch that depends on the model.
class StyleTest : public kvtest::EnvironmentTest {
  protected:
    // A width of 320 is the base of the scaling, so 14 stays 14 in the expected sizes. The height
    // of 568 enters the button row's bottom margin.
    void SetUp() override { ui::Screen::main().configure({320, 568}, 2, {}, 20); }
};

void expectNear(const gfx::Color& a, const gfx::Color& b) {
    // Colours read back from background images may be off by one 8-bit step.
    EXPECT_NEAR(a.r, b.r, 1.0 / 255);
    EXPECT_NEAR(a.g, b.g, 1.0 / 255);
    EXPECT_NEAR(a.b, b.b, 1.0 / 255);
    EXPECT_NEAR(a.a, b.a, 1.0 / 255);
}

TEST_F(StyleTest, LabelFittingKeepsOriginAndWidth) {
    ui::Label label({10, 20, 200, 5});
    label.setFont(gfx::Font::systemFont(15));
    label.setText("Fits on one line");
    // The return value is the growth beyond a single line, not the change of the frame: the height
    // rises from 5 here, yet the result is 0.
    EXPECT_EQ(CustomSetting::setLabel_withLines_alignment(label, 0, gfx::TextAlignment::Center), 0);
    EXPECT_EQ(label.frame().origin, (gfx::Point{10, 20}));
    EXPECT_EQ(label.frame().width(), 200);
    EXPECT_GT(label.frame().height(), 5);
    EXPECT_EQ(label.textAlignment(), gfx::TextAlignment::Center);
    const double oneLine = label.frame().height();

    label.setText(
        "A much longer text that certainly needs several lines in a label only two hundred "
        "points wide, so the label grows downward");
    const double extra =
        CustomSetting::setLabel_withLines_alignment(label, 0, gfx::TextAlignment::Left);
    EXPECT_GT(extra, oneLine);
    EXPECT_EQ(label.numberOfLines(), 0);
    EXPECT_EQ(label.frame().origin, (gfx::Point{10, 20}));
    EXPECT_EQ(label.frame().width(), 200);
    // Taking the extra height away leaves one line again, within a point for rounding.
    EXPECT_NEAR(label.frame().height() - extra, std::ceil(oneLine), 1);

    // Limited to two lines it grows by about one line.
    const double two =
        CustomSetting::setLabel_withLines_alignment(label, 2, gfx::TextAlignment::Left);
    EXPECT_LT(two, extra);
    EXPECT_GT(two, 0);

    label.setText("");
    // Empty text adds no height, so code that moves other views by the result leaves them where
    // they are.
    EXPECT_EQ(CustomSetting::setLabel_withLines_alignment(label, 1, gfx::TextAlignment::Left), 0);
}

TEST_F(StyleTest, TwoMainButtonsShareTheRow) {
    auto parent = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 500});
    auto first = ui::Button::make();
    auto second = ui::Button::make();
    // The buttons need their parent before styling: the helper receives only the button, yet its y
    // depends on the parent's height of 500.
    parent->addSubview(first);
    parent->addSubview(second);
    CustomSetting::setMainButton_withState_withIndex_count(*first, 1, 0, 2);
    CustomSetting::setMainButton_withState_withIndex_count(*second, 2, 1, 2);
    const double s = 14;  // 14 points on a 320-point-wide screen
    // The height is 3 * 14 = 42 and the bottom margin 0.05 * 568 = 28.4, so y is 429.6. Across, 64
    // + 88 + 16 + 88 + 64 fills the 320 points, which puts the second button at 168.
    EXPECT_EQ(first->frame(), (gfx::Rect{64, 500 - 3 * s - 0.05 * 568, 88, 3 * s}));
    EXPECT_EQ(second->frame().x(), 168);
    EXPECT_EQ(second->frame().width(), 88);
    // The state's own font wins over the row's.
    EXPECT_DOUBLE_EQ(first->titleLabel()->font().pointSize(), 3 * s / 2.5);
    EXPECT_DOUBLE_EQ(first->layer().cornerRadius(), 3 * s * 0.1);
}

TEST_F(StyleTest, ButtonStates) {
    ui::Button button({0, 0, 120, 40});
    CustomSetting::setButton_withState(button, 4);
    expectNear(button.backgroundImage(ui::ControlState::Normal).pixel(0, 0),
               CustomSetting::customColor(14));
    // Pressing the button shows its normal colour blended halfway to white.
    expectNear(button.backgroundImage(ui::ControlState::Highlighted).pixel(0, 0),
               CustomUtil::getColorBetween_andColor_adjust(CustomSetting::customColor(14),
                                                           gfx::Color::white(), 0.5f));
    EXPECT_EQ(button.titleColor(ui::ControlState::Normal), gfx::Color::white());
    EXPECT_DOUBLE_EQ(button.titleLabel()->font().pointSize(), 16);
    EXPECT_DOUBLE_EQ(button.layer().cornerRadius(), 8);
    // Without clipping, the square background image would stick out past the rounded corners.
    EXPECT_TRUE(button.clipsToBounds());

    // Each state gets a new button, so nothing set by an earlier state can satisfy these checks.
    ui::Button plain({0, 0, 120, 40});
    CustomSetting::setButton_withState(plain, 0);
    expectNear(plain.backgroundImage(ui::ControlState::Disabled).pixel(0, 0),
               CustomSetting::customColor(3));
    EXPECT_EQ(plain.titleColor(ui::ControlState::Disabled), CustomSetting::customColor(5));
    EXPECT_DOUBLE_EQ(plain.layer().borderWidth(), 1.5);
    EXPECT_EQ(plain.layer().borderColor(), CustomSetting::customColor(0));
    EXPECT_DOUBLE_EQ(plain.layer().cornerRadius(), 5);

    ui::Button outline({0, 0, 120, 40});
    CustomSetting::setButton_withState(outline, 3);
    expectNear(outline.backgroundImage(ui::ControlState::Highlighted).pixel(0, 0),
               gfx::Color::white(1, 0.5));
    EXPECT_EQ(outline.layer().borderColor(), gfx::Color::white(0.5, 1));
    EXPECT_DOUBLE_EQ(outline.titleLabel()->font().pointSize(), 12);
}

TEST_F(StyleTest, MovingViews) {
    ui::View container({0, 0, 100, 200});
    auto a = std::make_shared<ui::View>(gfx::Rect{10, 30, 50, 20});
    auto b = std::make_shared<ui::View>(gfx::Rect{20, 60, 30, 100});
    auto fixed = std::make_shared<ui::View>(gfx::Rect{0, 0, 100, 10});
    container.addSubview(a);
    container.addSubview(b);
    container.addSubview(fixed);
    // Left 10, right 40, top 30, bottom 40.
    const gfx::Point shift =
        CustomSetting::shiftSubviewsToCenterInView_exceptedViews_inAxisX_inAxisY(
            container, {fixed.get()}, true, true);
    EXPECT_EQ(shift, (gfx::Point{15, 5}));
    EXPECT_EQ(a->frame().origin, (gfx::Point{25, 35}));
    EXPECT_EQ(fixed->frame().origin, (gfx::Point{0, 0}));
    ui::View empty({0, 0, 10, 10});
    EXPECT_EQ(CustomSetting::shiftSubviewsToCenterInView_exceptedViews_inAxisX_inAxisY(empty, {},
                                                                                       true, true),
              (gfx::Point{0, 0}));

    ui::View top({0, 0, 100, 50});
    // The gap is 80 - 50 = 30. A margin of 20 is already met and the view is not pulled closer; a
    // margin of 40 needs y = 90, a shift of 10.
    ui::View below({0, 80, 100, 20});
    EXPECT_EQ(CustomSetting::shiftYForView_fromView_withMargin(below, top, 20),
              0);  // already far away
    EXPECT_EQ(below.frame().y(), 80);
    EXPECT_EQ(CustomSetting::shiftYForView_fromView_withMargin(below, top, 40), 10);
    EXPECT_EQ(below.frame().y(), 90);
    // This view lies above the other one, so it moves up: the gap of 10 must become 20, even
    // though y turns negative.
    ui::View above({0, 0, 100, 50});
    ui::View other({0, 60, 100, 20});
    EXPECT_EQ(CustomSetting::shiftYForView_fromView_withMargin(above, other, 20), -10);
    EXPECT_EQ(above.frame().y(), -10);
}

TEST_F(StyleTest, ImageAboveTitleNudgedOnOneModel) {
    auto insetsOn = [](const std::string& model) {
        auto text = os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-8.json"));
        os::Value profile = os::parseJSON(*text);
        // Only the model identifier is changed in the profile, so any difference between the two
        // results comes from the model. The profile must be loaded before the insets are computed.
        profile["modelIdentifier"] = model;
        hw::Device::current().loadProfile(profile);
        auto parent = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 200});
        auto button = std::make_shared<ui::Button>(gfx::Rect{0, 0, 100, 80});
        parent->addSubview(button);
        button->setImage(gfx::Image::withColor(gfx::Color::red(), {24, 24}));
        button->setTitle("Repair");
        CustomUtil::adjustButtonImageViewUPTitleDownWithButton_withSpace(*button, 6);
        // The pair holds copies, so the insets outlive the button and its parent.
        return std::make_pair(button->titleEdgeInsets(), button->imageEdgeInsets());
    };
    const auto [title, image] = insetsOn("iPhone10,1");
    // The title moves down by the image's 24 points plus the space of 6, and left by 24 to make up
    // for the image beside it. Equal side insets of 38 centre the image in the 100-point button.
    EXPECT_DOUBLE_EQ(title.top, 24 + 6);
    EXPECT_DOUBLE_EQ(title.left, -24);
    EXPECT_DOUBLE_EQ(image.left, (100 - 24) / 2.0);
    EXPECT_DOUBLE_EQ(image.right, (100 - 24) / 2.0);
    EXPECT_LT(image.top, 0);
    const auto [nudged, same] = insetsOn("iPhone8,4");
    // Only the title's left inset differs on this model, -21 instead of -24; the image stays where
    // it was.
    EXPECT_DOUBLE_EQ(nudged.left, title.left + 3);
    EXPECT_EQ(same, image);
}

}  // namespace
