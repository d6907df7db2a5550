// The certificate's rating answers and its six-way share chooser, called as the alerts and the
// chooser would call them: what each answer stores, opens or sends, each social sheet with its
// text, picture and event, the mail with the certificate attached, and the copy in the photos.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "CertificateTest.h"
#include "core/Deployment.h"
#include "flows/RatingPrompt.h"
#include "hw/UrlOpener.h"
#include "os/Sandbox.h"
#include "photos/PhotoLibrary.h"
#include "services/Analytics.h"
#include "ui/AlertController.h"
#include "ui/LegacyAlerts.h"
#include "ui/SystemSheets.h"

namespace {

// Calls the screen's alert and chooser handlers directly with a button index, so each answer is
// tested without first bringing up the question. The effects are read from the database, the
// opened addresses, the recorded sheets, the analytics events and the photo library.
class CertificateSharingTest : public kvtest::CertificateTest {
  protected:
    // The base class has to be set up before a run can be finished. A failed ASSERT here keeps the
    // test body from running, so the tests may use the screen without checking it.
    void SetUp() override {
        CertificateTest::SetUp();
        finishRun();
        screen = openCertificate();
        ASSERT_TRUE(screen);
    }
    // A missing row gives -100, so it cannot pass for the 0 of a question still unanswered. The
    // value is copied out before the row is finalized.
    static int64_t ratingState() {
        auto row = db().rawQuery("SELECT value FROM app_config WHERE key='APP_ISRATED'");
        const int64_t value = row.next() ? row.columnInt(0) : -100;
        row.finalize();
        return value;
    }
    // An alert of the prompt with `tag`, answered by the screen with `button`.
    void answer(int tag, long button) {
        auto alert = ui::AlertView::make("", "", screen, std::nullopt, {"0", "1", "2"});
        alert->setTag(tag);
        screen->alertView_clickedButtonAtIndex(*alert, button);
        tester->settle(5);
    }
    // Returns the labels in recorded order, so back() is the latest one.
    std::vector<std::string> events(const std::string& name) const {
        std::vector<std::string> labels;
        for (const auto& e : services::Analytics::shared().eventsNamed(name))
            labels.push_back(os::stringValue(e.parameters["Label"]));
        return labels;
    }

    std::shared_ptr<CertificateReportViewController> screen;
};

TEST_F(CertificateSharingTest, EachRatingAnswerStoresOpensOrAsksAgain) {
    const std::string question = CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_CONTENT");
    struct Case {
        int tag;
        long button;
        int64_t stored;
        bool asksToRate, opensStore, mails;
    };
    // The stored value is the one right after the answer, before any second question is answered.
    // Liking the app stores nothing yet and leads to the rating question; skipping that one leaves
    // 0 as well, while denying it is stored.
    const Case cases[] = {
        {RatingPrompt::kLikeQuestionTag, 1, 0, true, false, false},
        {RatingPrompt::kLikeQuestionTag, 0, RatingPrompt::kDisliked, false, false, true},
        {RatingPrompt::kRateQuestionTag, 2, RatingPrompt::kRated, false, true, false},
        {RatingPrompt::kRateQuestionTag, 1, 0, false, false, false},
        {RatingPrompt::kRateQuestionTag, 0, RatingPrompt::kDeclined, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.button));
        // Each row starts from 0, or the state stored by the row before would hide an answer that
        // stores nothing.
        db().exeSQL("UPDATE app_config SET value=0 WHERE key='APP_ISRATED'");
        device().urls().clearOpened();
        // The list of mails grows through the whole test, so each row is measured against its own
        // starting count.
        const size_t mailsBefore = ui::SystemSheets::shared().mails().size();
        // Scripted for each row, though only the dislike answer sends one, so that the mail sheet
        // goes away by itself.
        ui::SystemSheets::shared().scriptMailResult(ui::MailComposeResult::Cancelled);
        answer(c.tag, c.button);
        // Has to be checked before the second question is answered below, since that changes the
        // state to kRated.
        EXPECT_EQ(ratingState(), c.stored);
        EXPECT_EQ(tester->isShowing(question), c.asksToRate);
        if (c.asksToRate) {
            // The second question: deny, skip, allow, answered by the same screen.
            EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_DENY")));
            EXPECT_TRUE(tester->isShowing(CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_SKIP")));
            ASSERT_TRUE(tester->tap(CustomUtil::langStr("LOCALIZE_APP_GIVERATE_ALERT_ALLOW")));
            tester->settle(5);
            EXPECT_EQ(ratingState(), RatingPrompt::kRated) << "its answer reached the screen";
        }
        const auto opened = device().urls().openedURLs();
        // The row that asks to rate has also tapped the allow button above, so it ends in the
        // store like the direct rating answer.
        const bool storeOpened = c.opensStore || c.asksToRate;
        ASSERT_EQ(opened.size(), storeOpened ? 1u : 0u);
        if (storeOpened) {
            EXPECT_EQ(opened[0].url, Deployment::string("appStorePageURL"));
        }
        const auto mails = ui::SystemSheets::shared().mails();
        ASSERT_EQ(mails.size(), mailsBefore + (c.mails ? 1 : 0));
        if (c.mails) {
            const ui::ComposedMail& mail = mails.back();
            EXPECT_EQ(mail.to, std::vector<std::string>{Deployment::string("supportMailAddress")});
            EXPECT_EQ(mail.subject, CustomUtil::langStr("LOCALIZE_APP_DISLIKE_EMAIL_TITLE"));
            EXPECT_EQ(mail.body, CustomUtil::langStr("LOCALIZE_APP_DISLIKE_EMAIL_CONTENT"));
            EXPECT_FALSE(mail.isHTML);
        }
        EXPECT_EQ(screen->presentedViewController(), nullptr) << "the mail went away";
    }
}

TEST_F(CertificateSharingTest, NoFeedbackMailWithoutAMailAccount) {
    // The dislike must be stored even when no mail can be written; the two effects do not depend
    // on each other.
    ui::SystemSheets::shared().setCanSendMail(false);
    answer(RatingPrompt::kLikeQuestionTag, 0);
    EXPECT_EQ(ratingState(), RatingPrompt::kDisliked);
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(CertificateSharingTest, EachSocialChoicePostsTheCertificate) {
    struct Case {
        long choice;
        const char* service;
        const char* label;
    };
    const Case cases[] = {{0, ui::kServiceTypeSinaWeibo, "Sina"},
                          {1, ui::kServiceTypeTencentWeibo, "Tencent"},
                          {2, ui::kServiceTypeFacebook, "Facebook"},
                          {3, ui::kServiceTypeTwitter, "Twitter"}};
    // Serves only as the argument the handler expects. It has no buttons of its own, and the index
    // passed beside it makes the choice.
    auto chooser = ui::ActionSheet::make("", screen, std::nullopt, std::nullopt, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Cancelled comes before Done, so that an event wrongly sent for a cancelled sheet would
        // add to the total checked at the end.
        for (auto result : {ui::ComposeResult::Cancelled, ui::ComposeResult::Done}) {
            ui::SystemSheets::shared().scriptSocialResult(result);
            const size_t before = ui::SystemSheets::shared().posts().size();
            screen->actionSheet_clickedButtonAtIndex(*chooser, c.choice);
            tester->settle(5);
            const auto posts = ui::SystemSheets::shared().posts();
            // The sheet is recorded with its content whether or not the user posts it.
            ASSERT_EQ(posts.size(), before + 1);
            EXPECT_EQ(posts.back().serviceType, c.service);
            EXPECT_EQ(posts.back().text, CustomUtil::langStr("LOCALIZE_CERTIFICATE_SHARE_TEXT"));
            ASSERT_EQ(posts.back().images.size(), 1u) << "the certificate itself";
            // Compares the widths only, which is enough to tell that the full-size certificate was
            // handed over and not a reduced one.
            EXPECT_EQ(posts.back().images[0].pixelWidth(),
                      gfx::Image::fromFile(CertificateReportViewController::certificateImagePath())
                          .pixelWidth());
            EXPECT_FALSE(screen->presentedViewController());
        }
        const auto labels = events("Certificate");
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.back(), c.label) << "only a post counts";
    }
    // Eight sheets were opened, two for each service, but only the four that ended in Done were
    // counted.
    EXPECT_EQ(events("Certificate").size(), 4u);
}

TEST_F(CertificateSharingTest, TheMailChoiceAttachesTheCertificate) {
    auto chooser = ui::ActionSheet::make("", screen, std::nullopt, std::nullopt, {});
    for (auto result : {ui::MailComposeResult::Cancelled, ui::MailComposeResult::Sent}) {
        ui::SystemSheets::shared().scriptMailResult(result);
        screen->actionSheet_clickedButtonAtIndex(*chooser, 4);
        tester->settle(5);
        EXPECT_FALSE(screen->presentedViewController()) << "dismissed after any result";
    }
    const auto mails = ui::SystemSheets::shared().mails();
    // The cancelled mail is recorded too, so the two mails here stand against the single event
    // below.
    ASSERT_EQ(mails.size(), 2u);
    const ui::ComposedMail& mail = mails.back();
    EXPECT_EQ(mail.subject, CustomUtil::langStr("LOCALIZE_SHARE_FRIEND_MAIL_SUBJECT"));
    EXPECT_EQ(mail.to, std::vector<std::string>{""});
    EXPECT_EQ(mail.body, CustomUtil::langStr("LOCALIZE_CERTIFICATE_SHARE_TEXT"));
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].mimeType, "image/png");
    EXPECT_EQ(mail.attachments[0].fileName, "report");
    // The attachment must hold the very bytes of the file, not a picture that was read and encoded
    // again.
    EXPECT_EQ(mail.attachments[0].data,
              os::file::read(CertificateReportViewController::certificateImagePath()).value());
    EXPECT_EQ(events("Certificate"), std::vector<std::string>{"Mail"}) << "only a sent mail";

    // A picture far larger than the app writes (a sparse file of 300 MB in its place) is neither
    // read nor attached.
    ASSERT_EQ(::truncate(CertificateReportViewController::certificateImagePath().c_str(),
                         300L * 1024 * 1024),
              0);
    // The truncate call made the file longer, so it still begins with the real PNG and only its
    // size of 314572800 bytes can be the reason to refuse it.
    ui::SystemSheets::shared().scriptMailResult(ui::MailComposeResult::Cancelled);
    screen->actionSheet_clickedButtonAtIndex(*chooser, 4);
    tester->settle(5);
    // The mail is still offered, as the third one, but without an attachment.
    ASSERT_EQ(ui::SystemSheets::shared().mails().size(), 3u);
    EXPECT_TRUE(ui::SystemSheets::shared().mails().back().attachments.empty());

    ui::SystemSheets::shared().setCanSendMail(false);
    screen->actionSheet_clickedButtonAtIndex(*chooser, 4);
    tester->settle(5);
    // Without a mail account no sheet is made, so the count stays at 3.
    EXPECT_EQ(ui::SystemSheets::shared().mails().size(), 3u);
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(CertificateSharingTest, TheAlbumChoiceSavesACopyOrSaysWhyNot) {
    auto chooser = ui::ActionSheet::make("", screen, std::nullopt, std::nullopt, {});
    auto& library = photos::PhotoLibrary::current();
    struct Case {
        photos::AuthorizationStatus answer;
        const char* message;
        const char* button;
        size_t saved;
    };
    // The counts are running totals, which makes the order matter: the denied row expects 1
    // because the copy from the first row is still there and no second one was added.
    const Case cases[] = {
        {photos::AuthorizationStatus::Authorized, "LOCALIZE_CERTIFICATE_SHARE_SAVED",
         "LOCALIZE_COMMON_UNDERSTAND", 1},
        {photos::AuthorizationStatus::Denied, "LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_CONTENT",
         "LOCALIZE_COMMON_OK", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Set before the choice is made, because the handler acts on the permission at that point.
        library.setAuthorizationStatus(c.answer);
        screen->actionSheet_clickedButtonAtIndex(*chooser, 5);
        // The message may come only after the library has answered, so the run loop is turned
        // until it shows, for at most 5 seconds.
        ASSERT_TRUE(os::RunLoop::main().runUntil(
            [&] { return tester->isShowing(CustomUtil::langStr(c.message)); }, 5));
        EXPECT_EQ(library.savedImages().size(), c.saved);
        ASSERT_TRUE(tester->tapAlertAction(CustomUtil::langStr(c.button)));
        tester->settle(5);
    }
    EXPECT_EQ(
        library.savedImages().at(0).pixelWidth(),
        gfx::Image::fromFile(CertificateReportViewController::certificateImagePath()).pixelWidth());
    // Without the file there is nothing to save and nothing to say.
    library.setAuthorizationStatus(photos::AuthorizationStatus::Authorized);
    ASSERT_TRUE(os::file::remove(CertificateReportViewController::certificateImagePath()));
    screen->actionSheet_clickedButtonAtIndex(*chooser, 5);
    tester->settle(5);
    // Still the one copy from the first row.
    EXPECT_EQ(library.savedImages().size(), 1u);
    EXPECT_FALSE(screen->presentedViewController());
}

}  // namespace
