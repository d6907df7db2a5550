/*
 * Implements the settings object's stored state: links to other subsystems, launch set-up, the
 * tested check type, shared containers and the test history. The constructor takes the server
 * addresses from the deployment settings; setupAfterInitialization then loads the history and uses
 * the links, so a location link must be installed before it runs. State is split over several
 * non-recursive locks, and a method that holds one must not call another that takes the same one.
 * New history records go into memory first and then to the file.
 */
#include "core/CustomSetting.h"

#include "core/CustomUtil.h"
#include "core/Deployment.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"
#include "os/NotificationCenter.h"
#include "os/PropertyList.h"
#include "os/Sandbox.h"
#include "ui/Screen.h"
#include "ui/Window.h"

CustomSetting& CustomSetting::sharedInstance() {
    return os::shared<CustomSetting>();
}

CustomSetting::CustomSetting() {
    const os::Value deployment = Deployment::settings();
    // A missing entry or one that is not text gives an empty string, not a type error.
    auto text = [&](const char* key) {
        auto it = deployment.find(key);
        return (it != deployment.end() && it->is_string()) ? it->get<std::string>() : std::string();
    };
    tarnexURL_ = text("tarnexURL");
    apiServerURL_ = text("apiServerURL");
    atmServerURL_ = text("atmServerURL");
}

// --- Links ---

void CustomSetting::setLogSenderLink(std::shared_ptr<LogSenderLink> link) {
    {
        std::lock_guard lock(mutex_);
        logSender_ = link;
    }
    // Called after the lock is released: a start() that reads a property guarded by mutex_ would
    // otherwise deadlock.
    if (link) link->start();
}

void CustomSetting::setConsoleLink(std::shared_ptr<ConsoleLink> link) {
    std::lock_guard lock(mutex_);
    console_ = std::move(link);
}

void CustomSetting::setServerLink(std::shared_ptr<ServerLink> link) {
    std::lock_guard lock(mutex_);
    server_ = std::move(link);
}

void CustomSetting::setLocationLink(std::shared_ptr<LocationLink> link) {
    std::lock_guard lock(mutex_);
    location_ = std::move(link);
}

// The caller gets its own shared pointer, so the link stays alive during a call even if another
// thread replaces it, and the call itself runs without the lock.
std::shared_ptr<LogSenderLink> CustomSetting::logSenderLink() const {
    std::lock_guard lock(mutex_);
    return logSender_;
}

std::shared_ptr<ConsoleLink> CustomSetting::consoleLink() const {
    std::lock_guard lock(mutex_);
    return console_;
}

std::shared_ptr<ServerLink> CustomSetting::serverLink() const {
    std::lock_guard lock(mutex_);
    return server_;
}

std::shared_ptr<LocationLink> CustomSetting::locationLink() const {
    std::lock_guard lock(mutex_);
    return location_;
}

// --- Set-up ---

void CustomSetting::setupAfterInitialization() {
    readTestHistory();

    if (CustomUtil::getLang() == "hant") {
        // The partner service's Taiwan hosts replace its test and production hosts.
        const os::Value d = Deployment::settings();
        auto text = [&](const char* key) { return os::stringValue(os::valueForKey(d, key)); };
        std::string url = tarnexURL();
        const std::pair<std::string, std::string> swaps[] = {
            {text("tarnexTestPrefix"), text("tarnexTaiwanTestPrefix")},
            {text("tarnexProductionPrefix"), text("tarnexTaiwanProductionPrefix")},
        };
        // An empty prefix is skipped because it would match every address and put the new host in
        // front of it. Only a match at position 0 counts: with "aa/" to "bb/", "aa/x" becomes
        // "bb/x" and "x/aa/" stays. The second pair is tested against the result of the first.
        for (const auto& [from, to] : swaps) {
            if (!from.empty() && url.rfind(from, 0) == 0) url = to + url.substr(from.size());
        }
        setTarnexURL(url);
    }

    if (auto location = locationLink()) {
        // An update every 600 seconds (ten minutes), each period waiting for a fix.
        location->configure(600.0, true);
        // Held weakly: the location manager keeps this completion, and the link keeps the manager.
        std::weak_ptr<LocationLink> weak = location;
        location->checkAuthorizationStatusWithCompletion([weak](bool granted) {
            auto location = weak.lock();
            if (!granted || !location) return;
            // Captures nothing and looks the settings object up at each fix, so the handler keeps
            // no pointer to it.
            location->startUpdatingLocationWithHandler([](const os::Value& fix) {
                CustomSetting::sharedInstance().setCurrentLocation(fix);
            });
        });
    }

    // The key window's safe area (the screen's when no window is up yet), the screen and status
    // bar.
    auto& screen = ui::Screen::main();
    ui::Window* window = screen.keyWindow();
    setScreenSafeEdgeInsets(window ? window->windowSafeAreaInsets() : screen.safeAreaInsets());
    setScreenBounds(screen.bounds());
    setHeightOfStatusBar(window ? window->statusBarHeight() : screen.statusBarHeight());

    checkNecessaryInfo();
    initializeLinkButtons();
}

// --- Requests and exam logs ---

uint64_t CustomSetting::getAPIIndex() {
    // Increments before returning, so the first index is 1, and the lock keeps two threads from
    // getting the same one.
    std::lock_guard lock(apiIndexMutex_);
    return ++apiIndex_;
}

void CustomSetting::postExamLogToServerWithExamLog(const os::Value& examLog) {
    // Without a server link the log is dropped, not queued.
    if (auto server = serverLink()) server->postExamLog(examLog);
}

void CustomSetting::appendExamLog(const os::Value& examLog) {
    // One lock covers the check and the append. Reading examLog() and setting it back would lose
    // an entry that another thread adds in between.
    std::lock_guard lock(mutex_);
    if (!examLog_.is_array()) examLog_ = os::Value::array();
    examLog_.push_back(examLog);
}

// --- Observed and locked properties ---

std::optional<CheckType> CustomSetting::testingID() const {
    std::lock_guard lock(mutex_);
    return testingID_;
}

void CustomSetting::setTestingID(std::optional<CheckType> value) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same value again posts nothing, so observers hear of real changes only.
        if (testingID_ == value) return;
        testingID_ = value;
    }
    // Posted outside the lock, since an observer that calls testingID() on this thread would
    // otherwise deadlock.
    os::NotificationCenter::defaultCenter().post(CustomSettingTestingIDDidChangeNotification, this);
}

os::Value CustomSetting::apiResults() const {
    std::lock_guard lock(apiResultsMutex_);
    return apiResults_;
}

void CustomSetting::modifyApiResults(const std::function<void(os::Value&)>& change) {
    std::lock_guard lock(apiResultsMutex_);
    // The change runs under the lock and edits the container in place; it must not call
    // apiResults() or modifyApiResults() itself.
    change(apiResults_);
}

os::Value CustomSetting::deviceSpecification() const {
    std::lock_guard lock(deviceSpecificationMutex_);
    return deviceSpecification_;
}

void CustomSetting::modifyDeviceSpecification(const std::function<void(os::Value&)>& change) {
    std::lock_guard lock(deviceSpecificationMutex_);
    change(deviceSpecification_);
}

// --- Test history ---

std::string CustomSetting::testHistoryFilePath() const {
    return (os::Sandbox::shared().documents() / "TestHistory.log").string();
}

void CustomSetting::readTestHistory() {
    const std::string path = testHistoryFilePath();
    if (!os::file::exists(path)) return;
    // A count per test: a larger file is not the app's; it stays as it is, and unread.
    constexpr size_t kTestHistoryLimit = 1024 * 1024;
    auto bytes = os::file::read(path, kTestHistoryLimit);
    if (!bytes) return;
    auto parsed = os::PropertyList::parse(*bytes);
    if (!parsed) return;  // not a property list: the history stays as it is, the file in place
    if (parsed->is_object()) {
        // Reading and parsing are done before the lock is taken. The loaded history replaces the
        // one in memory, so this has to run before any record is added.
        std::lock_guard lock(historyMutex_);
        testHistory_ = std::move(*parsed);
    } else {
        // A readable property list whose root is not a dictionary cannot hold a history, so the
        // file is deleted and the next saved record creates a new one.
        os::file::remove(path);
    }
}

void CustomSetting::checkTestHistoryForTestIDString(const std::string& key) {
    // Takes the history lock itself, so callers must call it before they lock. Afterwards the key
    // holds a list: a missing or wrongly typed entry becomes an empty one, an existing list is
    // left alone.
    std::lock_guard lock(historyMutex_);
    if (!testHistory_.is_object()) testHistory_ = os::Value::object();
    auto it = testHistory_.find(key);
    if (it == testHistory_.end() || !it->is_array()) testHistory_[key] = os::Value::array();
}

os::Value CustomSetting::historyOfTest(CheckType type) {
    const std::string key = std::to_string(type);
    checkTestHistoryForTestIDString(key);
    std::lock_guard lock(historyMutex_);
    // Returns a copy. An entry made by the look-up exists only in memory until the next record is
    // saved.
    return testHistory_[key];
}

bool CustomSetting::hasTestHistoryOfTest(CheckType type) {
    return !historyOfTest(type).empty();
}

void CustomSetting::addTestHistoryToTest_withResult(CheckType type, const os::Value& result) {
    // A result that is not a dictionary is replaced by an empty record, which then holds just the
    // date. A date the caller supplied is kept.
    os::Value record = result.is_object() ? result : os::Value::object();
    if (!record.contains("kTestHistoryDate"))
        record["kTestHistoryDate"] = os::PropertyList::date(os::Clock::shared().now());
    const std::string key = std::to_string(type);
    checkTestHistoryForTestIDString(key);
    std::optional<std::string> xml;
    {
        std::lock_guard lock(historyMutex_);
        os::Value& list = testHistory_[key];
        // Makes room before appending, so a list that starts empty never exceeds three: with three
        // records the oldest goes, two remain and the new one is third.
        if (list.size() > 2) list.erase(list.begin());
        list.push_back(std::move(record));
        // The whole history is turned into text under the lock, and the slower file write follows
        // without it. If this fails, the record stays in memory and the file is unchanged.
        xml = os::PropertyList::serialize(testHistory_, os::PropertyList::Format::XML);
    }
    // Written whole and atomically, so a crash mid-write cannot leave a truncated history.
    if (xml) os::file::writeAtomically(testHistoryFilePath(), *xml);
}

os::Value CustomSetting::testHistory() const {
    std::lock_guard lock(historyMutex_);
    return testHistory_;
}

void CustomSetting::setTestHistory(const os::Value& value) {
    // Changes memory only; the file follows when the next record is added. A value that is not a
    // dictionary is accepted here and replaced by an empty one at the next look-up.
    std::lock_guard lock(historyMutex_);
    testHistory_ = value;
}
