// A screen that gives up names what it still waited for, from what it had seen by then: which
// circle, ring or direction was missing, which camera saw no face, how far the depth scanner got,
// whether power came through the cable instead of the pad, or that the sensor gave nothing at all.
// That is the reason of its row; what the screen shows stays its own.
#include <functional>
#include <string>

#include "ButtonScreenTest.h"
#include "camera/CameraSystem.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "hw/SensorSignal.h"
#include "hwtests/HardwareTestScreens.h"
#include "hwtests/screen/ScreenTestScreens.h"
#include "hwtests/touch/ForceTouchTestScreens.h"
#include "os/Clock.h"
#include "os/Locale.h"
#include "tester/Tester.h"
#include "ui/Button.h"
#include "ui/TouchPanel.h"

namespace {
// Named, so that its helpers keep to themselves when test files are compiled in batches.
namespace timeout_reasons {

class TimeoutReasonsTest : public ButtonScreenTest {
  protected:
    void SetUp() override {
        ButtonScreenTest::SetUp();
        registerHardwareTestScreens();
    }
};

using T = ui::Tester;
using Act = std::function<void(T&, TestViewController&)>;

struct ReasonCase {
    const char* name;
    const char* profile;
    CheckType type;
    const char* part;  // dead when named
    Act act;           // what the person does once the screen is up
    const char* reason;
};

void nothing(T&, TestViewController&) {}

hw::Fault dead() {
    hw::Fault f;
    f.dead = true;
    return f;
}

gfx::Point circle(const TestViewController& screen, int index) {
    const auto& button = dynamic_cast<const MultitouchTestViewController&>(screen).button(index);
    return button->convertPoint(button->bounds().center(), nullptr);
}

// The panel stops feeling touches 40 pt around `at`.
void deadPatchAround(gfx::Point at) {
    hw::Fault patch;
    patch.zones = {{at.x - 40, at.y - 40, 80, 80}};
    hw::Device::current().setFault("touch", patch);
}

// A press that climbs to the panel's full force and lets go.
void pressHard(T& t, gfx::Point at) {
    const uint64_t finger = t.touchDown(at, 0.2 * ui::TouchPanel::kMaximumForce);
    t.touchMove(finger, at, ui::TouchPanel::kMaximumForce);
    t.wait(0.5);
    t.touchUp(finger);
}

void answerYes(T& t) {
    t.wait(1);
    t.tapAlertAction("Yes");
}

TEST_F(TimeoutReasonsTest, AScreenThatGivesUpNamesWhatItStillWaitedFor) {
    constexpr double kFull = ui::TouchPanel::kMaximumForce;
    const ReasonCase cases[] = {
        {"dead gyroscope", "iphone-15-pro", CheckTypeGyroscope, "gyroscope",
         [](T& t, TestViewController&) { t.twistDevice(); },
         "Time ran out before the gyroscope sensed 3 sharp twists: it sensed 0."},
        {"dead compass", "iphone-15-pro", CheckTypeCompass, "magnetometer", nothing,
         "The compass gave no heading."},
        {"compass, a quarter turn", "iphone-15-pro", CheckTypeCompass, "",
         [](T& t, TestViewController&) {
             t.wait(2);
             t.turnDevice(90, 2);
         },
         "Time ran out before the compass followed the phone round a full turn: 6 of 16 "
         "directions seen."},
        {"ball left lying", "iphone-15-pro", CheckTypeDirection, "",
         [](T& t, TestViewController&) {
             t.tiltDevice({0, 0, -1});
         },
         "Time ran out before the ball rolled into the top ring: 0 of 3 rings reached."},
        {"ball only to the top", "iphone-15-pro", CheckTypeDirection, "",
         [](T& t, TestViewController&) {
             t.tiltDevice({0, 0.5, -0.87});
             t.wait(2);
             t.tiltDevice({0, 0, -1});
         },
         "Time ran out before the ball rolled into the lower left ring: 1 of 3 rings reached."},
        {"no circle touched", "iphone-8", CheckTypeMultitouch, "", nothing,
         "Time ran out before both circles were held at once: neither circle sensed a touch."},
        {"left circle only", "iphone-8", CheckTypeMultitouch, "",
         [](T& t, TestViewController& s) { t.tapAt(circle(s, 0)); },
         "Time ran out before both circles were held at once: the right circle never sensed a "
         "touch."},
        {"circles one after the other", "iphone-8", CheckTypeMultitouch, "",
         [](T& t, TestViewController& s) {
             t.tapAt(circle(s, 1));
             t.wait(0.2);
             t.tapAt(circle(s, 0));
         },
         "Time ran out before both circles were held at once: each sensed a touch, but never "
         "both together."},
        {"no face before the front camera", "iphone-15-pro", CheckTypeFrontFace, "", nothing,
         "Time ran out before the front camera saw a face."},
        {"no face before the rear camera", "iphone-15-pro", CheckTypeBackFace, "", nothing,
         "Time ran out before the rear camera saw a face."},
        {"dead depth scanner", "iphone-15-pro", CheckTypeLidar, "lidar", nothing,
         "Time ran out before the depth scanner mapped enough of the room: 0 of 1000 points."},
        {"not laid on the pad", "iphone-15-pro", CheckTypeWirelessCharge, "",
         [](T& t, TestViewController&) { answerYes(t); },
         "Time ran out before the phone charged on the wireless charger."},
        {"cable instead of the pad", "iphone-15-pro", CheckTypeWirelessCharge, "",
         [](T& t, TestViewController&) {
             answerYes(t);
             t.connectCharger(hw::Charger::Cable);
         },
         "Time ran out before the phone charged on the wireless charger: it charged only "
         "through the cable."},
        {"no force felt", "iphone-8", CheckType3DTouchPro, "",
         [](T& t, TestViewController& s) {
             const auto at = dynamic_cast<TouchPressureProTestViewController&>(s).touchPoint(0);
             t.tapAt(s.view()->convertPoint(at, nullptr));
         },
         "No pressure was sensed. The screen may no longer sense how hard it is pressed."},
        {"only the centre pressed through", "iphone-8", CheckType3DTouchPro, "",
         [](T& t, TestViewController& s) {
             const auto at = s.view()->convertPoint(
                 dynamic_cast<TouchPressureProTestViewController&>(s).touchPoint(0), nullptr);
             const uint64_t finger = t.touchDown(at, 0.05 * kFull);
             for (const double share : {0.4, 0.7, 1.0}) {
                 t.touchMove(finger, at, share * kFull);
                 t.wait(0.1);
             }
             t.touchUp(finger);
         },
         "Time ran out before the circle at the top left was pressed up through all its levels: "
         "1 of 5 circles done."},
        // The panel feels nothing where the circle is: it is the touch that went unfelt, not the
        // pressure sensing, on either screen.
        {"dead patch over the pressure circles", "iphone-8", CheckType3DTouchPro, "",
         [](T& t, TestViewController& s) {
             const auto at = s.view()->convertPoint(
                 dynamic_cast<TouchPressureProTestViewController&>(s).touchPoint(0), nullptr);
             deadPatchAround(at);
             pressHard(t, at);
         },
         "No touch was felt on the circle: the screen does not respond to touch there, so no "
         "pressure could be measured."},
        {"dead patch over the pressure circle", "iphone-8", CheckType3DTouch, "",
         [](T& t, TestViewController& s) {
             const auto at = s.view()->convertPoint(
                 dynamic_cast<TouchPressureTestViewController&>(s).touchPoint(), nullptr);
             deadPatchAround(at);
             pressHard(t, at);
         },
         "No touch was felt on the circle: the screen does not respond to touch there, so no "
         "pressure could be measured."},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        loadProfile(c.profile);
        os::Locale::current().setPreferredLanguages({"en"});
        camera::CameraSystem::shared().setAuthorizationStatus(
            camera::AuthorizationStatus::Authorized);
        if (*c.part) device().setFault(c.part, dead());
        flow->reports.clear();
        auto screen = open(c.type);
        ASSERT_TRUE(screen);
        ui::Tester tester(window);
        c.act(tester, *screen);
        // The longest wait: the face screens count down 10 s after 10 s of looking.
        const double until = os::Clock::shared().now() + 25;
        while (!screen->hasEnded() && os::Clock::shared().now() < until) runFor(0.5);
        ASSERT_EQ(outcome(), "failed");
        EXPECT_EQ(screen->failureReason().value_or(""), c.reason);
        screen->view()->removeFromSuperview();
        settle();
    }
}

}  // namespace timeout_reasons
}  // namespace
