// The console's menu sheets and the commands that ask something first: alerts and sheets of
// the monitor interval, the call records, the top tools, manual lines, the log-out, the tips, the
// test history, the servers and paths, the web request, the language and the command line; and
// the mail of the shown information.
#include "console/ConsoleViewControllerAlerts.h"

#include <algorithm>
#include <map>

#include "console/ConsoleAlertController.h"
#include "console/ConsoleDeployment.h"
#include "console/ConsoleLogBuffer.h"
#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "os/Queue.h"
#include "os/SystemLog.h"
#include "server/CustomAPI.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace {

using Style = ui::AlertControllerStyle;
using ActionStyle = ui::AlertActionStyle;

// How the console writes a value: text as it is, anything else as JSON.
std::string description(const os::Value& value) {
    // Text is returned without JSON quotes, so a stored string reads in the monitor as it was
    // received.
    if (value.is_string()) return value.get<std::string>();
    // Output is indented by four spaces and non-ASCII characters stay readable. The replace
    // handler matters because dump would otherwise throw on a string that is not valid UTF-8. A
    // null value comes out as the word "null", so callers that want blank text must test for it
    // first.
    return value.dump(4, ' ', false, os::Value::error_handler_t::replace);
}

// The default field setup of askForText. A caller that passes its own setup replaces this one and
// has to call it again to keep the rounded border, as the monitor interval prompt does.
void roundedField(ui::TextField& field) {
    field.setBorderStyle(ui::TextBorderStyle::RoundedRect);
}

// An alert with one rounded text field, "OK" running `ok` with the typed text, and "Cancel".
void askForText(const std::string& title, const std::string& message,
                std::function<void(const std::string&)> ok,
                std::function<void(ui::TextField&)> configure = roundedField) {
    // The call only puts the alert up. The typed text arrives later through `ok`, so callers pass
    // everything they need inside that function and must not expect a result when askForText
    // returns.
    auto alert = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        title, message, Style::Alert);
    alert->addTextFieldWithConfigurationHandler(std::move(configure));
    alert->addAction("OK", ActionStyle::Default,
                     [ok = std::move(ok)](ConsoleAlertController& a) { ok(a.firstFieldText()); });
    // Cancel carries no handler, so `ok` is not run and nothing typed reaches the caller.
    alert->addAction("Cancel", ActionStyle::Cancel);
    alert->show();
}

// Handlers of open alerts and sheets hold the console through this weak pointer, so a menu left on
// screen does not keep the console alive. Each handler locks it and does nothing if the console is
// gone. The console must already be owned by a shared_ptr, because shared_from_this throws
// otherwise.
std::weak_ptr<ConsoleViewController> weakConsole(ConsoleViewController& console) {
    return std::static_pointer_cast<ConsoleViewController>(console.shared_from_this());
}

}  // namespace

// --- Services of the settings object ---

void ConsoleAlerts::warnWithMessage(const std::string& message) {
    CustomSetting::warnWithMessage(message);
}

// Keep the order: the unsupported items are hidden in the catalogue that the first call has just
// loaded. The "Change Test Item" command calls this after flipping its switch and before
// rebuilding the screens.
void ConsoleAlerts::rebuildTestCatalogue() {
    CustomSetting::loadTestItemConfiguration();
    CustomSetting::hideUnsupportedTestItem();
}

// The cast is done on a pointer, so another kind of controller gives null instead of an exception,
// and classes derived from AlertController count as alerts too.
bool ConsoleAlerts::isAlertController(const ui::ViewController& controller) {
    return dynamic_cast<const ui::AlertController*>(&controller) != nullptr;
}

// --- Menu sheets ---

void ConsoleViewController::showSettingActiveSheetWithPage(int page) {
    // The page is built from a fresh snapshot of the console's state each time, so titles that
    // depend on a switch match its present value. A page number without contents shows nothing.
    // showSetting opens page 0, and the "More" commands in runCommand open pages 1 to 4.
    auto contents = ConsoleMenu::page(page, menuState());
    if (!contents) return;
    // The sheet reports the chosen button to actionSheet_clickedButtonAtIndex through this
    // delegate, which passes the button's title on to runCommand.
    std::weak_ptr<ui::ActionSheetDelegate> delegate =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    auto sheet = ui::ActionSheet::make(contents->title, delegate, std::nullopt,
                                       std::string(ConsoleMenu::kNothing), contents->buttons);
    // The click handler ignores sheets without this tag, so a menu sheet shown without it would do
    // nothing when a button is chosen.
    sheet->setTag(ConsoleMenu::kSheetTag);
    // On a Pad the sheet is anchored to the settings button, while on other devices it is shown in
    // the application window, or not at all if there is no window.
    if (hw::Device::current().userInterfaceIdiom() == hw::Idiom::Pad) {
        std::weak_ptr<ui::Button> weakButton = settingBtn_;
        // The block shares ownership of the sheet, which would otherwise be released when this
        // method returns, before the 0.1 second delay ends. The button is held weakly and checked
        // again afterwards. Its superview is needed because a frame is expressed in the
        // superview's coordinates.
        os::Queue::main().after(0.1, [sheet, weakButton] {
            auto button = weakButton.lock();
            if (button && button->superview())
                sheet->showFromRect_inView_animated(button->frame(), *button->superview(), true);
        });
    } else if (ui::Window* window = applicationWindow()) {
        sheet->showInView(*window);
    }
}

// --- Monitor interval ---

void ConsoleViewController::changeMonitorInterval() {
    // The interval is kept in seconds and shown in milliseconds, so 0.2 is shown as 200. The cast
    // drops any fraction, which affects only the prompts and not the stored interval.
    const auto milliseconds = static_cast<int64_t>(monitorTimeInterval_ * 1000);
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        os::format("Current monitor interval in millisecond = %d. Select a new one.", milliseconds),
        "", Style::ActionSheet);
    // The titles are string literals, which live as long as the program, so the handlers can
    // capture the bare pointer. The title is also the value: "50" is converted to a number and
    // divided by 1000, which sets 0.05 seconds.
    for (const char* title : {"50", "100", "200", "500", "1000"}) {
        sheet->addAction(title, ActionStyle::Default, [weak, title](ConsoleAlertController&) {
            auto self = weak.lock();
            if (self && CustomUtil::isNumeric(title))
                self->setMonitorTimeInterval(os::doubleValueOf(title) / 1000);
        });
    }
    // Choosing "other" opens a second prompt. It repeats the interval read when the sheet was
    // opened, not a newly read one.
    sheet->addAction("other", ActionStyle::Default, [weak, milliseconds](ConsoleAlertController&) {
        askForText(
            os::format("Current monitor interval in millisecond = %d. Input a new one (>=50)",
                       milliseconds),
            "",
            [weak](const std::string& text) {
                auto self = weak.lock();
                // Text that is not wholly a number is dropped without a message, and the interval
                // stays as it was.
                if (!self || !isStringNumeric(text)) return;
                const int64_t value = os::intValueOf(text);
                // The lower bound of 50 promised in the prompt is kept here: 50 sets 0.05 seconds,
                // while 49, zero and negative numbers leave the interval unchanged.
                if (value > 49) self->setMonitorTimeInterval(static_cast<double>(value) / 1000);
            },
            [](ui::TextField& field) {
                field.setPlaceholder("Monitor Interval");
                roundedField(field);
            });
    });
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

// --- Server call records ---

void ConsoleViewController::showAPIResults() {
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "", "Result of APIs", Style::ActionSheet);
    // The sheet is built from a local copy of the records, and each handler then captures its own
    // record. A choice therefore shows the call as it was when the sheet was opened, even if more
    // calls are recorded meanwhile.
    const os::Value records = CustomSetting::sharedInstance().apiResults();
    for (const auto& record : records) {
        const std::string title = os::format(
            "%@ (%d)", os::stringValue(os::valueForKey(record, kCustomAPISettingLogString)),
            os::intValue(os::valueForKey(record, kCustomAPISettingIndex)));
        // Browsing starts at the record's response. The whole record goes along so that the next
        // sheets can still show its name, index, URL and parameters.
        sheet->addAction(title, ActionStyle::Default, [weak, record](ConsoleAlertController&) {
            if (auto self = weak.lock())
                self->showAPIResult_object(record,
                                           os::valueForKey(record, kCustomAPISettingResponse));
        });
    }
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

// Browses a response one level at a time by calling itself from the button handlers. Plain values
// are printed and end the walk, while objects and arrays open another sheet. For a response
// {"a":{"b":1}}, choosing "a" opens a sheet for {"b":1}, and choosing "b" there prints 1. The
// record stays the same at each level and only the object changes.
void ConsoleViewController::showAPIResult_object(const os::Value& record, const os::Value& object) {
    if (object.is_null()) {
        addInformation("This API hasn't been replied.");
        return;
    }
    if (!object.is_array() && !object.is_object()) {
        addInformation(description(object));
        return;
    }
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "",
        os::format("API: %@ (%d)\nURL: %@",
                   os::stringValue(os::valueForKey(record, kCustomAPISettingLogString)),
                   os::intValue(os::valueForKey(record, kCustomAPISettingIndex)),
                   os::stringValue(os::valueForKey(record, kCustomAPISettingURL))),
        Style::ActionSheet);
    sheet->addAction(
        "Show Parameters", ActionStyle::Default, [weak, record](ConsoleAlertController&) {
            auto self = weak.lock();
            // Tells a record without a parameters entry, which prints nothing at all, from one
            // whose entry is null, which prints an empty line of information.
            if (!self || !os::hasKey(record, kCustomAPISettingParameters)) return;
            const os::Value& parameters = os::valueForKey(record, kCustomAPISettingParameters);
            // Null is handled here because description would write it as the word "null".
            self->addInformation(parameters.is_null() ? std::string() : description(parameters));
        });
    sheet->addAction("Show Object", ActionStyle::Default, [weak, object](ConsoleAlertController&) {
        if (auto self = weak.lock()) self->addInformation(description(object));
    });
    // The helper may refer to the sheet and the locals by reference because it is called only
    // before this method returns. The button handler inside it runs later, so it takes copies of
    // the record and the member.
    auto walk = [&](const std::string& title, const os::Value& member) {
        sheet->addAction(title, ActionStyle::Default,
                         [weak, record, member](ConsoleAlertController&) {
                             if (auto self = weak.lock())
                                 self->showAPIResult_object(record, member);
                         });
    };
    if (object.is_object()) {
        // nlohmann's object keeps its keys in ascending order.
        for (const auto& [key, member] : object.items()) walk(key, member);
    } else {
        // Array members have no key, so the title joins the position, counted from 0, with the
        // member's own text: [7,"x"] gives "<0> 7" and "<1> x". A nested member appears in the
        // title as its full JSON.
        for (size_t i = 0; i < object.size(); ++i)
            walk(os::format("<%d> %@", i, description(object[i])), object[i]);
    }
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

// --- Mail ---

void ConsoleViewController::sendInformation() {
    // Checked before the composer is created, so a device without a mail account gets a line in
    // the monitor instead of a mail screen.
    if (!ui::MailComposeViewController::canSendMail()) {
        addInformation_type("Failed to send information. No mailbox has been set.", 5);
        return;
    }
    auto composer = std::make_shared<ui::MailComposeViewController>();
    // The result of the mail screen comes back to mailComposeController_didFinishWithResult_error,
    // which also closes it. Without the delegate nothing here would dismiss the composer.
    composer->setMailComposeDelegate(
        std::static_pointer_cast<ConsoleViewController>(shared_from_this()));
    composer->setSubject("Kestrelvale Test Info");
    // The body is the monitor's text at this moment, sent as plain text, so markup characters in
    // it are not interpreted. Without a monitor text view the body is empty.
    composer->setMessageBody_isHTML(monitorTextView_ ? monitorTextView_->text() : std::string(),
                                    false);
    composer->setToRecipients({ConsoleDeployment::mailRecipient()});
    composer->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presentViewController(composer, true);
}

void ConsoleViewController::mailComposeController_didFinishWithResult_error(
    ui::MailComposeViewController& composer, ui::MailComposeResult result,
    const std::string* error) {
    // The result is only written to the system log. Whatever it was, the steps after the switch
    // close the composer and bring the console back.
    switch (result) {
        case ui::MailComposeResult::Cancelled:
            os::SystemLog::shared().write("Mail cancelled");
            break;
        case ui::MailComposeResult::Saved:
            os::SystemLog::shared().write("Mail saved");
            break;
        case ui::MailComposeResult::Sent:
            os::SystemLog::shared().write("Mail sent");
            break;
        case ui::MailComposeResult::Failed:
            os::SystemLog::shared().write(
                os::format("Mail sent failure: %@", error ? *error : std::string()));
            break;
    }
    // The block owns the composer until it has been dismissed, since the reference passed in need
    // not outlive this callback. The console is held weakly: the composer is closed even if the
    // console no longer exists.
    auto keep = std::static_pointer_cast<ui::ViewController>(composer.shared_from_this());
    auto weak = weakConsole(*this);
    CustomUtil::runBlockInMainThread([keep, weak] {
        keep->dismissViewControllerAnimated(true);
        if (auto self = weak.lock()) {
            // The console goes back to the frame kept in viewSetFrame_ before it is shown again.
            self->setViewFrame(self->viewSetFrame_);
            self->showView();
        }
    });
}

// --- Top tools, manual lines, log-out, tips ---

void ConsoleViewController::setTopTool(int which) {
    // Here `which` is 1 for the first tool, and the second is used otherwise. The reference serves
    // only to build the prompt; the handler reads the members again when the answer arrives.
    const std::string& current = which == 1 ? topTool1_ : topTool2_;
    // The present title is added only if there is one, as in (Current:"Full Screen"), so an unset
    // tool does not show a pair of empty quotes.
    const std::string suffix =
        current.empty() ? std::string() : os::format(" (Current:\"%@\")", current);
    const std::string message =
        which == 1
            ? os::format("Please input the title of first top tool. Set to empty to remove it.%@:",
                         suffix)
            : os::format("Please input the title of second top tool. Set to empty to remove it.%@:",
                         suffix);
    auto weak = weakConsole(*this);
    askForText("Set Top Tool", message, [weak, which](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        if (which == 2) {
            self->topTool2_ = text;
            return;
        }
        self->topTool1_ = text;
        // Clearing the first tool while a second is set moves the second up. With "A" and "B" set,
        // empty text for the first leaves "B" first and the second empty. The emptiness check on
        // the second avoids a pointless move when both are unset.
        if (text.empty() && !self->topTool2_.empty()) {
            self->topTool1_ = self->topTool2_;
            self->topTool2_.clear();
        }
    });
}

void ConsoleViewController::addInformationManually() {
    auto weak = weakConsole(*this);
    askForText("Input the information:", "", [weak](const std::string& text) {
        // The prefix sets typed lines apart from those the program writes itself.
        if (auto self = weak.lock()) self->addInformation_type("Admin: " + text, 0);
    });
}

// Offers two different things: hiding the monitor for some minutes, which leaves administrator
// mode on, and "Just log out", which ends it. The button titles are parsed by `choose`, so their
// wording is part of the logic.
void ConsoleViewController::logoutAdministrator() {
    auto weak = weakConsole(*this);
    auto alert = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "Logging out administrator.", "", Style::Alert);
    auto choose = [weak](const std::string& title) {
        auto self = weak.lock();
        if (!self) return;
        const std::string hide = "Hide monitor for ";
        if (const size_t at = title.find(hide); at != std::string::npos) {
            const std::string rest = title.substr(at + hide.size());
            // The minutes are the characters up to the next space. "Hide monitor for 10 min"
            // leaves "10 min", then "10", and the monitor is hidden for 600 seconds. A new
            // duration therefore needs only another title of the same form.
            const std::string minutes = rest.substr(0, rest.find(' '));
            if (CustomUtil::isInteger(minutes))
                self->hideViewEntirelyForSeconds(static_cast<double>(os::intValueOf(minutes)) * 60);
        } else if (title == "Just log out") {
            // Only this choice clears administrator mode. It is switched off before the monitor is
            // closed.
            CustomSetting::sharedInstance().setIsAdministrator(false);
            CustomSetting::sharedInstance().closeMonitor();
        }
    };
    for (const char* title :
         {"Hide monitor for 1 min", "Hide monitor for 3 min", "Hide monitor for 5 min",
          "Hide monitor for 10 min", "Just log out"}) {
        alert->addAction(title, ActionStyle::Default,
                         [choose, title](ConsoleAlertController&) { choose(title); });
    }
    alert->addAction("Cancel", ActionStyle::Cancel);
    alert->show();
}

void ConsoleViewController::showTips() {
    // The tips quote menu titles word for word, so a renamed command in the menu has to be renamed
    // here as well.
    const std::string message =
        os::format(
            "%d - Why is there no information in monitor? Try \"Resume Showing Info\". "
            "Notice that some tests like frequency test show information fast, and that "
            "will significantly impact the result of the test if device is not fast "
            "enough.\n",
            1) +
        os::format(
            "%d - Try \"Log Out Administrator\" and then \"Hide monitor for ...\" to hide "
            "monitor (This keeps you being as a admin).\n",
            2) +
        os::format("%d - Try \"Start Monitoring Server Reply\" to see result from server.\n", 3) +
        os::format("%d - Try \"Show Crash Log\" to show crash history.\n", 4) +
        os::format(
            "%d - Try \"Send Information\" to send information in monitor by email (email "
            "account needed).\n",
            5);
    std::weak_ptr<ui::AlertViewDelegate> delegate =
        std::static_pointer_cast<ConsoleViewController>(shared_from_this());
    ui::AlertView::make("Tips", message, delegate, std::string("OK"))->show();
}

// --- Test history ---

void ConsoleViewController::showTestHistories() {
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "Test History", "Select a test to show the history.", Style::ActionSheet);
    const os::Value history = CustomSetting::sharedInstance().testHistory();
    // The history's keys are text, and the map sorts them by number instead, so test 9 is listed
    // before test 10, whereas text order would put "10" first. A history that is not an object
    // leaves the map empty and the sheet with Cancel alone.
    std::map<int64_t, os::Value> byType;
    if (history.is_object()) {
        for (const auto& [key, list] : history.items()) byType[os::intValueOf(key)] = list;
    }
    for (const auto& [type, list] : byType) {
        // Tests without any stored result get no button.
        if (!list.is_array() || list.empty()) continue;
        const std::string title = os::format("(%d) x%lu %@", type, list.size(),
                                             TestUtil::getTestName(static_cast<CheckType>(type)));
        // Copies by name: clang 14 cannot capture structured bindings.
        sheet->addAction(
            title, ActionStyle::Default, [weak, type = type, list = list](ConsoleAlertController&) {
                if (auto self = weak.lock())
                    self->addInformation(
                        os::format("History of Test (%d):\n%@", type, description(list)));
            });
    }
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

// --- Servers and paths ---

void ConsoleViewController::changeTarnexServer() {
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "Select Tarnex server.", "", Style::ActionSheet);
    // The titles are also the keys by which the handler picks the server, so a title changed here
    // must be changed in the comparisons below too.
    const std::vector<std::string> titles = {
        "Use formal server", "Use dev00",  "Use dev01", "Use dev02",      "Use dev03",
        "Use dev04",         "Use dev05",  "Use uat",   "Input manually", "Zivolo formal server",
        "Zivolo dev",        "Zivolo UAT", "Reset"};
    for (const auto& title : titles) {
        sheet->addAction(title, ActionStyle::Default, [weak, title](ConsoleAlertController&) {
            auto self = weak.lock();
            if (!self) return;
            auto& settings = CustomSetting::sharedInstance();
            if (title == "Input manually") {
                // "OK" sets the typed URL and applies it. The choice is also applied as the alert
                // shows, with the URL unchanged, so that even "Cancel" has stored the current URL
                // and reloaded the price.
                askForText(os::format("Input the Tarnex server URL, like \"%@\":",
                                      ConsoleDeployment::partnerAcceptanceServer()),
                           "", [weak](const std::string& text) {
                               auto console = weak.lock();
                               if (!console) return;
                               CustomSetting::sharedInstance().setTarnexURL(text);
                               console->applyTarnexServerChoice("Input manually");
                           });
                self->applyTarnexServerChoice(title);
                return;
            }
            // At most one of the two is filled, and the partner and kiosk addresses are stored in
            // different settings. Choosing one kind therefore leaves the other address as it was.
            std::string partner, kiosk;
            if (title == "Use formal server" || title == "Reset") {
                partner = ConsoleDeployment::partnerProductionServer();
            } else if (title.rfind("Use dev0", 0) == 0) {
                // The server number is the title's last character: for "Use dev03", '3' - '0'
                // gives 3. This works for a single digit only, so a title such as "Use dev010"
                // would select 0.
                partner = ConsoleDeployment::partnerDevelopmentServer(
                    static_cast<size_t>(title.back() - '0'));
            } else if (title == "Use uat") {
                partner = ConsoleDeployment::partnerAcceptanceServer();
            } else if (title == "Zivolo formal server") {
                kiosk = ConsoleDeployment::kioskProductionServer();
            } else if (title == "Zivolo dev") {
                kiosk = ConsoleDeployment::kioskDevelopmentServer();
            } else if (title == "Zivolo UAT") {
                kiosk = ConsoleDeployment::kioskAcceptanceServer();
            }
            if (partner.empty() && kiosk.empty()) {
                // A server the deployment does not configure is not switched to.
                CustomSetting::showInfoOnMonitorWithType_format(5, "No address is set for %@.",
                                                                title);
                return;
            }
            if (!partner.empty()) settings.setTarnexURL(partner);
            if (!kiosk.empty()) settings.setAtmServerURL(kiosk);
            self->applyTarnexServerChoice(title);
        });
    }
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

void ConsoleViewController::changeTarnexHomeURLPath() {
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "Select Tarnex home URL path.", "", Style::ActionSheet);
    // Shared by the fixed choices and the typed path. The path is stored first, because
    // applyTarnexHomeURLPath takes no argument and works from what is already set. If the console
    // is gone, nothing is stored either.
    auto setPath = [weak](const std::string& path) {
        auto self = weak.lock();
        if (!self) return;
        CustomSetting::sharedInstance().setTarnexHomeURLPath(path);
        self->applyTarnexHomeURLPath();
    };
    sheet->addAction("Use formal server", ActionStyle::Default,
                     [setPath](ConsoleAlertController&) { setPath("app/phone/price"); });
    sheet->addAction("app/shop/index", ActionStyle::Default,
                     [setPath](ConsoleAlertController&) { setPath("app/shop/index"); });
    sheet->addAction("Input manually", ActionStyle::Default,
                     [weak, setPath](ConsoleAlertController&) {
                         // "OK" sets the typed path and applies it. The path is also applied as the
                         // alert shows, unchanged, so that even "Cancel" has stored it and reloaded
                         // the home page.
                         askForText("Input the URL like \"app/phone/price\":", "", setPath);
                         if (auto self = weak.lock()) self->applyTarnexHomeURLPath();
                     });
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

// --- Web, language and the command line ---

void ConsoleViewController::webviewRequest() {
    auto weak = weakConsole(*this);
    askForText("Input the URL to load, like \"www.tarnex.example\":", "",
               [weak](const std::string& text) {
                   if (auto self = weak.lock()) self->loadWebViewRequest(text);
               });
}

void ConsoleViewController::changeLanguage() {
    auto weak = weakConsole(*this);
    auto sheet = ConsoleAlertController::alertControllerWithTitle_message_preferredStyle(
        "切換 App 語言：切換後維修與保險按鈕可能無法如預期顯示，建議改用系統的語言設定。"
        "網頁的語言不由本 App 控制。",
        "", Style::ActionSheet);
    // Each pair holds the button title and the value passed to setDefaultLanguage.
    const std::pair<const char*, const char*> languages[] = {
        {"Simplified Chinese", "hans"},
        {"Traditional Chinese", "hant"},
        {"English", "en"},
        {"Japanese", "ja"},
        {"French", "fr"},
        {"Spanish", "es"},
        {"Korean", "ko"},
        {"German", "de"},
        {"Russian", "ru"},
        {"Turkish", "tr"},
        {"Italian", "it"},
        {"Reset", ""},
    };
    for (const auto& [title, code] : languages) {
        sheet->addAction(title, ActionStyle::Default,
                         [weak, code = std::string(code)](ConsoleAlertController&) {
                             auto self = weak.lock();
                             if (!self) return;
                             // The language is stored before the screens are rebuilt, so the new
                             // root controller is created with the new setting in place.
                             CustomSetting::sharedInstance().setDefaultLanguage(code);
                             self->reloadObjects();
                         });
    }
    sheet->addAction("Cancel", ActionStyle::Cancel);
    sheet->show();
}

void ConsoleViewController::commandLine() {
    auto weak = weakConsole(*this);
    // The typed text is passed on unchanged; runCommandLine interprets it, and an empty line
    // reaches it too.
    askForText("Input the command:", "", [weak](const std::string& text) {
        if (auto self = weak.lock()) self->runCommandLine(text);
    });
}
