/*
 * Presents the mail composer, the activity sheet and the social compose sheet over a root
 * controller, then checks both what the caller is told and what SystemSheets has recorded. A sheet
 * ends when the Tester taps one of its choices or, for mail and activities, by an outcome scripted
 * before it is presented. Each presentation is followed by settle(), so that its transition is
 * over before anything is looked up or tapped. The records add up within a test, so their counts
 * and indexes follow the order in which sheets were shown.
 */
#include "ui/SystemSheets.h"

#include "ControllerTest.h"

using namespace ui;

namespace {
// Root controller and mail delegate in one, so the same object presents the composer and hears how
// it ended. It collects every result rather than the last one, which lets a test notice a callback
// that came twice.
class Mailer : public Recorder, public MailComposeViewControllerDelegate {
  public:
    using Recorder::Recorder;
    std::vector<MailComposeResult> results;
    std::string error;
    void mailComposeController_didFinishWithResult_error(MailComposeViewController& c,
                                                         MailComposeResult r,
                                                         const std::string* e) override {
        results.push_back(r);
        // Null means no error was reported. The old text then stays, so a test that presents
        // several composers has to clear it in between.
        if (e) error = *e;
        // Closing the composer is the delegate's part. The checks that nothing is presented
        // afterwards depend on this call.
        c.dismissViewControllerAnimated(true);
    }
};

class SystemSheetsTest : public ControllerTest {
  public:
    void SetUp() override {
        ControllerTest::SetUp();
        window = makeWindow();
        mailer = std::make_shared<Mailer>("Mailer", log);
        window->setRootViewController(mailer);
    }
    // Builds a new composer for each presentation, all with the same contents. It needs the mailer
    // as delegate, so it can be called only after SetUp.
    std::shared_ptr<MailComposeViewController> composer() {
        auto c = std::make_shared<MailComposeViewController>();
        c->setMailComposeDelegate(
            std::static_pointer_cast<MailComposeViewControllerDelegate>(mailer));
        c->setSubject("Kestrelvale Test Info");
        c->setToRecipients({"support@example.test"});
        c->setMessageBody_isHTML("12:00 Started", false);
        c->addAttachmentData_mimeType_fileName("PNG...", "image/png", "certImage.png");
        c->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
        return c;
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Mailer> mailer;
};
}  // namespace

TEST_F(SystemSheetsTest, MailComposerRecordsWhatTheUserSent) {
    EXPECT_TRUE(MailComposeViewController::canSendMail());
    SystemSheets::shared().setCanSendMail(false);
    EXPECT_FALSE(MailComposeViewController::canSendMail());
    // Switched back on so that the rest of the test runs with mail available.
    SystemSheets::shared().setCanSendMail(true);

    mailer->presentViewController(composer(), true);
    settle();
    Tester t(window);
    EXPECT_TRUE(t.isShowing("To: support@example.test"));
    EXPECT_TRUE(t.isShowing("Attachment: certImage.png"));
    t.tap("Send");
    settle();
    EXPECT_EQ(mailer->results, std::vector<MailComposeResult>{MailComposeResult::Sent});
    EXPECT_EQ(mailer->presentedViewController(), nullptr);
    auto mails = SystemSheets::shared().mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "Kestrelvale Test Info");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"support@example.test"});
    EXPECT_FALSE(mails[0].isHTML);
    EXPECT_EQ(mails[0].attachments.at(0).mimeType, "image/png");
    EXPECT_EQ(mails[0].result, MailComposeResult::Sent);

    // Scripted outcomes end the composer by themselves.
    struct Case {
        MailComposeResult result;
        std::optional<std::string> error;
        std::string seen;
    };
    // An error text is passed on only with Failed. Saved is scripted with "ignored", yet the
    // delegate gets no error and the mailer's text stays empty.
    for (const Case& c : {Case{MailComposeResult::Cancelled, std::nullopt, ""},
                          Case{MailComposeResult::Saved, "ignored", ""},
                          Case{MailComposeResult::Failed, "Network down", "Network down"}}) {
        mailer->results.clear();
        mailer->error.clear();
        // Has to be set before the composer is presented, because nobody taps a button in these
        // cases.
        SystemSheets::shared().scriptMailResult(c.result, c.error);
        mailer->presentViewController(composer(), true);
        settle();
        EXPECT_EQ(mailer->results, std::vector<MailComposeResult>{c.result});
        EXPECT_EQ(mailer->error, c.seen);
        EXPECT_EQ(mailer->presentedViewController(), nullptr);
    }
    // One mail sent by tap and three scripted ones. Cancelled and failed composers are recorded as
    // well.
    EXPECT_EQ(SystemSheets::shared().mails().size(), 4u);
}

TEST_F(SystemSheetsTest, ActivitySheetOffersItsActivitiesAndReportsTheChoice) {
    auto sheet = std::make_shared<ActivityViewController>(std::vector<ActivityItem>{
        ActivityItem::withURL("https://example.test/page"), ActivityItem::withText("Look")});
    sheet->setExcludedActivityTypes({kActivityTypePrint});
    // Starts as a word no outcome gives, since an empty type is what a cancelled sheet reports.
    std::string chosen = "none";
    bool completed = false;
    // Holds references to the test's locals, so the sheet has to finish before the test returns.
    sheet->setCompletionWithItemsHandler([&](const std::string& type, bool done,
                                             const std::vector<ActivityItem>&, const std::string*) {
        chosen = type;
        completed = done;
    });
    auto types = sheet->availableActivityTypes();
    EXPECT_EQ(std::find(types.begin(), types.end(), kActivityTypePrint), types.end());
    mailer->presentViewController(sheet, true);
    settle();
    Tester t(window);
    t.tap("CopyToPasteboard");
    settle();
    EXPECT_EQ(chosen, kActivityTypeCopyToPasteboard);
    EXPECT_TRUE(completed);
    EXPECT_EQ(mailer->presentedViewController(), nullptr);

    // No type and not completed: the sheet closes as if the person had chosen nothing.
    SystemSheets::shared().scriptActivityResult(std::string(), false);
    auto cancelled = std::make_shared<ActivityViewController>(
        std::vector<ActivityItem>{ActivityItem::withImage(Image::withColor(Color::red()))});
    cancelled->setCompletionWithItemsHandler([&](const std::string& type, bool done,
                                                 const std::vector<ActivityItem>&,
                                                 const std::string*) {
        chosen = type;
        completed = done;
    });
    mailer->presentViewController(cancelled, true);
    settle();
    // Both variables still held the first sheet's answer, so these values also show that the
    // second handler ran.
    EXPECT_EQ(chosen, "");
    EXPECT_FALSE(completed);
    auto shares = SystemSheets::shared().shares();
    // The cancelled sheet counts too, and the first one shown comes first.
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].items.at(0).url, "https://example.test/page");
}

TEST_F(SystemSheetsTest, SocialComposeSheetNeedsItsServiceAndRecordsThePost) {
    EXPECT_FALSE(ComposeViewController::isAvailableForServiceType(kServiceTypeFacebook));
    SystemSheets::shared().setSocialServiceAvailable(kServiceTypeFacebook, true);
    EXPECT_TRUE(ComposeViewController::isAvailableForServiceType(kServiceTypeFacebook));
    // Availability is kept per service: turning one on leaves the others as they were.
    EXPECT_FALSE(ComposeViewController::isAvailableForServiceType(kServiceTypeTencentWeibo));

    auto sheet = ComposeViewController::composeViewControllerForServiceType(kServiceTypeFacebook);
    // The setters return whether the change was taken. They accept content until the sheet is
    // presented and refuse it afterwards, as the "too late" call shows.
    EXPECT_TRUE(sheet->setInitialText("My phone passed every test"));
    EXPECT_TRUE(sheet->addImage(Image::withColor(Color::blue(), {10, 10})));
    EXPECT_TRUE(sheet->addURL("https://example.test/app"));
    std::vector<ComposeResult> results;
    sheet->setCompletionHandler([&](ComposeResult r) { results.push_back(r); });
    mailer->presentViewController(sheet, true);
    settle();
    EXPECT_FALSE(sheet->setInitialText("too late"));
    Tester t(window);
    // The first text is still there, so the refused call changed nothing.
    EXPECT_TRUE(t.isShowing("My phone passed every test"));
    t.tap("Post");
    settle();
    EXPECT_EQ(results, std::vector<ComposeResult>{ComposeResult::Done});
    auto posts = SystemSheets::shared().posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].serviceType, kServiceTypeFacebook);
    EXPECT_EQ(posts[0].images.size(), 1u);
    EXPECT_EQ(posts[0].urls, std::vector<std::string>{"https://example.test/app"});
}
