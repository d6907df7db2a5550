// The Touch ID screen with a person holding the phone: the owner's finger passes, a dead sensor
// fails at once with its reason, a phone without fingerprints or passcode leads to Settings, the
// countdown fails a person who does nothing without a cancellation notice, closing ends the
// pending evaluation without a report, and the hand's fingertip comes down on the drawn button,
// the home button or a tablet's top button.
#include <memory>
#include <string>

#include "ScreenTest.h"
#include "biometrics/Biometry.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "gfx/Image.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hwtests/biometrics/TouchIDTestViewController.h"
#include "simuser/Skill.h"
#include "tester/Tester.h"
#include "ui/AlertController.h"
#include "ui/View.h"

namespace {

using kvtest::Seen;

// A person who puts a finger on the sensor when the prompt asks.
class FingerOnSensor : public simuser::Skill {
  public:
    void answer(simuser::SimulatedUser& person) override {
        if (person.tester().isFingerprintPromptShowing()) person.tester().touchFingerprintSensor();
    }
};

class TouchIDScreenTest : public kvtest::ScreenTest {
  protected:
    void SetUp() override { hold("iphone-8"); }
    void hold(const std::string& profile) {
        prepare(profile);
        tester->takeOverPrompts();
    }
    std::shared_ptr<TouchIDTestViewController> openTouchID(bool oneTap = false) {
        auto screen = std::make_shared<TouchIDTestViewController>();
        open(screen, CheckTypeTouchID, oneTap);
        return screen;
    }
    biometrics::Biometry& biometry() { return device().service<biometrics::Biometry>(); }
};

TEST_F(TouchIDScreenTest, TheOwnersFingerPassesAndADeadSensorFailsWithItsReason) {
    struct Case {
        const char* name;
        const char* profile;
        bool deadSensor;
        bool oneTap;
        Seen expected;
    };
    const Case cases[] = {
        {"healthy, alone", "iphone-8", false, false, Seen::Passed},
        {"healthy, one-tap", "iphone-8", false, true, Seen::Passed},
        {"healthy tablet", "ipad-air-wifi", false, false, Seen::Passed},
        {"dead sensor, alone", "iphone-8", true, false, Seen::Failed},
        {"dead sensor, one-tap", "iphone-8", true, true, Seen::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hold(c.profile);
        if (c.deadSensor) {
            hw::Fault dead;
            dead.dead = true;
            device().setFault("touchID", dead);
        }
        auto screen = openTouchID(c.oneTap);
        FingerOnSensor finger;
        EXPECT_EQ(follow(*screen, &finger, 12), c.expected);
        if (c.expected == Seen::Failed && !c.oneTap) {
            EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_TOUCHID_FAILED")));
        }
    }
}

TEST_F(TouchIDScreenTest, NoFingerprintOrNoPasscodeLeadsToSettings) {
    biometry().setEnrolled(false);
    auto screen = openTouchID();
    os::RunLoop::main().runFor(1);
    EXPECT_EQ(tester->alertMessage(), CustomUtil::langStr("LOCALIZE_TOUCHID_SETUP_MESSAGE"));
    EXPECT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_TEST_ABNORMAL")));
    os::RunLoop::main().runFor(1);
    EXPECT_TRUE(screen->isFailed());

    hold("iphone-8");
    biometry().setPasscodeSet(false);
    auto noPasscode = openTouchID();
    os::RunLoop::main().runFor(1);
    EXPECT_EQ(tester->alertMessage(),
              CustomUtil::langStr("LOCALIZE_TOUCHID_SETUP_PASSCODE_MESSAGE"));
    EXPECT_TRUE(tester->tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CANCEL")));
    os::RunLoop::main().runFor(1);
    EXPECT_TRUE(noPasscode->hasEnded());
    EXPECT_TRUE(flow->reports.empty()) << "a cancelled single test reports nothing";
}

TEST_F(TouchIDScreenTest, APersonWhoDoesNothingIsFailedByTheCountdownWithoutANotice) {
    auto screen = openTouchID();
    EXPECT_EQ(follow(*screen, nullptr, 14), Seen::Failed);
    os::RunLoop::main().runFor(2);
    EXPECT_NE(tester->alertMessage(),
              CustomUtil::langStr("LOCALIZE_TOUCHID_SETUP_CANCELLED_MESSAGE"));
}

TEST_F(TouchIDScreenTest, ClosingMidTestEndsThePendingEvaluationAndReportsNothing) {
    auto screen = openTouchID();
    os::RunLoop::main().runFor(0.5);
    ASSERT_TRUE(tester->isFingerprintPromptShowing());
    screen->closePressed();
    os::RunLoop::main().runFor(3);
    EXPECT_FALSE(tester->touchFingerprintSensor());
    os::RunLoop::main().runFor(12);
    EXPECT_TRUE(flow->reports.empty());
    EXPECT_FALSE(tester->isAlertShowing());
}

// Whether the window shows the hand's tint (not the white button) at the button's centre.
bool fingertipOnButton(const ui::Tester& tester, const ui::View& button) {
    const gfx::Image shot = tester.screenshot();
    const gfx::Point c = button.convertPoint(button.bounds().center(), tester.window());
    const gfx::Color px =
        shot.pixel(static_cast<int>(c.x * shot.scale()), static_cast<int>(c.y * shot.scale()));
    return px.b - px.r > 0.2;
}

TEST_F(TouchIDScreenTest, ScreenMidTestOnPhoneAndTablet) {
    // The hand reaches the button 1 s after the screen opened (0.6 s of that in `open`), rests
    // there for 0.5 s and is lowest at 2.5 s; its fingertip is the picture's anchor.
    // Each asks for the finger where its sensor is and draws that button: the round home button,
    // or the iPad Air's top button, a pill on the top edge of the tablet's outline.
    struct Case {
        const char* profile;
        const char* instruction;
        bool topButton;
    };
    for (const auto& [profile, instruction, topButton] :
         {Case{"iphone-8", "LOCALIZE_TOUCHID_REASON", false},
          Case{"ipad-air-wifi", "LOCALIZE_TOUCHID_REASON_TOP_BUTTON", true}}) {
        SCOPED_TRACE(profile);
        hold(profile);
        const auto screen = openTouchID();
        EXPECT_TRUE(tester->isShowing(CustomUtil::langStr(instruction)));
        const auto button = screen->buttonView();
        ASSERT_TRUE(button);
        EXPECT_TRUE(tester->isVisible(*button));
        const gfx::Rect drawn = button->frame();
        EXPECT_EQ(drawn.width() > 2 * drawn.height(), topButton) << "a pill, not a round button";
        EXPECT_DOUBLE_EQ(button->layer().cornerRadius(), drawn.height() / 2);
        const auto tablet = screen->tabletView();
        EXPECT_EQ(tablet != nullptr, topButton);
        if (tablet) {
            EXPECT_TRUE(tester->isVisible(*tablet));
            const gfx::Rect edge = tablet->frame();
            EXPECT_GT(edge.minY(), drawn.minY()) << "the button stands above the top edge";
            EXPECT_LE(edge.minY(), drawn.maxY()) << "and on it";
            EXPECT_LT(edge.minX(), drawn.minX());
            EXPECT_GT(edge.maxX(), drawn.maxX());
            EXPECT_GT(edge.height(), edge.width()) << "upright";
        }
        os::RunLoop::main().runFor(0.65);
        EXPECT_TRUE(fingertipOnButton(*tester, *button));
        shoot(std::string("touchid_") + profile);
        os::RunLoop::main().runFor(1.25);
        EXPECT_FALSE(fingertipOnButton(*tester, *button));
    }
}

}  // namespace
