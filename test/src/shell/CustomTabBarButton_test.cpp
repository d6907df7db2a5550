// The tab button: icon box and font per system version, colours of the selection state, the
// placement of a small or large icon, the selection bounce and the press dimming.
#include "shell/CustomTabBarButton.h"

#include <gtest/gtest.h>

#include "AppShellFixture.h"

namespace {

// The system version must be set on the device before button() is called, because the look is
// chosen while the button is being built.
class CustomTabBarButtonTest : public AppShellTest {
  protected:
    // A 30 x 30 black square icon at scale 1.
    static gfx::Image icon(double side = 30) {
        return gfx::Image::withColor(gfx::Color::black(), {side, side});
    }
    // Applies the version look and lays out right away, so a test can read constraints and frames
    // without a window. The default 30-point icon is smaller than either icon box.
    static std::shared_ptr<CustomTabBarButton> button(gfx::Image image = icon()) {
        auto b = CustomTabBarButton::initWithIcon_title(std::move(image), "Check");
        b->setFrame({0, 0, 98, 51});
        b->updateAppearanceForIOSVersion();
        b->layoutIfNeeded();
        return b;
    }
    // The colour the icon view shows at the centre of its image.
    static gfx::Color iconColor(const CustomTabBarButton& b) {
        // The icons made here are one solid square, so the middle pixel stands for the whole
        // image. The size is taken in pixels, not points, which keeps the sample in the middle at
        // any image scale.
        const gfx::Image& img = b.iconImageView()->image();
        return img.pixel(img.pixelWidth() / 2, img.pixelHeight() / 2);
    }
};

// The expected look for one version, in points: the side of the square icon box and its distance
// from the top of the button.
struct VersionLook {
    std::string version;
    double box, top;
};

TEST_F(CustomTabBarButtonTest, IconBoxAndFontFollowTheSystemVersion) {
    // 25.9 and 26.0 stand on the two sides of the change, so a comparison that is off by one
    // version fails here.
    for (const auto& c :
         {VersionLook{"12.5.7", 32, 8}, VersionLook{"17.5.1", 32, 8}, VersionLook{"25.9", 32, 8},
          VersionLook{"26.0", 36, 4}, VersionLook{"27.1.2", 36, 4}}) {
        SCOPED_TRACE(c.version);
        device().setSystemVersion(c.version);
        auto b = button();
        EXPECT_EQ(b->iconWidthConstraint(), c.box);
        EXPECT_EQ(b->iconHeightConstraint(), c.box);
        EXPECT_EQ(b->iconTopConstraint(), c.top);
        // The box is centred across the 98-point button: a 32-point box starts at x = 33, a
        // 36-point one at x = 31.
        EXPECT_EQ(b->iconImageView()->frame(), (gfx::Rect{(98 - c.box) / 2, c.top, c.box, c.box}));
        EXPECT_EQ(b->titleLabel()->font().pointSize(), 11);
        EXPECT_EQ(b->titleLabel()->font().weight(), gfx::FontWeight::Medium);
        // The title sits 2 points under the icon, 6 points in from the sides, at least 15 high.
        const gfx::Rect t = b->titleLabel()->frame();
        EXPECT_EQ(t.x(), 6);
        EXPECT_EQ(t.width(), 86);
        // Both looks put the title at the same height: 8 + 32 + 2 = 42 and 4 + 36 + 2 = 42.
        EXPECT_EQ(t.y(), c.top + c.box + 2);
        EXPECT_GE(t.height(), 15);
        EXPECT_EQ(b->titleLabel()->numberOfLines(), 2);
        EXPECT_EQ(b->titleLabel()->textAlignment(), gfx::TextAlignment::Center);
    }
}

TEST_F(CustomTabBarButtonTest, ACustomIconSizeKeepsItsBox) {
    device().setSystemVersion("26.1");
    auto b = CustomTabBarButton::initWithIcon_title(icon(), "Share");
    // The size is in place before the appearance update runs, so the update has to respect it.
    // Without it, 26.1 would give a 36 x 36 box with a top of 4.
    b->setIconSize({40, 24});
    b->updateAppearanceForIOSVersion();
    EXPECT_EQ(b->customIconSize(), (gfx::Size{40, 24}));
    EXPECT_EQ(b->iconWidthConstraint(), 40);
    EXPECT_EQ(b->iconHeightConstraint(), 24);
    EXPECT_EQ(b->iconTopConstraint(), 8);  // the top stays where the button started
}

TEST_F(CustomTabBarButtonTest, SelectionColoursTheIconAndTitle) {
    auto b = button();
    const gfx::Color grey = gfx::Color::white(0.5);
    const gfx::Color blue = gfx::Color::rgb255(0, 122, 255);
    EXPECT_EQ(b->normalColor(), grey);
    EXPECT_EQ(b->selectedColor(), blue);
    EXPECT_EQ(b->titleLabel()->text(), "Check");
    EXPECT_EQ(b->titleLabel()->textColor(), grey);
    // The label's colour is compared exactly, but the icon's is read back from drawn pixels, so a
    // small rounding difference is allowed.
    EXPECT_TRUE(nearColor(iconColor(*b), grey));
    // The colour is drawn into the image itself, and this rendering mode keeps the view's tint
    // from painting over it.
    EXPECT_EQ(b->iconImageView()->image().renderingMode(), gfx::RenderingMode::AlwaysOriginal);

    b->setIsSelectedTab(true);
    EXPECT_EQ(b->titleLabel()->textColor(), blue);
    EXPECT_TRUE(nearColor(iconColor(*b), blue));

    // A new colour must show at once when it belongs to the current state: the selected colour
    // while selected, the normal colour after deselecting.
    b->setSelectedColor(gfx::Color::red());
    EXPECT_EQ(b->titleLabel()->textColor(), gfx::Color::red());
    b->setIsSelectedTab(false);
    b->setNormalColor(gfx::Color::green());
    EXPECT_EQ(b->titleLabel()->textColor(), gfx::Color::green());
    EXPECT_TRUE(nearColor(iconColor(*b), gfx::Color::green()));
}

TEST_F(CustomTabBarButtonTest, BelowVersion13TheIconKeepsItsColoursAndTheViewTakesTheTint) {
    device().setSystemVersion("12.4");
    auto b = button();
    b->setIsSelectedTab(true);
    // The view must hold the very icon that was passed in, with no recoloured copy; the selection
    // then shows only through the tint of the view.
    EXPECT_TRUE(b->iconImageView()->image().sameAs(b->iconImage()));
    EXPECT_EQ(b->iconImageView()->tintColor(), b->selectedColor());
}

TEST_F(CustomTabBarButtonTest, ASmallIconIsCentredAndALargeOneScaledToFit) {
    EXPECT_EQ(button(icon(30))->iconImageView()->contentMode(), ui::ContentMode::Center);
    // 32 already takes the scaling branch while 30 does not, so the limit lies above 30 and no
    // higher than 32.
    EXPECT_EQ(button(icon(32))->iconImageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(button(icon(56))->iconImageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    // A null icon leaves the image view empty and the title alone.
    auto bare = button(gfx::Image{});
    EXPECT_TRUE(bare->iconImageView()->image().isNull());
    EXPECT_EQ(bare->titleLabel()->text(), "Check");
}

struct Bounce {
    std::string version;
    double peak;     // scale at the top of the bounce
    double settled;  // seconds until it is back to normal
};

TEST_F(CustomTabBarButtonTest, SelectingBouncesAndDeselectingStopsTheBounce) {
    for (const auto& c : {Bounce{"17.5", 1.1, 0.2}, Bounce{"26.0", 1.15, 0.6}}) {
        SCOPED_TRACE(c.version);
        device().setSystemVersion(c.version);
        auto b = button();
        b->setIsSelectedTab(true);
        // The peak can be read directly after the call, before any time has run.
        EXPECT_EQ(b->transform(), gfx::AffineTransform::scale(c.peak, c.peak));
        runFor(c.settled + 0.05);
        EXPECT_TRUE(b->transform().isIdentity());
        EXPECT_TRUE(b->layer().animationKeys().empty());

        b->setIsSelectedTab(true);
        // Half alpha is what a press leaves on the button, so deselecting has to undo the dimming
        // as well as the scale.
        b->setAlpha(0.5);
        b->setIsSelectedTab(false);
        EXPECT_TRUE(b->transform().isIdentity());
        EXPECT_EQ(b->alpha(), 1);
        EXPECT_TRUE(b->layer().animationKeys().empty());
        // Running on for a second shows that nothing left over from the stopped bounce sets the
        // scale again.
        runFor(1);
        EXPECT_TRUE(b->transform().isIdentity());
    }
}

TEST_F(CustomTabBarButtonTest, PressingDimsTheButtonUntilTheFingerLifts) {
    makeWindow();
    auto b = button();
    b->setFrame({100, 300, 98, 51});
    window->addSubview(b);
    ui::Tester tester(window);
    // The touch lands in the middle of the button: 100 + 98 / 2 = 149 across and about 300 + 51 /
    // 2 down.
    auto id = tester.touchDown({149, 325});
    EXPECT_EQ(b->alpha(), 0.5);
    tester.wait(0.05);
    // The alpha property already holds its final 0.5, while the opacity on screen is still on its
    // way there from 1.
    EXPECT_LT(b->layer().presentationOpacity(), 1);
    EXPECT_GT(b->layer().presentationOpacity(), 0.5);
    tester.touchUp(id);
    EXPECT_EQ(b->alpha(), 1);
    // Lifting the finger outside the button brightens it as well.
    id = tester.touchDown({149, 325});
    // The button ends at y = 351, so at 600 the finger is well outside it.
    tester.touchMove(id, {149, 600});
    tester.touchUp(id);
    EXPECT_EQ(b->alpha(), 1);
}

TEST_F(CustomTabBarButtonTest, AnUnselectedButtonDropsALeftoverScaleAtLayout) {
    auto b = button();
    b->setTransform(gfx::AffineTransform::scale(1.1, 1.1));
    // button() has already laid out once, so without this request layoutIfNeeded would find
    // nothing to do.
    b->setNeedsLayout();
    b->layoutIfNeeded();
    EXPECT_TRUE(b->transform().isIdentity());
}

}  // namespace
