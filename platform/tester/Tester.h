#pragma once
// Drives the app as a person would: finds views by text, tag, identifier or class, taps and holds
// them through real hit-testing, and reads what is on screen; handles the device (buttons, plugs,
// motion, sensors) and answers the system's prompts and sheets. Tests, the end-to-end suite and
// scripted runs use it.
// A person is offered only what is on show (see isVisible): a screen still sliding or fading in,
// or one under an alert, offers nothing until it has appeared in front. Code that acts as soon as
// it has presented something waits for it (waitUntil, waitForText, waitForIdentifier).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Window.h"

namespace hw {
enum class Charger;
struct Vector3;
}  // namespace hw

namespace ui {

class AlertContentView;
class WebView;

class Tester {
  public:
    // Works on `window`, or on the key window when null.
    explicit Tester(std::shared_ptr<Window> window = nullptr);

    Window* window() const;

    // While one is open, the finders and isShowing walk the window once for each state of the
    // app rather than once per question: a new walk follows any action of this Tester, any work
    // of the run loop and any step of the clock. A person's glance asks many questions of one
    // look; code that changes views directly, not through the Tester, must not hold one open.
    class Glance {
      public:
        explicit Glance(Tester& tester);
        ~Glance();
        Glance(const Glance&) = delete;
        Glance& operator=(const Glance&) = delete;

      private:
        Tester& tester_;
    };

    // ---- finding (views on show only, front-most first unless said otherwise) ----
    std::shared_ptr<View> findByText(const std::string& text, bool exact = true) const;
    std::vector<std::shared_ptr<View>> findAllByText(const std::string& text,
                                                     bool exact = true) const;
    std::shared_ptr<View> findByTag(int tag) const;
    std::shared_ptr<View> findByIdentifier(const std::string& identifier) const;
    template <typename T>
    std::shared_ptr<T> find(const std::function<bool(const T&)>& match = {}) const {
        const auto seen = currentLook();
        for (const auto& v : seen->views)
            if (auto* t = dynamic_cast<T*>(v.get()); t && (!match || match(*t)))
                return std::shared_ptr<T>(v, t);
        return nullptr;
    }
    template <typename T>
    std::vector<std::shared_ptr<T>> findAll() const {
        std::vector<std::shared_ptr<T>> out;
        const auto seen = currentLook();
        for (const auto& v : seen->views)
            if (auto* t = dynamic_cast<T*>(v.get())) out.push_back(std::shared_ptr<T>(v, t));
        return out;
    }
    // Every view of the window, front-most first (`visibleOnly`: only those on show).
    std::vector<std::shared_ptr<View>> allViews(bool visibleOnly) const;

    // ---- seeing ----
    // On show: in the window; neither it nor an ancestor hidden or transparent (as set, or as
    // drawn while a fade-in has not begun); not on a screen that is still appearing or already
    // leaving (its presentation, push or container's transition under way); inside the window
    // and its clipping ancestors; and not covered: somewhere on it a touch would reach it (or
    // what it lies on, or a clear view in front that takes touches for it) rather than a view
    // drawn in front, such as an alert's backdrop, and no opaque view in front hides that spot.
    bool isVisible(const View& view) const;
    // A screen is appearing or leaving (its presentation, push or container's transition under
    // way): what shows is about to change, and what does not show may only be passing behind it.
    bool isScreenChanging() const;
    // The texts on screen in reading order: top to bottom, then left to right.
    std::vector<std::string> visibleTexts() const;
    std::string screenText() const;  // visibleTexts() joined by new lines
    bool isShowing(const std::string& text, bool exact = true) const {
        return findByText(text, exact) != nullptr;
    }
    // The window as an image, and written as PNG.
    Image screenshot(double scale = 0) const;
    bool writeScreenshot(const std::filesystem::path& path, double scale = 0) const;
    // How much light the screen gives out, 0 ... 1, as the eye sees it (what the backlight does,
    // not what the brightness setting says).
    double screenLight() const;

    // ---- touching (window coordinates); each returns the view the touch landed on ----
    // Low level: a touch at a point, whatever is there.
    std::shared_ptr<View> tapAt(Point point);
    // Taps the view where it shows: its centre, or a spot of it that nothing covers. A view not
    // on show is not touched (null), as a person cannot aim at it; so for the others that take a
    // view.
    std::shared_ptr<View> tap(const View& view);
    // Finds a view on show showing `text` and taps it; null when there is none.
    std::shared_ptr<View> tap(const std::string& text, bool exact = true);
    std::shared_ptr<View> tapTag(int tag);
    // Holds the touch for `seconds` of clock time (the run loop runs meanwhile).
    std::shared_ptr<View> pressAndHold(const View& view, double seconds);
    // A touch from `from` to `to` in `steps` moves over `seconds`.
    std::shared_ptr<View> drag(Point from, Point to, double seconds = 0.3, int steps = 6);

    // Low level: one touch at a time (ids are returned by touchDown). Each event lists every
    // finger down. The panel feels a finger only outside its dead zones: a finger that comes
    // down in one is not reported until it slides out, and its moves inside one are lost. Force
    // reaches the app only on a pressure-sensitive panel.
    uint64_t touchDown(Point point, double force = 0);
    void touchMove(uint64_t id, Point point, double force = 0);
    void touchUp(uint64_t id);
    void touchCancel(uint64_t id);
    // The view hit by a touch still down (or the last one that ended).
    std::shared_ptr<View> touchedView(uint64_t id) const;

    // ---- gestures (several fingers, swipes, strokes) ----
    enum class Direction { Left, Right, Up, Down };
    // A quick straight stroke from `start` in `direction`.
    std::shared_ptr<View> swipe(Point start, Direction direction, double distance = 200,
                                double seconds = 0.15);
    // The same from where the view shows.
    std::shared_ptr<View> swipe(const View& view, Direction direction, double distance = 200);
    // A finger through `points` in order, over `seconds` in all.
    std::shared_ptr<View> drawStroke(const std::vector<Point>& points, double seconds = 0.5);
    // Several fingers at once: finger i goes down at from[i] and moves to to[i].
    void multiDrag(const std::vector<Point>& from, const std::vector<Point>& to,
                   double seconds = 0.3, int steps = 6);
    // Two fingers about `center`, `fromDistance` apart, spread or pinched to `toDistance`.
    void pinch(Point center, double fromDistance, double toDistance, double seconds = 0.3,
               int steps = 6);
    // Two fingers `radius` from `center` on either side, turned by `radians` (clockwise on
    // screen for positive angles).
    void rotate(Point center, double radius, double radians, double seconds = 0.3, int steps = 6);
    // `fingers` fingers side by side (20 points apart) tap `taps` times at `point`.
    std::shared_ptr<View> tapWithFingers(Point point, int fingers, int taps = 1);
    std::shared_ptr<View> doubleTap(const View& view);

    // ---- typing (into the first responder, a character at a time) ----
    // "\n" presses the return key. False when nothing takes text.
    bool typeText(const std::string& text);
    // Taps `field` to focus it, then types.
    bool enterText(const View& field, const std::string& text);
    bool deleteBackward(int count = 1);
    bool pressReturn() { return typeText("\n"); }
    // Resigns the first responder, as the keyboard's hide key does.
    void dismissKeyboard();

    // ---- alerts and action sheets (controllers and the older views alike) ----
    // The front-most one on screen, or null.
    std::shared_ptr<AlertContentView> frontAlert() const;
    bool isAlertShowing() const { return frontAlert() != nullptr; }
    std::string alertTitle() const;
    std::string alertMessage() const;
    std::vector<std::string> alertActionTitles() const;
    // Taps the action of that title in the front-most alert; false when there is none. The
    // alert then goes away and its handler runs as the run loop turns (settle()).
    bool tapAlertAction(const std::string& title);
    // Types into text field `index` of the front-most alert.
    bool typeIntoAlertField(size_t index, const std::string& text);

    // ---- web ----
    // Follows the link with that text (or address) in a visible web view; false when none has it.
    bool followLink(const std::string& textOrURL);
    // Where the words of the link with that text (or address) are drawn in a visible web view,
    // in window points; null when none has it.
    std::optional<Rect> linkFrame(const std::string& textOrURL) const;
    // The words of the links in the web views on show, in the order of their pages, as a
    // person sees which words of a page can be tapped.
    std::vector<std::string> linkTexts() const;

    // ---- the device's buttons (a missing or dead button does nothing) ----
    // Home: the app goes to the background (on a model without the button, the home gesture);
    // returnToApp brings it back to the front.
    void pressHomeButton();
    void returnToApp();
    // Whether the app is on the screen: not once the device locked or went to the home screen.
    bool isAppInFront() const;
    // The model's screenshot button pair: the app is told a screenshot was taken.
    void pressScreenshotButtons();
    // The side button locks the device: the app resigns active and goes to the background.
    void pressSideButton();
    // One step of the system volume.
    void pressVolumeUp();
    void pressVolumeDown();
    void toggleSilentSwitch();

    // ---- the device in the hand ----
    // A hand or an ear over the proximity sensor, or taken away.
    void coverProximitySensor(bool covered);
    // Turns the device flat by `degrees` (clockwise) over `seconds`: the compass follows.
    void turnDevice(double degrees, double seconds);
    // Holds the device so that gravity reads `gravity` (g), reached over `seconds`.
    void tiltDevice(const hw::Vector3& gravity, double seconds = 0);
    // A sharp back-and-forth twist of `peak` rad/s for `seconds`.
    void twistDevice(double peak = 8, double seconds = 0.2);
    // The charging cable into the port or out of it; the device laid on a wireless charger or
    // lifted off it. Each leaves the other as it was (a device on a pad may have a cable in too).
    void plugChargingCable(bool plugged);
    void placeOnWirelessCharger(bool placed);
    // Only this charger: the cable alone, the pad alone, or neither.
    void connectCharger(hw::Charger charger);
    // Plugs a wired headset (headphones with a microphone) in, or pulls it out.
    void plugHeadphones(bool plugged);
    // Takes the SIM card out of its tray, or puts it back.
    void removeSIMCard();
    void insertSIMCard();
    // Switches Wi-Fi off or on in the control centre: off, the device goes over its data
    // connection (or has no network without one).
    void switchWiFi(bool on);
    // Holds the device still in the hand: it stops turning and tilting (the hand still trembles).
    void holdDeviceStill();
    // Shakes the device for `seconds`, `amplitude` g on every axis.
    void shakeDevice(double seconds = 1, double amplitude = 1.5);
    // Holds the front camera to the face, or takes the face away.
    void faceFrontCamera(bool facing);
    // Points the back of the phone at someone's face, or away from it.
    void pointBackCameraAtFace(bool facing);

    // ---- the system's prompts and sheets ----
    // The person answers the system's prompts and sheets from now on: each stays up until they
    // answer it, rather than taking the profile's scripted answer. A scripted run hands the device
    // over before the app launches, so that no prompt is answered before the person decides.
    void takeOverPrompts();
    // How the person answers the permission prompts (location, microphone, camera, motion,
    // photos) from now on, in place of the profile's scripted answers; a prompt already up and
    // left unanswered gets this answer too.
    void answerPermissionPrompts(bool allow);
    // The camera's permission prompt; answering it is false when none is up.
    bool isCameraPromptShowing() const;
    bool answerCameraPrompt(bool allow);
    // The microphone's permission prompt; answering it is false when none is up.
    bool isMicrophonePromptShowing() const;
    bool answerMicrophonePrompt(bool allow);
    // The NFC reading sheet and its message. The person holds a tag to the phone (the first they
    // have at hand, or one with these bytes) or taps Cancel; false when no sheet is up or no tag
    // is at hand.
    bool isNfcSheetShowing() const;
    std::string nfcSheetMessage() const;
    bool holdNfcTag();
    bool holdNfcTag(const std::string& bytes);
    bool cancelNfcSheet();
    // The fingerprint prompt (the face prompt on a model without the sensor). The person puts an
    // enrolled finger on the sensor (or someone else's), or taps Cancel; false when none is up.
    bool isFingerprintPromptShowing() const;
    bool touchFingerprintSensor(bool enrolledFinger = true);
    bool cancelFingerprintPrompt();

    // ---- time ----
    void wait(double seconds);
    // Runs the run loop until nothing is pending (bounded).
    void settle(double limitSeconds = 60);
    // A person waits for what they mean to use: runs the run loop until `shown` holds, for at
    // most `limitSeconds` of clock time; true when it held.
    bool waitUntil(const std::function<bool()>& shown, double limitSeconds = 5);
    // The view showing `text` (with that identifier) once it is on show; null when it is not
    // within `limitSeconds`.
    std::shared_ptr<View> waitForText(const std::string& text, bool exact = true,
                                      double limitSeconds = 5);
    std::shared_ptr<View> waitForIdentifier(const std::string& identifier, double limitSeconds = 5);

  private:
    struct Active {
        Point last;
        double force = 0;
        std::shared_ptr<View> view;
        bool felt = false;  // the panel has reported it (it began outside the dead zones)
        Point lastFelt;
    };
    void send(uint64_t id, TouchPhase phase, Point p, double force);
    std::shared_ptr<View> hitAt(Point p) const;
    // Where a finger aims at `view`: a spot of it on show; none when it is not on show.
    std::optional<Point> aimAt(const View& view) const;

    // What one walk saw: the views on show, front-most first, where a finger aims at each and the
    // text each shows.
    struct Look {
        uint64_t actions = 0, loopEntries = 0;
        double now = -1;
        std::vector<std::shared_ptr<View>> views;
        std::vector<Point> aims;
        std::vector<std::string> texts;
        bool changing = false;  // a screen of the window is appearing or leaving
    };
    // The look of the open glance, walked anew when the app may have changed; null outside one.
    const Look* glancedLook() const;
    // The look of the open glance, else a walk of its own; it stays whole while the caller goes
    // through its views, even when a match acts and the glance looks anew.
    std::shared_ptr<const Look> currentLook() const;
    // The views on show and their aims: the look of the open glance, or a walk of its own kept in
    // `scratch`.
    const Look& look(Look& scratch) const;
    Look walkShown() const;
    std::vector<std::shared_ptr<View>> walkAll() const;
    // The views showing `text`, front-most first; only the first when `firstOnly`.
    std::vector<std::shared_ptr<View>> findText(const std::string& text, bool exact,
                                                bool firstOnly) const;
    void acted() { ++actions_; }

    std::shared_ptr<Window> window_;
    int glances_ = 0;
    uint64_t actions_ = 0;
    mutable std::shared_ptr<const Look> look_;
    std::map<uint64_t, Active> active_;
    std::map<uint64_t, std::shared_ptr<View>> ended_;
    uint64_t nextId_ = 1;
};

}  // namespace ui
