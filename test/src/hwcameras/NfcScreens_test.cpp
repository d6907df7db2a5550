// The NFC screens: a scripted tag is read and reported as data, the professional screen counts its
// bytes and lists its texts, and each test ends with one outcome whatever the session reports
// after it.
#include "HwCamerasTest.h"
#include "PictureChecks.h"
#include "core/CheckTypes.h"
#include "core/CustomUtil.h"
#include "flows/CheckFlowHooks.h"
#include "hwtests/radios/NFCTestViewController.h"
#include "hwtests/radios/NfcReport.h"
#include "os/UserDefaults.h"
#include "radios/Nfc.h"
#include "ui/Label.h"

namespace {

using hwcamtest::HwCamerasTest;

std::string tagBytes(const std::vector<radios::NdefRecord>& records) {
    return radios::encodeNdefMessage({records});
}

TEST(NfcReport, RecordsAreDescribedAsData) {
    radios::NdefRecord text = radios::NdefRecord::wellKnownText("hi %@ %d");
    text.identifier = "\x01";
    EXPECT_EQ(nfcscreens::basicRecordLine(text),
              "ID: <01> (\x01), Type: <54> (T), Format: 1, Payload: <02656e6869202540202564> "
              "(\x02"
              "enhi %@ %d)\n");
    // Bytes that are no text show the formatter's placeholder.
    EXPECT_EQ(nfcscreens::basicRecordLine({radios::TypeNameFormat::Unknown, "", "", "\xff"}),
              "ID: <> (), Type: <> (), Format: 5, Payload: <ff> ((null))\n");
    radios::NdefRecord plain{radios::TypeNameFormat::Media, "text/plain", "", "caf\xc3\xa9"};
    EXPECT_EQ(nfcscreens::proRecordText(plain),
              "ID: <> ()Type: <746578742f706c61696e> (text/plain)Format: 2Payload: <636166c3a9> "
              "(café)");
    struct Case {
        std::string bytes;
        bool text;
    };
    for (const Case& c : {Case{"abc", true}, Case{"\xff", false}, Case{"\xc3", false},
                          Case{"\xc0\x80", false}, Case{"\xed\xa0\x80", false},
                          Case{"\xf0\x9f\x98\x80", true}, Case{std::string("a\0b", 3), true}}) {
        SCOPED_TRACE(nfcscreens::hexBytes(c.bytes));
        EXPECT_EQ(nfcscreens::utf8Text(c.bytes).has_value(), c.text);
    }
}

// The basic screen passes on the scripted tag once the person holds it and logs what it read.
TEST_F(HwCamerasTest, TheBasicScreenReadsTheTag) {
    auto screen =
        presentSingle("iphone-15-pro", std::make_shared<NFCTestViewController>(), CheckTypeNFC);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    ASSERT_TRUE(tester.isAlertShowing());
    tester.tapAlertAction("Yes");
    tester.wait(1.0);
    writeShot(tester, "nfc-basic-phone.png");
    EXPECT_FALSE(tester.isNfcSheetShowing()) << "reading begins 1.5 s after the confirmation";
    tester.wait(1.0);
    ASSERT_TRUE(tester.isNfcSheetShowing());
    EXPECT_EQ(tester.nfcSheetMessage(), "Hold your phone near an NFC tag.");
    // 10 at the confirmation, 9 a second later, and one extra tick as the sheet opens.
    EXPECT_EQ(screen->remainTime(), 8);
    ASSERT_TRUE(tester.holdNfcTag(tagBytes({radios::NdefRecord::wellKnownText("Kestrel")})));
    tester.wait(2.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

struct EndCase {
    const char* what;
    const char* profile;
    std::function<void(ui::Tester&)> act;
    double failsWithin;  // seconds after the act
};

class NfcFailureTest : public HwCamerasTest, public testing::WithParamInterface<EndCase> {};

// Cancelling the sheet fails the test at once, long before the countdown would; a deaf reader
// fails when the countdown ends. Either way the test fails once.
TEST_P(NfcFailureTest, TheTestFailsOnce) {
    const EndCase& c = GetParam();
    auto screen = presentSingle(c.profile, std::make_shared<NFCTestViewController>(), CheckTypeNFC);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    tester.tapAlertAction("Yes");
    tester.wait(2.0);
    c.act(tester);
    if (c.failsWithin > 1) {
        tester.wait(c.failsWithin - 1);
        EXPECT_FALSE(screen->isFailed()) << "not before its time";
        tester.wait(2.0);
    } else {
        tester.wait(c.failsWithin);
    }
    EXPECT_TRUE(screen->isFailed());
    EXPECT_FALSE(screen->isValid());
    tester.wait(12.0);
    tester.tap(*screen->failedCloseBtn());
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScoreFailed});
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NfcFailureTest,
    testing::Values(
        EndCase{"Cancel", "iphone-15-pro", [](ui::Tester& t) { t.cancelNfcSheet(); }, 0.5},
        // 10 s from the confirmation, one taken as the sheet opened: 8 s after this act.
        EndCase{"DeafReader", "iphone-15-pro-water-damaged", [](ui::Tester& t) { t.holdNfcTag(); },
                8.0}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.what); });

// The professional screen counts the message's bytes and lists each record's text (an empty line
// for one that is not text), then Complete passes.
TEST_F(HwCamerasTest, TheProfessionalScreenShowsWhatItRead) {
    auto screen = presentSingle("iphone-15-pro", std::make_shared<NFCProTestViewController>(),
                                CheckTypeNFCPro);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    tester.tapAlertAction("Yes");
    tester.wait(2.0);
    radios::NdefRecord binary{radios::TypeNameFormat::Media, "a/b", "", "\xff\xfe"};
    const std::vector<radios::NdefRecord> records = {
        radios::NdefRecord::wellKnownURI("https://kv.example"), binary};
    ASSERT_TRUE(tester.holdNfcTag(tagBytes(records)));
    tester.wait(1.0);
    EXPECT_EQ(screen->nfcContentBytes(),
              static_cast<int64_t>(radios::NdefMessage{records}.length()));
    ASSERT_EQ(screen->nfcMessages().size(), 2u);
    EXPECT_EQ(screen->nfcMessages()[1], "");
    // The size stands left-aligned after its title, whole and in view.
    const std::string size = std::to_string(radios::NdefMessage{records}.length()) + " Btyes";
    const auto sizeLabel = std::dynamic_pointer_cast<ui::Label>(tester.findByText(size));
    ASSERT_TRUE(sizeLabel);
    EXPECT_EQ(sizeLabel->textAlignment(), gfx::TextAlignment::Left);
    EXPECT_EQ(kvtest::unseenReason(tester, *sizeLabel), "");
    const auto title = tester.findByText(CustomUtil::langStr("LOCALIZE_TEST_NFC_PRO_SIZE"));
    ASSERT_TRUE(title);
    const double gap = sizeLabel->convertRect(sizeLabel->bounds(), window.get()).minX() -
                       title->convertRect(title->bounds(), window.get()).maxX();
    EXPECT_GE(gap, 6) << "the size stands clear of its title";
    EXPECT_LT(gap, 40) << "and right after it";
    writeShot(tester, "nfc-pro-result.png");
    auto user = person(tester);
    follow(user, tester, 2);
    tester.wait(1.0);
    EXPECT_EQ(flow->scores, std::vector<CheckScore>{CheckScorePassed});
}

// In a one-tap run the professional screen opens over the whole window, not in the run's panel,
// and passes there on the tag the person holds.
TEST_F(HwCamerasTest, TheProfessionalScreenOpensOverTheWindowInAOneTapRun) {
    // A member already signed in.
    struct Member : ProfessionalMemberGate {
        bool checkMemberForProfessionalTestInViewController_alertViewCompletion(
            const std::shared_ptr<ui::ViewController>&, std::function<void(bool)>) override {
            return true;
        }
    };
    CheckFlowHooks::shared().setMemberGate(std::make_shared<Member>());
    auto page = showRun("iphone-15-pro", {CheckTypeNFCPro});
    ui::Tester tester(window);
    CustomSetting::sharedInstance().setExamMode(ExamModeProfessional);
    page->changeExamMode(ExamModeProfessional);
    tester.wait(1.0);
    const auto before = ScoreTable::runCounts();
    auto user = person(tester);
    // They asked before not to see the professional run's notice again.
    os::UserDefaults::standard().setBool("UserDefaultSkipProfessionalOnetapNotice", true);
    ASSERT_TRUE(user.startOneTapRun());
    const std::string instruction = CustomUtil::langStr("LOCALIZE_NFCTEST_REASON");
    for (int look = 0; look < 40 && !tester.isShowing(instruction); ++look) follow(user, tester, 1);
    const auto shown = tester.findByText(instruction);
    ASSERT_TRUE(shown) << tester.screenText();
    ui::View* top = shown.get();
    while (top->superview() && top->superview() != window.get()) top = top->superview();
    EXPECT_EQ(top->superview(), window.get());
    EXPECT_FALSE(top->isDescendantOf(page->view().get()));
    EXPECT_EQ(gfx::toString(top->frame()), gfx::toString(window->bounds()));
    ASSERT_TRUE(user.followOneTapRun(400));
    const auto rows = ScoreTable::ofProfessionalRun(before);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, ScoreTable::Outcome::Passed) << rows[0].reason;
}

// Closing during the delay before reading: no session ever begins.
TEST_F(HwCamerasTest, ClosingBeforeReadingBeginsNoSession) {
    auto screen =
        presentSingle("iphone-15-pro", std::make_shared<NFCTestViewController>(), CheckTypeNFC);
    ui::Tester tester(window);
    tester.takeOverPrompts();
    const int before = radios::NfcReader::current().sessionsBegun();
    tester.tapAlertAction("Yes");
    tester.wait(1.0);
    screen->closePressed();
    tester.wait(2.0);
    EXPECT_EQ(radios::NfcReader::current().sessionsBegun(), before);
    EXPECT_TRUE(flow->scores.empty());
}

}  // namespace
