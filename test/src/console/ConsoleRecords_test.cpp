// The console's records and scores: the server call browser, the test scores in the database with
// "Reset App", the crash log, the test history, the manual and mailed information, and the crash
// test.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ConsoleTest.h"
#include "console/ConsoleDeployment.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "os/Sandbox.h"
#include "server/CustomAPI.h"
#include "ui/Storyboard.h"
#include "ui/SystemSheets.h"

namespace {

using kvtest::ConsoleCommandTest;

// Has a type of its own, so that the cast after "Reset App" can tell that the root screen was made
// anew from the storyboard registration.
class EmptyHome : public ui::ViewController {};

using ConsoleRecordsTest = ConsoleCommandTest;

TEST_F(ConsoleRecordsTest, TheCallBrowserWalksDownAReplyOneLevelPerMenu) {
    settings().modifyApiResults([](os::Value& list) {
        // Login carries parameters and a nested response. Push below has neither, which makes it
        // the call without a reply.
        list.push_back({{kCustomAPISettingLogString, "Login"},
                        {kCustomAPISettingIndex, 3},
                        {kCustomAPISettingURL, "https://api.example/api/app/login"},
                        {kCustomAPISettingParameters, {{"OS", "iOS"}}},
                        {kCustomAPISettingResponse,
                         {{"RESULT", 0}, {"LIST", os::Value::array({{{"a", 1}}, "b"})}}}});
        list.push_back({{kCustomAPISettingLogString, "Push"}, {kCustomAPISettingIndex, 4}});
    });
    run("More Server", "API Results");
    EXPECT_EQ(tester.alertMessage(), "Result of APIs");
    // Each button joins the call's name with its index in brackets, and choose() needs exactly
    // this text.
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Login (3)", "Push (4)", "Cancel"}));
    choose("Push (4)");
    EXPECT_NE(shown().find("This API hasn't been replied."), std::string::npos);

    run("More Server", "API Results");
    choose("Login (3)");
    EXPECT_EQ(tester.alertMessage(), "API: Login (3)\nURL: https://api.example/api/app/login");
    // LIST comes before RESULT although the reply was built the other way round.
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Show Parameters", "Show Object", "LIST",
                                                        "RESULT", "Cancel"}));
    choose("Show Parameters");
    EXPECT_NE(shown().find("\"OS\": \"iOS\""), std::string::npos);

    // Showing the parameters ended the walk, so the next one starts again from the menu.
    run("More Server", "API Results");
    choose("Login (3)");
    choose("LIST");
    // Two buttons precede the elements, so element 0 is at position 2. rfind with position 0 tests
    // for a prefix: an object is labelled with its own text, which opens with a brace.
    EXPECT_EQ(sheetButtons()[2].rfind("<0> {", 0), 0u);
    EXPECT_EQ(sheetButtons()[3], "<1> b");
    choose("<1> b");
    EXPECT_EQ(shown().find("b\n"), 12u) << "a plain value is added as a line";
}

TEST_F(ConsoleRecordsTest, ScoresChangeOnlyForEnabledSupportedTestsAndResetAppKeepsThem) {
    // The database connection is the process's own: this runs in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process, where a failed EXPECT would not reach the parent's results. Each
    // step therefore returns its own number, which becomes the exit status and names the step that
    // failed; 0 means all passed.
    auto check = [this]() -> int {
        auto& db = DBHelper::getInstance();
        if (!db.isOpen()) return 1;
        // Tests 5 and 12 are enabled and supported. 14 is disabled and 11 unsupported, and their
        // scores of 50 and 70 must survive every command. 12 is inserted before 5 but ordered
        // after it, so the listing has to follow item_order.
        const struct {
            int64_t id, group, order, score, enabled, supported;
        } rows[] = {
            {12, 0, 2, -1, 1, 1}, {5, 0, 1, -1, 1, 1}, {14, 1, 0, 50, 0, 1}, {11, 1, 1, 70, 1, 0}};
        for (const auto& r : rows) {
            // REPLACE lets the rows go in even if the catalogue already holds these ids.
            if (!db.exeSQL("INSERT OR REPLACE INTO checkup (id, group_id, item_order, name, score, "
                           "isEnabled, isSupported) VALUES (?, ?, ?, 'x', ?, ?, ?)",
                           {r.id, r.group, r.order, r.score, r.enabled, r.supported}))
                return 2;
        }
        // A missing row gives -999, which matches none of the expected scores and so fails the
        // comparison.
        auto score = [&](int64_t id) {
            DBStatement s = db.rawQuery("SELECT score FROM checkup WHERE id=?", {id});
            return s.next() ? s.columnInt(0) : -999;
        };
        auto scores = [&] {
            return std::vector<int64_t>{score(5), score(12), score(14), score(11)};
        };
        run("More Exam", "Pass All Tests");
        if (scores() != std::vector<int64_t>{100, 100, 50, 70}) return 3;
        // Changing scores must also mark the check list for a refresh, or its screen would go on
        // showing the old ones.
        if (!settings().needToRefreshCheckList()) return 4;

        run("More Exam", "Show Scores And Info");
        // The listing has tests 5 and 12 alone, with ids padded to two digits.
        const std::string expected =
            os::format("\nTest Items :\nID:05, Score:100, Name:%@\nID:12, Score:100, Name:%@\n",
                       TestUtil::getTestName(5), TestUtil::getTestName(12));
        if (shown().rfind(expected, 0) != 0) return 5;  // on top, without a time stamp

        run("More Exam", "Fail All Tests");
        if (scores() != std::vector<int64_t>{0, 0, 50, 70}) return 6;
        run("More Exam", "Initialize All Tests");
        if (scores() != std::vector<int64_t>{-1, -1, 50, 70}) return 7;

        // "Reset App" makes the screens again; the database and the settings stay as they were.
        run("More Exam", "Pass All Tests");
        // Together with the scores of 100 this gives the reset something to lose: both are
        // compared again afterwards.
        settings().setTarnexHomeURLPath("app/shop/index");
        // The registration has to come before the reset, which builds the new root screen from it.
        ui::Storyboard::registerClass<EmptyHome>("Main", "Home");
        auto before = window->rootViewController();
        run("", "Reset App");
        if (!std::dynamic_pointer_cast<EmptyHome>(window->rootViewController())) return 8;
        // The old root is still held by the test, so a new screen cannot share its address.
        if (window->rootViewController() == before) return 9;
        if (scores() != std::vector<int64_t>{100, 100, 50, 70}) return 10;
        if (settings().tarnexHomeURLPath() != "app/shop/index" || !settings().isAdministrator())
            return 11;
        // Gives the panel time to be raised above the views of the new root screen.
        runFor(1.5);
        if (window->subviews().back() != console()->view()) return 12;

        // Changing how test items are assigned rebuilds the catalogue rows.
        run("More Switch", "Change Test Item As Testing");
        if (!settings().isExamItemAssignedDirectly()) return 13;
        DBStatement count = db.rawQuery("SELECT COUNT(*) FROM checkup WHERE isEnabled=1");
        // next() is tested first, so the column is read only when there is a row.
        if (!count.next() ||
            count.columnInt(0) != static_cast<int64_t>(CustomSetting::allAvailableTests().size()))
            return 14;
        return 0;
    };
    // The parent sees nothing but the exit status, so the whole result of check() travels through
    // std::exit.
    EXPECT_EXIT(std::exit(check()), testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleRecordsTest, TheCrashLogIsShownAndCleaned) {
    const auto path = os::Sandbox::shared().documents() / "crash.log";
    run("More", "Show Crash Log");
    EXPECT_EQ(shown().find("Showing crash log"), std::string::npos) << "nothing without a log";
    run("More", "Clean Crash Log");
    EXPECT_NE(shown().find("Crash log isn't found."), std::string::npos);

    // The ASSERT stops the test here if the log can't be written, since the steps after it would
    // then fail for an unrelated reason.
    ASSERT_TRUE(os::file::writeAtomically(path, "stack of the last crash"));
    run("More", "Show Crash Log");
    EXPECT_NE(shown().find("Showing crash log\nstack of the last crash"), std::string::npos);
    run("More", "Clean Crash Log");
    EXPECT_NE(shown().find("Crash log is cleaned."), std::string::npos);
    EXPECT_EQ(os::file::read(path), "");

    // A log grown far past what is shown (a sparse 300 MB) shows its newest whole lines.
    ASSERT_TRUE(os::file::writeAtomically(path, "oldest stack\n"));
    // truncate() lengthens the file with zero bytes that need hardly any disk space.
    ASSERT_EQ(::truncate(path.c_str(), 300L * 1024 * 1024), 0);
    ASSERT_TRUE(os::file::append(path, "older stack\nnewest stack\n"));
    run("More", "Show Crash Log");
    const std::string text = shown();
    EXPECT_NE(text.find("Showing crash log\nnewest stack"), std::string::npos);
    EXPECT_EQ(text.find("older stack"), std::string::npos);
    // The bound shows that just the tail of the file reaches the console, not all 300 MB.
    EXPECT_LT(text.size(), 2u * 1024 * 1024);
}

TEST_F(ConsoleRecordsTest, TheTestHistoryListsTestsWithRecordsInNumericOrder) {
    // As text, "12" would sort before "5"; the sheet must compare the keys as numbers. Test 7 has
    // an empty list and gets no button.
    settings().setTestHistory({{"12", {{{"score", 100}}, {{"score", 0}}}},
                               {"5", {{{"score", 100}}}},
                               {"7", os::Value::array()}});
    run("More Exam", "Show Test History");
    EXPECT_EQ(tester.alertTitle(), "Test History");
    EXPECT_EQ(tester.alertMessage(), "Select a test to show the history.");
    // The number after x counts the records: one for test 5, two for test 12.
    EXPECT_EQ(sheetButtons(),
              (std::vector<std::string>{"(5) x1 " + TestUtil::getTestName(5),
                                        "(12) x2 " + TestUtil::getTestName(12), "Cancel"}));
    choose("(12) x2 " + TestUtil::getTestName(12));
    EXPECT_NE(shown().find("History of Test (12):\n["), std::string::npos);
}

TEST_F(ConsoleRecordsTest, InformationIsAddedByHandClearedAndMailed) {
    run("More", "Add Information");
    EXPECT_EQ(tester.alertTitle(), "Input the information:");
    answer("checked the speaker by ear");
    EXPECT_NE(shown().find("Admin: checked the speaker by ear"), std::string::npos);

    auto& sheets = ui::SystemSheets::shared();
    sheets.setCanSendMail(false);
    run("More", "Send Information");
    // Position 12 is right after the stamp, so the refusal is the newest line. Its colour is read
    // at the same place and is red.
    EXPECT_EQ(shown().find("Failed to send information. No mailbox has been set."), 12u);
    EXPECT_EQ(console()->shownInformation().attributesAt(12).foregroundColor, gfx::Color(1, 0, 0));

    sheets.setCanSendMail(true);
    // The result is scripted before the command runs, because the mail sheet finishes with it.
    sheets.scriptMailResult(ui::MailComposeResult::Sent);
    // Taken before sending, so the mail is compared with the text as it stood when the command was
    // given.
    const std::string body = console()->monitorTextView()->text();
    run("More", "Send Information");
    runFor(2);
    const auto mails = sheets.mails();
    // Guards the access to mails[0], and shows that the attempt without a mailbox left no mail
    // behind.
    ASSERT_EQ(mails.size(), 1u);
    const auto& mail = mails[0];
    EXPECT_EQ(mail.subject, "Kestrelvale Test Info");
    EXPECT_EQ(mail.body, body);
    EXPECT_FALSE(mail.isHTML);
    EXPECT_EQ(mail.to, std::vector<std::string>{ConsoleDeployment::mailRecipient()});
    EXPECT_TRUE(console()->isShowing()) << "the panel opens when the mail is done";

    run("More", "Clear Information");
    // Clearing must empty both the stored information and the text view.
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(console()->monitorTextView()->text(), "");
}

TEST_F(ConsoleRecordsTest, FullScreenFromTheMenu) {
    run("More", "Full Screen");
    runFor(0.5);
    // Full height is 1500 on this fixture's screen, against 844 in the panel tests.
    EXPECT_EQ(console()->view()->frame().height(), 1500);
    EXPECT_TRUE(console()->isShowing());
}

TEST_F(ConsoleRecordsTest, CrashTestRaisesAnExceptionThatNothingOnTheWayCatches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // It leaves the run loop; the process's terminate handler (the crash handler) takes it.
    EXPECT_DEATH(
        {
            try {
                // If something on the way caught the exception, run() would return, the child
                // would live on and EXPECT_DEATH would fail.
                run("More", "Crash Test");
            } catch (const std::exception& e) {
                // The message goes to stderr because that is where EXPECT_DEATH looks for its
                // pattern; abort() then supplies the death.
                std::fprintf(stderr, "escaped: %s\n", e.what());
                std::abort();
            }
        },
        "escaped: Crash test from the administrator console");
}

}  // namespace
