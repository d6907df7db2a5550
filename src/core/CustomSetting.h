#pragma once
// The one settings object of the process, and the class operations that give every screen the same
// catalogue, palette, scaling, styling and logging.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CheckTypes.h"
#include "core/CoreLinks.h"
#include "gfx/Color.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"
#include "gfx/Text.h"
#include "os/Format.h"
#include "os/Value.h"

namespace os {
class Timer;
}  // namespace os

namespace ui {
class AlertController;
class Button;
class Control;
class Label;
class View;
class ViewController;
}  // namespace ui

// Posted (object: the settings object) when `testingID` changes; the console observes it.
inline constexpr const char* CustomSettingTestingIDDidChangeNotification =
    "CustomSettingTestingIDDidChangeNotification";

// Posted after a confirmed switch of the sound source / microphone; userInfo: the new check type.
inline constexpr const char* CustomSettingAudioSoundSourceDidChangedNotification =
    "CustomSettingAudioSoundSourceDidChangedNotification";
inline constexpr const char* CustomSettingAudioMicrophoneDidChangedNotification =
    "CustomSettingAudioMicrophoneDidChangedNotification";

// Keys of a test result record.
inline constexpr const char* kTestID = "kTestID";
inline constexpr const char* kTestScore = "kTestScore";
inline constexpr const char* kTestSupported = "kTestSupported";
inline constexpr const char* kTestGroupID = "kTestGroupID";

// Information type of a logged message.
using InfoType = uint64_t;

class CustomSetting {
  public:
    // Created on the first call; starts the log sender when one is installed.
    static CustomSetting& sharedInstance();
    CustomSetting();  // made by the environment
    CustomSetting(const CustomSetting&) = delete;
    CustomSetting& operator=(const CustomSetting&) = delete;

    // Second stage of the set-up, once at launch.
    void setupAfterInitialization();

    // --- Links to the subsystems built on the core ---
    void setLogSenderLink(std::shared_ptr<LogSenderLink> link);
    void setConsoleLink(std::shared_ptr<ConsoleLink> link);
    void setServerLink(std::shared_ptr<ServerLink> link);
    void setLocationLink(std::shared_ptr<LocationLink> link);
    void setWebLink(std::shared_ptr<WebLink> link);
    std::shared_ptr<LogSenderLink> logSenderLink() const;
    std::shared_ptr<ConsoleLink> consoleLink() const;
    std::shared_ptr<ServerLink> serverLink() const;
    std::shared_ptr<LocationLink> locationLink() const;
    std::shared_ptr<WebLink> webLink() const;

    // --- Catalogue of the offered checks ---
    static std::vector<CheckType> allAvailableTests();
    static std::vector<CheckType> allProfessionalTests();
    // [group, index]; [-1, -1] outside the four certificate groups.
    static std::array<int64_t, 2> getTestPositionInGroup(CheckType type);

    // --- Database at launch and the device's facts ---
    static bool isAppOpenedForTheFirstTime();
    static bool isDatabaseUpdated();
    static void initializeDatabase();
    static void updateDatabase();
    // Refills mach_spec with the rows this version carries.
    static void updateMachSpec();
    static void getDeviceInfoToDatabase();
    // Updates the existing phone_info row `key` (a device fact or a benchmark figure).
    static void setPhoneInfo(const std::string& key, const std::string& value);
    static void setPhoneInfo(const std::string& key, int64_t value);
    // The present, not empty phone_info values of `keys`.
    static std::map<std::string, std::string> phoneInfoValues(const std::vector<std::string>& keys);
    // [device record, performance record].
    static os::Value advancedDeviceInfo();
    // The mach_spec rows (key, value) of one model identifier.
    static std::vector<std::pair<std::string, std::string>> machSpecRows(const std::string& mach);

    // --- Key rows of app_config, written and read only here ---
    static void storeLaunchTime();
    static void storeTerminationTime();
    static void storeBackgroundFetchTime(double secondsSince1970);
    // APP_ISRATED: 1 rated, -1 declined, -2 disliked, 0 not asked yet.
    static void storeRatingState(int64_t state);
    // APP_PUSH_MESSAGE_ID as stored (text, or null); nullopt when its row was missing, which is
    // then made with 0.
    static std::optional<os::Value> pushMessageID();
    static void storePushMessageID(int64_t id);
    static bool isCellularSetupReminderShown();
    static void setCellularSetupReminderShown();
    // The cellular plan as stored: the monthly quota in MB (0 when missing), the payday (1 when
    // missing) and the alarm switch; the traffic recorder bounds them.
    static int64_t cellularMonthQuota();
    static void setCellularMonthQuota(int64_t megabytes);
    static int64_t cellularMonthPayday();
    static void setCellularMonthPayday(int64_t day);
    static bool isCellularMonthAlertOn();
    static void setCellularMonthAlert(bool on);
    // The traffic recorder's last reading: the interfaces' summed counters (Wi-Fi sent, received,
    // cellular sent, received), its time (0: none yet) and its record of each interface (JSON
    // text, "" when none).
    struct NetworkReading {
        std::array<uint64_t, 4> counters{};
        int64_t time = 0;
        std::string interfaces;
    };
    static NetworkReading lastNetworkReading();
    static void storeNetworkReading(const std::array<uint64_t, 4>& counters, double time,
                                    const std::string& interfaces);
    // Adds KB (the counters' order) to the running totals since their reset.
    static void addNetworkTotals(const std::array<int64_t, 4>& kilobytes);
    // [cellular KB sent, cellular KB received] since the last reset.
    static std::array<uint64_t, 2> cellularTotals();
    static void resetCellularTotals();

    // --- Test catalogue rows and score queries ---
    // One enabled checkup row: (check type, score, supported, group).
    using RowPredicate = std::function<bool(CheckType, int64_t, bool, int64_t)>;
    static void loadTestItemConfiguration();
    static void hideUnsupportedTestItem();
    // The given check types that this model can run, in the given order.
    static std::vector<CheckType> removeUnsupportedTestItem(const std::vector<CheckType>& list);
    static bool testStatement(const RowPredicate& predicate);
    static bool isAnyTestFailed();
    // Records {kTestID, kTestScore, kTestSupported, kTestGroupID} of the accepted rows.
    static os::Value testInfoWithStatement(const RowPredicate& predicate);
    static std::vector<std::string> failedTestNames();
    // The same rows' titles, a professional check's followed by " (<professional>)".
    static std::vector<std::string> failedTestNamesWithProNotice();
    static os::Value getScoreArray();
    // {"pass", "exams", "undone"}: lists of check types as text.
    static os::Value getScoreDict();

    // --- Scores: the checkup rows' score, date and run count are written only here ---
    struct TestScore {
        CheckType type;
        CheckScore score;
    };
    // A finished test's score, dated now, counting one more run.
    static void saveScore(CheckType type, CheckScore score);
    // Every row back to untested.
    static void resetAllScores();
    // Tests that found the part they check missing on this device (a flashlight, a GPS receiver
    // the model does not have): not tested, and not to be tested. Kept across launches until the
    // test measures the part after all or the scores are reset.
    static void setPartMissing(CheckType type, bool missing);
    static bool isPartMissing(CheckType type);
    // The score of every enabled test this model can run; date and count stay (console tools).
    static void setScoreOfSupportedTests(CheckScore score);
    // The enabled tests this model can run, with their scores, in catalogue order.
    static std::vector<TestScore> supportedTestScores();
    // Every enabled row of the catalogue, supported or not, in catalogue order.
    struct CatalogueRow {
        CheckType type;
        std::string name;
        bool supported;
        CheckScore score;
    };
    static std::vector<CatalogueRow> enabledCatalogueRows();
    // A test's stored score; untested when the catalogue has no such row.
    static CheckScore storedScore(CheckType type);
    // How often each test of the catalogue has run.
    static std::map<CheckType, int64_t> testRunCounts();

    // --- Palette and images ---
    // Palette entry 0...30; black above.
    static gfx::Color customColor(uint64_t index);
    // A 1 x 1-point image (scale 1) filled with the colour.
    static gfx::Image imageWithColor(const gfx::Color& color);
    // Pictogram names of the check-score icons; nullopt draws nothing.
    static std::optional<std::string> checkScoreImageName(CheckScore score);
    static std::optional<std::string> checkScoreImageNameForOneTap_isPro(CheckScore score,
                                                                         bool isPro);

    // --- Scaling from a 320-point-wide design to the main screen's width ---
    static double scaledSizeOf(double length);
    static double scaledSizeOf_maximumSize(double length, double maximum);
    static double scaledSizeOf_maximumScale(double length, double maximumScale);
    // length * min(f(W), maximum) / f(320).
    static double scaledSizeOf_referredSizeFunction_maximumReferredSize(
        double length, const std::function<double(double)>& referredSize,
        double maximumReferredSize);

    // --- Styling ---
    // Sets the line count and alignment and fits the label's height to its text, keeping origin and
    // width; answers how much taller than one line it became (0 when not taller).
    static double setLabel_withLines_alignment(ui::Label& label, int32_t lines,
                                               gfx::TextAlignment alignment);
    // Button styles 1 to 5, and the plain style for any other state.
    static void setButton_withState(ui::Button& button, int64_t state);
    // Lays out button `index` of `count` in a row near the bottom of its superview, then styles it.
    static void setMainButton_withState_withIndex_count(ui::Button& button, int64_t state,
                                                        uint64_t index, uint64_t count);
    // Moves the view's subviews (but the excepted) so their margins are even; answers the shift.
    static gfx::Point shiftSubviewsToCenterInView_exceptedViews_inAxisX_inAxisY(
        ui::View& view, const std::vector<const ui::View*>& excepted, bool inAxisX, bool inAxisY);
    // Moves the view away from the other to keep the margin; answers the shift (0: not moved).
    static double shiftYForView_fromView_withMargin(ui::View& view, const ui::View& other,
                                                    double margin);

    // --- Audio routing ---
    // Sets the system output volume (0...1) through a hidden volume control; main thread only.
    static void setAudioVolume(float volume);
    // Remembers the current output volume / sets it back (unchanged when none was remembered).
    static void setAudioOriginalVolume();
    static void setAudioVolumeToOrigin();
    // Sound sources: index 0 loudspeaker (option 8, default to speaker, check type 4), index 1
    // receiver (option 1, mix with others, check type 31). Switching answers whether the route's
    // first output confirms it.
    static bool setAudioSoundSourceWithOption(int64_t option);
    static int64_t getAudioOptionWithSoundSourceIndex(int64_t index);
    static int64_t getAudioOptionWithSoundSourceTestID(CheckType type);
    static int64_t getAudioSoundSourceIndexWithOption(int64_t option);
    static CheckType getSoundSourceTestIDFromOption(int64_t option);
    // The sound-source indices to try for a microphone check type (empty: none).
    static std::vector<int64_t> getAudioSoundSourceWithMicrophoneTestID(CheckType microphone);
    // The first position from `index` on whose sound source is not among the failed check types
    // and can be switched to; -1 when none can, -2 when `index` is past the list.
    static int64_t setAudioSoundSourceWithMicrophoneTestID_index_failedTestID(
        CheckType microphone, int64_t index, const std::vector<CheckType>& failedTestIDs);
    static std::vector<ChannelCheckType> getAudioSoundSourceChannels(CheckType type);
    static std::vector<CheckType> getAllAudioSoundSourceBasicTestID();
    static std::vector<CheckType> getAllAudioMicrophoneBasicTestID();
    // Microphones: 0 bottom (32), 1 front (36), 2 back (37), 3 top (25), 4 right (98). The indices
    // to try for a sound source and channel (empty: none).
    static std::vector<int64_t> getAudioMicrophoneWithSoundSourceTestID_channelCheckType(
        CheckType soundSource, ChannelCheckType channel);
    // As for sound sources: a position in that list, -1 or -2.
    static int64_t setAudioMicrophoneWithSoundSourceTestID_channelCheckType_index_failedTestID(
        CheckType soundSource, ChannelCheckType channel, int64_t index,
        const std::vector<CheckType>& failedTestIDs);
    static int64_t setAudioMicrophoneWithSoundSourceTestID_index_failedTestID(
        CheckType soundSource, int64_t index, const std::vector<CheckType>& failedTestIDs);
    static std::string getAudioOrientationWithMicrophoneIndex(int64_t index);
    static std::string getAudioOrientationWithMircophoneTestID(CheckType type);
    static int64_t getAudioMicrophoneIndexWithOrientation(const std::string& orientation);
    static CheckType getMicrophoneTestIDFromOrientationString(const std::string& orientation);
    static uint64_t microphoneHardwareFromOrientation(const std::string& orientation);
    // Selects the built-in microphone's data source of that orientation and answers whether the
    // route confirms it.
    static bool setAudioMicrophoneWithOrientationString(const std::string& orientation);
    static bool isCurrentMicrophoneOrientationEqualTo(const std::string& orientation);
    static void resetMicrophonePreferenceSetup();
    static bool isCheckTypeASoundSource(CheckType type);
    static bool checkFrequencyTestIDHasDualChannel(CheckType type);

    // --- Logging ---
    static void showInfoOnMonitorWithType_info(InfoType type, const std::string& message);
    static void showInfoOnMonitor(const std::string& message);
    static void showInfoForciblyOnMonitor(const std::string& message);
    template <typename... Args>
    static void showInfoOnMonitorWithFormat(std::string_view format, const Args&... args) {
        showInfoOnMonitorWithType_info(0, os::format(format, args...));
    }
    template <typename... Args>
    static void showInfoOnMonitorWithType_format(InfoType type, std::string_view format,
                                                 const Args&... args) {
        showInfoOnMonitorWithType_info(type, os::format(format, args...));
    }
    // Upload level of an information type.
    static uint64_t logLevelForInfoType(InfoType type);
    // Passwords, tokens and keys in a message, replaced before it goes anywhere
    // (os::redactSecrets).
    static std::string redactedMessage(const std::string& message);
    // A line longer than this is cut before it is logged.
    static constexpr size_t kMaxLogLineBytes = 64 * 1024;
    // Appends a message to the recent list and the run's work log.
    void addCustomMessageWithInfo_time(const std::string& message, double time);
    // Path of this run's work log; empty until the first message.
    std::string workLogPath() const;
    // The recent messages, oldest first (at most 50).
    std::vector<std::string> customMessages() const;
    // Called with the recent list (oldest first) under its lock after every change.
    void setCustomMessagesObserver(std::function<void(const std::vector<std::string>&)> observer);
    // "System Warning" alerts, only in administrator mode: with an "OK" button; without buttons,
    // gone after the delay (more than 0.01 s); an alert controller the caller sets up and presents.
    static void warnWithMessage(const std::string& message);
    static void warnWithMessage_hideDelay(const std::string& message, double delay);
    static void warnWithMessage_withSetup_presentingViewController(
        const std::string& message, const std::function<void(ui::AlertController&)>& setup,
        const std::shared_ptr<ui::ViewController>& presenting);
    // Identity fields of reports.
    void checkNecessaryInfo();
    // The console panel (administrator mode).
    void setMonitor();
    void bringMonitorToFront();
    void closeMonitor();

    // --- Screens ---
    // The top-most controller below `controller`: what it presents, a tab bar controller's selected
    // controller, a navigation controller's top controller, in turn.
    static std::shared_ptr<ui::ViewController> topViewControllerOf(
        const std::shared_ptr<ui::ViewController>& controller);
    // The current screen under the key window's root (one level of presentation).
    std::shared_ptr<ui::ViewController> getCurrentVC();
    std::shared_ptr<ui::ViewController> getCurrentVCFrom(
        const std::shared_ptr<ui::ViewController>& controller);
    // Class name of the top-most view controller under the key window's root; "(null)" without one.
    static std::string topViewControllerClassName();

    // --- Floating maker icon and link buttons (on the key window, above every screen) ---
    // Builds the icon (once per window) and the repair link button, and starts the bounce timer.
    void initializeLinkButtons();
    void showMakerIcon();
    void showMakerIconForMainScreen();
    void showMakerIconForFullScreenTest();
    void showMakerIconWithCenter(gfx::Point center);
    void hideMakerIcon();
    void hideMakerIconWithAnimation(bool animated);
    void bringMakerIconToFront();
    void setMakerIconPressable(bool pressable);
    void saveMakerIconState();
    void resumeMakerIconState();
    void changeMakerButtonColor(const gfx::Color& color);
    // Every pixel keeps its alpha and takes the colour.
    static gfx::Image changeColorOfImage_toColor(const gfx::Image& image, const gfx::Color& color);
    // Opens the maker's web site in the system browser.
    void makerButtonPressed();
    void showLinkButtons();
    void hideLinkButtons();
    void bringLinkButtonsToFront();
    void showLinkWarnButtonsIfNeeded();
    void hideLinkWarnButtons();
    void linkBtnPressed(ui::Control& sender);
    // Promotion page of a web type (1 repair, 2 insurance, 3 activity that closes, 4 activity
    // prepared for showActivityView); other types do nothing.
    void openMakerWebsiteWithWebType(uint64_t webType);
    // The bounce check, every 0.25 s.
    void makerLinkButtonCheckTimer(os::Timer& timer);
    std::shared_ptr<ui::Button> makerButton() const;
    void setMakerButton(std::shared_ptr<ui::Button> button);
    gfx::Point makerButtonOriginalCenterP() const;
    gfx::Point makerButtonTestingCenterP() const;
    gfx::Point makerButtonCurrentCenterP() const;

    // --- Web openers and promotion pages ---
    // The in-app browser with toolbar, presented full screen from `controller`; the address is
    // loaded once it is presented.
    static void openWeb_byViewController(const std::string& url,
                                         const std::shared_ptr<ui::ViewController>& controller);
    // The same from the top-most screen (nothing without one); the console is not raised.
    static void openActivityWeb(const std::string& url);
    // The system Settings page of the app.
    static void openSettings();
    // A new promotion browser with the HTML: web type 4 is only prepared (activityWebVC), others
    // are presented from the top-most screen and the completion runs once the HTML is loaded.
    void openMakerWebsiteWithHTMLString_webType_withCompletion(const std::string& html,
                                                               uint64_t webType,
                                                               std::function<void()> completion);
    // Presents the prepared activity page from the top-most screen.
    void showActivityView();
    // Keeps the exam mode and, unless a browser is the current screen, opens the kiosk
    // advertisement page in a kiosk-mode browser.
    void atmButtonPressed();
    std::shared_ptr<ui::ViewController> linkWebVC() const;
    std::shared_ptr<ui::ViewController> activityWebVC() const;

    // --- Small answers ---
    // The network type of the app (0 Wi-Fi, 2 cellular, -1 none), as the launch tracks it.
    void setNetworkTypeProvider(std::function<int32_t()> provider);
    static bool isUsingWiFi();
    static bool isUsingWWAN();
    // {"IMEI", "SERIAL", "DEVICE_NAME", "MODEL_NAME"}, new at every call.
    static os::Value mutableDictionaryForExamData();
    // The push client's user e-mail.
    static void pushServiceSetEmail(const std::optional<std::string>& email);
    static void showFrame_title_sender(gfx::Rect frame, const std::string& title,
                                       const ui::View* sender);

    // --- Promotion e-mail forms ---
    // Composes the e-mail form of a web type's configuration (1 repair, 2 insurance, 3 and 4
    // activity) naming the failed check (a negative type: every failed check) and offers the mail
    // applications: `alertBy` presents the choice and notices, `mailedBy` the system composer (and
    // is its delegate when it takes the role); `beforeAppleMail` runs just before the composer is
    // used. Nothing happens for a web type without an e-mail form.
    static void
    tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail_forTestID(
        uint64_t webType, const std::shared_ptr<ui::ViewController>& alertBy,
        const std::shared_ptr<ui::ViewController>& mailedBy, std::function<void()> beforeAppleMail,
        CheckType testID);
    static void tryToSendEmailFor_alertByVC_mailedByViewController_actionBeforePresentingAppleMail(
        uint64_t webType, const std::shared_ptr<ui::ViewController>& alertBy,
        const std::shared_ptr<ui::ViewController>& mailedBy, std::function<void()> beforeAppleMail);
    static void tryToSendEmailFor_byViewController_actionBeforePresentingAppleMail(
        uint64_t webType, const std::shared_ptr<ui::ViewController>& controller,
        std::function<void()> beforeAppleMail);
    // 209 x 30 points on models with a notch or an island, else zero.
    static gfx::Size notchSize();

    // --- Crash and problem reports ---
    static void sendCrashLogAsynchronously(const std::string& message);

    // --- Requests and exam logs ---
    uint64_t getAPIIndex();
    void postExamLogToServerWithExamLog(const os::Value& examLog);
    // Adds to examLog in one step (a list again when it was set to something else).
    void appendExamLog(const os::Value& examLog);

    // --- Test history ---
    std::string testHistoryFilePath() const;
    void readTestHistory();
    // The check type's records, oldest first (an entry is made when there is none).
    os::Value historyOfTest(CheckType type);
    bool hasTestHistoryOfTest(CheckType type);
    void addTestHistoryToTest_withResult(CheckType type, const os::Value& result);
    void checkTestHistoryForTestIDString(const std::string& key);
    os::Value testHistory() const;
    void setTestHistory(const os::Value& value);

    void updateExtraInfoForKey_object(const std::string&, const os::Value&) {}
    void updateDeviceInfoForKey_object(const std::string&, const os::Value&) {}

    // --- Properties ---
#define KV_BOOL_PROPERTY(getter, setter, initial) \
  public:                                         \
    bool getter() const {                         \
        return getter##_.load();                  \
    }                                             \
    void setter(bool value) {                     \
        getter##_.store(value);                   \
    }                                             \
                                                  \
  private:                                        \
    std::atomic<bool> getter##_{initial};         \
                                                  \
  public:
#define KV_VALUE_PROPERTY(Type, getter, setter, initial) \
  public:                                                \
    Type getter() const {                                \
        std::lock_guard lock(mutex_);                    \
        return getter##_;                                \
    }                                                    \
    void setter(const Type& value) {                     \
        std::lock_guard lock(mutex_);                    \
        getter##_ = value;                               \
    }                                                    \
                                                         \
  private:                                               \
    Type getter##_ = initial;                            \
                                                         \
  public:

    KV_BOOL_PROPERTY(isAdministrator, setIsAdministrator, false)
    KV_BOOL_PROPERTY(isExamItemAssignedDirectly, setIsExamItemAssignedDirectly, false)
    KV_BOOL_PROPERTY(isMonitoringServer, setIsMonitoringServer, true)
    KV_BOOL_PROPERTY(isMonitoringDatabase, setIsMonitoringDatabase, true)
    KV_VALUE_PROPERTY(std::string, defaultLanguage, setDefaultLanguage, {})
    KV_VALUE_PROPERTY(std::string, tarnexURL, setTarnexURL, {})
    KV_VALUE_PROPERTY(std::string, tarnexHomeURLPath, setTarnexHomeURLPath, "app/phone/price")
    KV_VALUE_PROPERTY(std::string, apiServerURL, setApiServerURL, {})
    KV_VALUE_PROPERTY(std::optional<std::string>, afURL, setAfURL, std::nullopt)
    KV_BOOL_PROPERTY(ignoreProfessionalTestLimit, setIgnoreProfessionalTestLimit, false)
    KV_BOOL_PROPERTY(hasRepairFunction, setHasRepairFunction, false)
    KV_VALUE_PROPERTY(os::Value, repairConfig, setRepairConfig, nullptr)
    KV_VALUE_PROPERTY(os::Value, activityConfig, setActivityConfig, nullptr)
    KV_VALUE_PROPERTY(std::optional<std::string>, repairPhoneNumber, setRepairPhoneNumber,
                      std::nullopt)
    KV_BOOL_PROPERTY(hasInsuranceFunction, setHasInsuranceFunction, false)
    KV_VALUE_PROPERTY(os::Value, insuranceConfig, setInsuranceConfig, nullptr)
    KV_BOOL_PROPERTY(needToCheckTestMenuItems, setNeedToCheckTestMenuItems, false)
    KV_VALUE_PROPERTY(os::Value, reportADConfig, setReportADConfig, nullptr)
    KV_VALUE_PROPERTY(gfx::Image, reportADImage, setReportADImage, {})
    KV_BOOL_PROPERTY(hasReportAD, setHasReportAD, false)
    KV_VALUE_PROPERTY(gfx::Rect, screenBounds, setScreenBounds, {})
    KV_VALUE_PROPERTY(gfx::EdgeInsets, screenSafeEdgeInsets, setScreenSafeEdgeInsets, {})
    KV_VALUE_PROPERTY(double, heightOfTabBar, setHeightOfTabBar, 0)
    KV_VALUE_PROPERTY(double, heightOfStatusBar, setHeightOfStatusBar, 0)
    KV_VALUE_PROPERTY(double, heightOfNavigationBar, setHeightOfNavigationBar, 0)
    KV_BOOL_PROPERTY(hasActivity, setHasActivity, false)
    KV_BOOL_PROPERTY(isShowActivityView, setIsShowActivityView, false)
    KV_BOOL_PROPERTY(gotoActivity, setGotoActivity, false)
    KV_VALUE_PROPERTY(std::string, activityURLPath, setActivityURLPath, {})
    KV_VALUE_PROPERTY(ExamMode, examMode, setExamMode, ExamModeGeneral)
    KV_VALUE_PROPERTY(ExamMode, lastExamMode, setLastExamMode, ExamModeGeneral)
    KV_VALUE_PROPERTY(std::string, atmToken, setAtmToken, {})
    KV_VALUE_PROPERTY(std::string, atmServerURL, setAtmServerURL, {})
    KV_BOOL_PROPERTY(isMember, setIsMember, false)
    KV_VALUE_PROPERTY(int64_t, lastSelected, setLastSelected, 0)
    KV_VALUE_PROPERTY(std::vector<int64_t>, selectedHistory, setSelectedHistory, {})
    KV_BOOL_PROPERTY(needToRefreshCheckList, setNeedToRefreshCheckList, false)
    KV_VALUE_PROPERTY(std::optional<std::string>, appBundleID, setAppBundleID, std::nullopt)
    KV_VALUE_PROPERTY(std::optional<std::string>, appVersion, setAppVersion, std::nullopt)
    KV_VALUE_PROPERTY(std::optional<std::string>, osVersion, setOsVersion, std::nullopt)
    KV_VALUE_PROPERTY(os::Value, currentLocation, setCurrentLocation, nullptr)
    // The exam logs a one-tap run keeps instead of posting each one (a list from the start).
    KV_VALUE_PROPERTY(os::Value, examLog, setExamLog, os::Value::array())
#undef KV_BOOL_PROPERTY
#undef KV_VALUE_PROPERTY

    // The check type under test (nullopt: none); a change is posted as a notification.
    std::optional<CheckType> testingID() const;
    void setTestingID(std::optional<CheckType> value);

    // Containers that a writer and its readers change under the container's own lock.
    os::Value apiResults() const;
    void modifyApiResults(const std::function<void(os::Value&)>& change);
    os::Value deviceSpecification() const;
    void modifyDeviceSpecification(const std::function<void(os::Value&)>& change);

    bool isLinkButtonsShowing() const {
        return isLinkButtonsShowing_.load();
    }

  private:
    struct MakerIconState;
    MakerIconState& makerIconState();
    std::once_flag makerIconOnce_;
    std::shared_ptr<MakerIconState> makerIcon_;  // complete only in the maker-icon source

    mutable std::mutex mutex_;  // guards the value properties and the links
    std::shared_ptr<LogSenderLink> logSender_;
    std::shared_ptr<ConsoleLink> console_;
    std::shared_ptr<ServerLink> server_;
    std::shared_ptr<LocationLink> location_;
    std::shared_ptr<WebLink> web_;
    std::function<int32_t()> networkTypeProvider_;
    // The promotion browsers (main thread).
    std::shared_ptr<ui::ViewController> linkWebVC_, activityWebVC_;
    std::optional<CheckType> testingID_;
    std::atomic<bool> isLinkButtonsShowing_{false};
    std::atomic<float> audioOriginalVolume_{-1};  // negative: none remembered

    mutable std::mutex apiResultsMutex_;
    os::Value apiResults_ = os::Value::array();
    mutable std::mutex deviceSpecificationMutex_;
    os::Value deviceSpecification_ = os::Value::object();

    std::mutex apiIndexMutex_;
    uint64_t apiIndex_ = 0;

    mutable std::mutex historyMutex_;
    os::Value testHistory_ = os::Value::object();

    // The recent messages and the run's work log share one lock.
    struct WorkLog;
    mutable std::recursive_mutex messagesMutex_;
    std::vector<std::string> customMessages_;
    std::shared_ptr<WorkLog> workLog_;  // shared_ptr: WorkLog is complete only where it is used
    std::function<void(const std::vector<std::string>&)> messagesObserver_;
};
