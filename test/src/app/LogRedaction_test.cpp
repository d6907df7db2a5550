// Every way a line leaves the app for a log, the console, an upload or a crash report redacts it
// with the same function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LaunchFixture.h"
#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "core/UncaughtExceptionHandler.h"
#include "os/LogText.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "server/MCLogSender.h"
#include "ui/Application.h"

namespace {

using kvtest::LaunchTest;

// Keeps the batches the sender hands over.
class KeepingDelegate : public MCLogSenderDelegate {
  public:
    void mcLogSender_callAPIWithParam_method(MCLogSender&, const os::Value& batch,
                                             const ReplyMethod&) override {
        batches.push_back(batch);
    }
    std::vector<os::Value> batches;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(LaunchTest, EveryPathToALogRedactsTheSameWay) {
    launch();
    runFor(1);
    auto& settings = CustomSetting::sharedInstance();
    settings.setIsAdministrator(true);
    const std::string line =
        R"(login {"user":"ann","password":"hunter2","payload":"{\"otp\":\"556677\"}"} )"
        R"({"PASS_VALUE":200} dbpass=q7z9x1 ?next=%2Fhome%3Fsession%3Ds-991 )"
        // A sign-in reply's members: passwords in the app's languages and token-like names,
        // beside words that only hold "pass".
        R"({"kennwort":"kw-4a1","mot_de_passe":"md-4b2","motDePasse":"md-4c3",)"
        R"("contrasena":"cs-4d4","jwt":"jw-4e5","bearer":"br-4f6","auth":"au-4g7",)"
        R"("refresh_tok":"rt-4h8","passe":3,"Kompass":"NNE","passato":"si",)"
        // The password's name in the app's languages in their own letters, and the names of
        // signatures, request forgery tokens, nonces, salts and licence keys.
        R"("parola":"pl-4i9","parol":"pr-4j1","пароль":"ru-4k2","密码":"zh-4l3",)"
        R"("パスワード":"ja-4m4","비밀번호":"ko-4n5","şifre":"tr-4o6","contraseña":"es-4p7",)"
        R"("mật_khẩu":"vi-4q8","signature":"sg-4r9","csrf":"cs-4s1","xsrf":"xs-4t2",)"
        R"("nonce":"nc-4u3","salt":"sa-4v4","license_key":"lk-4w5"} )"
        // A check's line of figures.
        "Flash:ON\tOld Bright:0\tNew Bright:191\tPass:2\t"
        R"(Cookie: sid=c00k1e)";
    const std::string redacted = os::redactSecrets(line);
    const std::vector<std::string> secrets = {
        "hunter2", "556677", "q7z9x1", "s-991",  "c00k1e", "kw-4a1", "md-4b2",
        "md-4c3",  "cs-4d4", "jw-4e5", "br-4f6", "au-4g7", "rt-4h8", "pl-4i9",
        "pr-4j1",  "ru-4k2", "zh-4l3", "ja-4m4", "ko-4n5", "tr-4o6", "es-4p7",
        "vi-4q8",  "sg-4r9", "cs-4s1", "xs-4t2", "nc-4u3", "sa-4v4", "lk-4w5"};
    for (const auto& secret : secrets) ASSERT_FALSE(contains(redacted, secret)) << secret;
    // What only names a secret's word stays whole: a test's pass figure in an exam log.
    const std::vector<std::string> kept = {R"("user":"ann")",   R"({"PASS_VALUE":200})",
                                           R"("passe":3)",      R"("Kompass":"NNE")",
                                           R"("passato":"si")", "New Bright:191\tPass:2\t"};
    for (const auto& part : kept) ASSERT_TRUE(contains(redacted, part)) << part;
    std::vector<std::pair<std::string, std::string>> outputs;  // path, what it wrote

    // The system log, and the line an opened URL leaves there.
    os::SystemLog::shared().startCapture();
    os::SystemLog::shared().write(line);
    ui::Application::shared().openURLFromOtherApplication(
        "fb0://authorize#access_token=EAAB99&expires_in=5183999", "com.example.other", os::Value());
    const auto system = os::SystemLog::shared().stopCapture();
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system[0], redacted);
    bool urlLogged = false;
    for (const auto& written : system) {
        outputs.emplace_back("system log", written);
        urlLogged = urlLogged || written ==
                                     "Url:fb0://authorize#access_token=<redacted>&"
                                     "expires_in=5183999";
    }
    EXPECT_TRUE(urlLogged);

    // The logging entry point: recent list, work log, log sender and console.
    CustomSetting::showInfoOnMonitor(line);
    runFor(0.5);
    const auto recent = settings.customMessages();
    ASSERT_FALSE(recent.empty());
    EXPECT_TRUE(recent.back().ends_with("\t" + redacted)) << recent.back();
    const auto workLog = os::file::read(settings.workLogPath());
    ASSERT_TRUE(workLog.has_value());
    EXPECT_TRUE(contains(*workLog, redacted));
    outputs.emplace_back("work log", *workLog);

    // Lines given to the log sender and the console directly.
    auto sender = MCLogSender::create();
    auto delegate = std::make_shared<KeepingDelegate>();
    sender->setDelegate(delegate);
    sender->addLog(line);
    sender->checkLogs();
    ASSERT_EQ(delegate->batches.size(), 1u);
    EXPECT_EQ(delegate->batches[0]["DATA"][0]["MESSAGE"], redacted);
    outputs.emplace_back("log upload", delegate->batches[0].dump());

    auto console = ConsoleViewController::sharedInstance();
    console->addInformation(line);
    runFor(0.5);
    const std::string shown = console->shownInformation().string();
    EXPECT_TRUE(contains(shown, redacted));
    outputs.emplace_back("console", shown);

    // Crash reports and the administrator's crash.log.
    const os::Value record = UncaughtExceptionHandler::crashRecord("stack\n" + line, line, line);
    EXPECT_EQ(record["TITLE"], redacted);
    EXPECT_EQ(record["CRASH_MSG"], redacted);
    outputs.emplace_back("crash report", record.dump());
    UncaughtExceptionHandler::appendToCrashLog(line + "\n");
    const auto crashLog = os::file::read(os::Sandbox::shared().documents() / "crash.log");
    ASSERT_TRUE(crashLog.has_value());
    EXPECT_EQ(*crashLog, redacted + "\n");

    for (const auto& [path, written] : outputs) {
        for (const auto& secret : secrets)
            EXPECT_FALSE(contains(written, secret)) << path << ": " << written;
        EXPECT_FALSE(contains(written, "EAAB99")) << path;
    }
}

}  // namespace
