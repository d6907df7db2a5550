/*
 * Takes a typed command through one server check that can switch administrator mode on. The
 * prompt's OK handler passes the field's text to submitHiddenCommand, which builds the request
 * from loginURL and loginBody; the reply arrives through the target at checkHiddenCommandReplied,
 * the one place here that sets the flag. The entrance prefix and the company name are read from
 * ConsoleDeployment when they are needed, and an empty value for either means refusal. Nothing is
 * remembered between the steps, so a reply is judged by its content alone.
 */
#include "console/AdministratorModeEntry.h"

#include "console/ConsoleDeployment.h"
#include "core/CustomSetting.h"
#include "os/Format.h"
#include "server/CustomAPI.h"
#include "server/makerServerUtil.h"
#include "ui/AlertController.h"
#include "ui/Screen.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace {

constexpr const char* kDescription = "Loginning to switch on administrator mode.";

// What the reply is delivered to: alive for the whole run.
struct ReplyTarget {};

// AdministratorModeEntry has no instances, so this object is what APITarget::whileAlive gets to
// watch. It is made on the first call, and later calls return the same pointer.
const std::shared_ptr<ReplyTarget>& replyTarget() {
    static const auto target = std::make_shared<ReplyTarget>();
    return target;
}

}  // namespace

void AdministratorModeEntry::showHiddenCommand() {
    ui::Window* window = ui::Screen::main().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // Without a key window or a root controller there is nothing to present from, and the request
    // for a prompt is dropped without a report.
    if (!root) return;
    auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
        "Input the command:", "", ui::AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) {
        field.setBorderStyle(ui::TextBorderStyle::RoundedRect);
        field.setSecureTextEntry(true);
    });
    alert->addAction(
        ui::AlertAction::actionWithTitle_style_handler("Cancel", ui::AlertActionStyle::Cancel));
    // The alert holds its actions and the action holds this handler, so a strong capture would
    // make a cycle that keeps the alert alive.
    std::weak_ptr<ui::AlertController> weak = alert;
    alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
        "OK", ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
            auto shown = weak.lock();
            if (!shown || shown->textFields().empty()) return;
            submitHiddenCommand(shown->textFields().front()->text());
        }));
    root->presentViewController(alert, true);
}

std::string AdministratorModeEntry::loginURL() {
    // The two parts are joined with nothing in between, so any separating slash has to come from
    // one of them.
    return os::format("%@%@", makerServerUtil::serverURL(makerServerUtil::kInspectionServerType),
                      makerServerUtil::serverAPIURL_targetType_flag_debugInfo(0, 1, 1, nullptr));
}

os::Value AdministratorModeEntry::loginBody(const std::string& entranceCode) {
    const auto& settings = CustomSetting::sharedInstance();
    // Each key is always sent; a bundle ID or version that is not available goes out as an empty
    // string instead of being left out.
    return {
        {"ENTRANCE_CODE", entranceCode},
        {"OS", "iOS"},
        {"DEVICE_INFO", os::Value::object()},
        {"BUNDLE_ID", settings.appBundleID().value_or("")},
        {"VERSION", settings.appVersion().value_or("")},
        {"SERIAL", ""},
        {"IMEI", ""},
    };
}

void AdministratorModeEntry::submitHiddenCommand(const std::string& command) {
    const std::string prefix = ConsoleDeployment::entrancePrefix();
    // Without a configured prefix nothing is an entrance attempt.
    if (prefix.empty() || command.rfind(prefix, 0) != 0) {
        CustomSetting::sendCrashLogAsynchronously(
            "Invalid command while trying to switch on administrator mode !!!");
        return;
    }
    // With the prefix "go:", the command "go:77" leaves "77"; a command equal to the prefix leaves
    // an empty code, which is still sent.
    const std::string entranceCode = command.substr(prefix.size());
    APITarget target = APITarget::whileAlive(
        replyTarget(),
        [](const os::Value& reply, const os::Value&) { checkHiddenCommandReplied(reply); });
    // The entrance code is a password: the request is not echoed to the log.
    const os::Value settings = {{kCustomAPISettingLogString, kDescription},
                                {kCustomAPISettingShowLog, false}};
    CustomAPI::serverQueryWithURL_parameters_target_method_userInfo_settings(
        loginURL(), loginBody(entranceCode), target, nullptr, settings);
}

void AdministratorModeEntry::checkHiddenCommandReplied(const os::Value& reply) {
    const os::Value& company = os::valueForKey(reply, "COMPANY_NAME");
    const std::string expected = ConsoleDeployment::companyName();
    // The type is tested before get, so a COMPANY_NAME that is not a string ends in the report
    // below. The test on the expected name matters when none is configured: without it, a reply
    // with an empty name would match.
    if (company.is_string() && !expected.empty() && company.get<std::string>() == expected) {
        auto& settings = CustomSetting::sharedInstance();
        settings.setIsAdministrator(true);
        settings.setMonitor();
        return;
    }
    CustomSetting::sendCrashLogAsynchronously(
        "Invalid company while trying to switch on administrator mode !!!");
}
