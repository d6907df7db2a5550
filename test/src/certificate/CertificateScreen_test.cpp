// The certificate screen driven through the Tester: its layout on phones with and without a
// notch, closing, sharing through the activity sheet, the report advertisement, the activity
// promotion and the hidden way to the administrator's command prompt.
#include <gtest/gtest.h>

#include "CertificateTest.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/SystemSheets.h"

namespace {

// Drives the certificate through identifiers and taps, the way a user reaches it, so a control
// that is missing or covered shows up as a failed lookup. The screen is opened anew in each case
// because its advertisement, promotion and hidden tap count are tied to one opening.
class CertificateScreenTest : public kvtest::CertificateTest {
  protected:
    // Finds a view that can be reached at the moment, not one that merely exists: while the
    // advertisement overlay is up, the lookup of the screen's own close button gives null.
    std::shared_ptr<ui::View> byId(const std::string& id) const {
        return tester->findByIdentifier(id);
    }
    // Looks the view up again on each call, so after a reopening the tap lands on the new screen
    // and not on a view of the old one. A missing view gives false and no tap; callers that ignore
    // the result rely on their later checks to notice.
    bool tapId(const std::string& id) {
        auto view = byId(id);
        if (!view) return false;
        tester->tap(*view);
        tester->settle(5);
        return true;
    }
    // The 2:1 shape matters, since the overlay test expects it scaled to 280 by 140. The colour
    // matters too: its strong red and weak blue keep it apart from the grey of the close mark.
    static gfx::Image advertisement() {
        return gfx::Image::withColor(gfx::Color{0.9, 0.3, 0.1, 1}, {200, 100});
    }
    static os::UserDefaults& defaults() { return os::UserDefaults::standard(); }
};

void expectFrame(const std::shared_ptr<ui::View>& view, const gfx::Rect& expected) {
    ASSERT_TRUE(view);
    const gfx::Rect f = view->frame();
    EXPECT_NEAR(f.x(), expected.x(), 1e-9);
    EXPECT_NEAR(f.y(), expected.y(), 1e-9);
    EXPECT_NEAR(f.width(), expected.width(), 1e-9);
    EXPECT_NEAR(f.height(), expected.height(), 1e-9);
}

TEST_F(CertificateScreenTest, LayoutWithAndWithoutANotch) {
    struct Case {
        const char* profile;
        double notch;
    };
    // The three profiles cover a notch of 30 points, no notch, and a tablet wide enough to reach
    // the 500 point limit of the picture.
    for (const Case& c :
         {Case{"iphone-15-pro", 30}, Case{"iphone-8", 0}, Case{"ipad-air-wifi", 0}}) {
        SCOPED_TRACE(c.profile);
        loadDevice(c.profile);
        start();
        db().exeSQL("UPDATE checkup SET score=-1");  // the rows outlive the profile
        finishRun();
        auto screen = openCertificate();
        ASSERT_EQ(root->presentedViewController(), screen);
        EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
        EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color(0.227, 0.588, 0.867, 1));
        const gfx::Rect v = screen->view()->frame();
        // 79.8 is the 10.2 margin plus the 69.6 button side, so the right edge ends 10.2 points
        // from the screen's edge. With a notch of 30 the top is at 40.2, without one at 10.2.
        expectFrame(byId("certificate.close"),
                    gfx::Rect(v.width() - 79.8, c.notch + 10.2, 69.6, 69.6));
        expectFrame(byId("certificate.share"), gfx::Rect(10.2, c.notch + 10.2, 69.6, 69.6));
        // The hidden buttons are measured from the bottom edge, so the notch does not enter. The
        // second lies 128 points left of the close button's column: on a screen 375 points wide
        // its x is 375 - 79.8 - 128 = 167.2.
        expectFrame(screen->hiddenBtn(), gfx::Rect(10.2, v.height() - 79.8, 69.6, 69.6));
        expectFrame(screen->hiddenBtn2(),
                    gfx::Rect(v.width() - 79.8 - 128, v.height() - 79.8, 69.6, 69.6));
        // Without an image the button leaves nothing to see, yet it still takes taps, as the
        // hidden sequence test shows.
        EXPECT_TRUE(screen->hiddenBtn()->currentImage().isNull());

        // The stored picture, at most 500 points wide, centred, its height by its aspect ratio.
        auto picture = screen->certificateImageView();
        ASSERT_TRUE(picture);
        // A 375 point wide screen gives w = 375 and x = 0; one 800 points wide gives w = 500 and x
        // = 150.
        const double w = std::min(v.width(), 500.0);
        const gfx::Size size = screen->certificateViewSize();
        expectFrame(picture, gfx::Rect((v.width() - w) / 2, 0, w, w * size.height / size.width));
        // Only the frame is scaled to the screen. The image itself keeps the full size of the
        // certificate view.
        EXPECT_EQ(picture->image().size(), size);
        // Passes both when there is no maker button and when there is one that is hidden.
        EXPECT_FALSE(settings().makerButton() && !settings().makerButton()->isHidden());
        EXPECT_TRUE(settings().isLinkButtonsShowing());
        ASSERT_TRUE(
            tester->writeScreenshot(kvtest::Environment::outputDir() /
                                    (std::string("certificate_screen_") + c.profile + ".png")));
        // Leaves nothing presented, so that the next profile starts from a bare root controller.
        tapId("certificate.close");
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(CertificateScreenTest, CloseDismissesAndLeavesTheImage) {
    finishRun();
    auto screen = openCertificate();
    ASSERT_TRUE(tapId("certificate.close"));
    EXPECT_FALSE(root->presentedViewController());
    // The test's own pointer keeps the screen alive, so it can still be asked after the dismissal.
    EXPECT_EQ(screen->modalTransitionStyle(), ui::ModalTransitionStyle::CoverVertical);
    EXPECT_FALSE(settings().isLinkButtonsShowing());
    EXPECT_TRUE(os::file::exists(CertificateReportViewController::certificateImagePath()));
    EXPECT_FALSE(tester->isAlertShowing());
    // The command prompt appears only some time after a close, so one immediate check would not
    // prove that it stays away.
    runFor(3);
    EXPECT_FALSE(tester->isAlertShowing());  // no administrator prompt without the sequence
}

TEST_F(CertificateScreenTest, ShareHandsTheImageToTheActivitySheet) {
    finishRun({CheckTypeVibrator});
    auto screen = openCertificate();
    // The result has to be scripted before the tap. With a result in place the sheet finishes by
    // itself; with nullopt, further down, it stays open.
    ui::SystemSheets::shared().scriptActivityResult(std::string(ui::kActivityTypeSaveToCameraRoll));
    ASSERT_TRUE(tapId("certificate.share"));
    const auto shares = ui::SystemSheets::shared().shares();
    ASSERT_EQ(shares.size(), 1u);
    ASSERT_EQ(shares[0].items.size(), 1u);
    const gfx::Image shared = shares[0].items[0].image;
    EXPECT_EQ(shared.size(), screen->certificateViewSize());
    // Both sides are encoded by the same pngData call, so the comparison is about the picture and
    // does not depend on how the file on disk was encoded.
    EXPECT_EQ(
        shared.pngData(),
        gfx::Image::fromFile(CertificateReportViewController::certificateImagePath()).pngData());
    EXPECT_EQ(shares[0].activityType, ui::kActivityTypeSaveToCameraRoll);
    // The sheet is gone; the certificate stays with its links.
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(settings().isLinkButtonsShowing());

    // A sheet left open is a popover at the share button.
    ui::SystemSheets::shared().scriptActivityResult(std::nullopt);
    ASSERT_TRUE(tapId("certificate.share"));
    // The sheet is presented by the certificate, not by the root, so it must be looked for on the
    // screen.
    auto sheet =
        std::dynamic_pointer_cast<ui::ActivityViewController>(screen->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView.lock(), screen->shareBtn());
    EXPECT_TRUE(settings().isLinkButtonsShowing());
    // Ends the open sheet by hand, since no scripted result does it; otherwise it would still be
    // presented when the share button is tapped again.
    sheet->finish("", false);
    tester->settle(5);

    // With the picture gone there is nothing to share: no empty sheet.
    os::file::remove(CertificateReportViewController::certificateImagePath());
    ASSERT_TRUE(tapId("certificate.share"));
    EXPECT_FALSE(screen->presentedViewController());
    // The two are the scripted share and the one finished by hand; the tap without a file added
    // none.
    EXPECT_EQ(ui::SystemSheets::shared().shares().size(), 2u);
}

TEST_F(CertificateScreenTest, ReportAdvertisementShowsOnceAndCloses) {
    finishRun();
    // The switch, the picture and its settings have to be in place before the certificate opens,
    // because the overlay is expected as soon as it is up.
    settings().setHasReportAD(true);
    settings().setReportADImage(advertisement());
    settings().setReportADConfig({{"ACTION", ""}});
    auto screen = openCertificate();
    auto overlay = screen->advertisementView();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(tester->isVisible(*overlay));
    EXPECT_EQ(overlay->frame(), screen->view()->bounds());
    EXPECT_EQ(overlay->backgroundColor(), gfx::Color(0, 0, 0, 0.4));
    auto picture = byId("certificate.ad.image");
    ASSERT_TRUE(picture);
    // The 200 by 100 picture is fitted to a width of 280, which gives a height of 280 * 100 / 200
    // = 140.
    EXPECT_EQ(picture->frame().size, (gfx::Size{280, 140}));
    EXPECT_EQ(picture->center(), overlay->bounds().center());
    // The key is set by showing the advertisement, not by closing it: it is already true while the
    // overlay is still up.
    EXPECT_TRUE(defaults().boolForKey(UserDefaultReportADHasBeenShowed));
    ASSERT_TRUE(tester->writeScreenshot(kvtest::Environment::outputDir() / "certificate_ad.png"));
    // Its close button is drawn in light grey over the picture.
    auto adClose = byId("certificate.ad.close");
    ASSERT_TRUE(adClose);
    // Converting to nullptr gives the coordinates of the whole screen, and a screenshot at scale 1
    // has one pixel per point, so the result can be used directly as a pixel position.
    const gfx::Point mark = adClose->convertPoint(adClose->bounds().center(), nullptr);
    const gfx::Color drawn =
        tester->screenshot(1).pixel(static_cast<int>(mark.x), static_cast<int>(mark.y));
    // Red and blue must both be near 0.667. The picture under the mark has 0.9 and 0.1, so a mark
    // that was not drawn fails both checks.
    EXPECT_NEAR(drawn.r, 2.0 / 3, 0.01);
    EXPECT_NEAR(drawn.b, 2.0 / 3, 0.01);

    // A tap on the picture without an action does nothing; the close button fades it out.
    ASSERT_TRUE(tapId("certificate.ad.image"));
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_TRUE(device().urls().openedURLs().empty());
    ASSERT_TRUE(tapId("certificate.ad.close"));
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(overlay->alpha(), 0);
    // Under it the screen works again.
    ASSERT_TRUE(tapId("certificate.close"));
    EXPECT_FALSE(root->presentedViewController());

    // Shown once: the next certificate has none.
    screen = openCertificate();
    EXPECT_FALSE(screen->advertisementView());
    tapId("certificate.close");
    // Until the console's reset removes the key.
    defaults().removeObjectForKey(UserDefaultReportADHasBeenShowed);
    screen = openCertificate();
    ASSERT_TRUE(screen->advertisementView());
    // A tap on the dimmed area closes it too.
    tester->tapAt({screen->view()->bounds().midX(), screen->view()->bounds().height() - 150});
    tester->settle(5);
    EXPECT_TRUE(screen->advertisementView()->isHidden());
}

TEST_F(CertificateScreenTest, AdvertisementActionAndWhenThereIsNone) {
    finishRun();
    settings().setHasReportAD(true);
    settings().setReportADImage(advertisement());
    settings().setReportADConfig(
        {{"ACTION", "tarnex://?action=browser&url=https://shop.test.example/"}});
    auto screen = openCertificate();
    ASSERT_TRUE(tapId("certificate.ad.image"));
    const auto opened = device().urls().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    // Only the address in the link's url parameter is opened; the surrounding link with
    // action=browser is taken apart by the app and does not reach the opener.
    EXPECT_EQ(opened[0].url, "https://shop.test.example/");
    EXPECT_FALSE(screen->advertisementView()->isHidden());  // the overlay stays
    // It covers the screen's own close button until it is closed.
    EXPECT_FALSE(byId("certificate.close"));
    ASSERT_TRUE(tapId("certificate.ad.close"));
    ASSERT_TRUE(tapId("certificate.close"));

    struct Case {
        const char* what;
        bool has;
        gfx::Image image;
        bool shownBefore;
    };
    // Each row breaks one condition and keeps the other two, so each condition is shown to be
    // enough on its own to hold the advertisement back.
    const Case cases[] = {{"switched off", false, advertisement(), false},
                          {"no image", true, {}, false},
                          {"already shown", true, advertisement(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setHasReportAD(c.has);
        settings().setReportADImage(c.image);
        // Must be written for every row, since the advertisement opened above has already set the
        // key.
        defaults().setBool(UserDefaultReportADHasBeenShowed, c.shownBefore);
        screen = openCertificate();
        EXPECT_FALSE(screen->advertisementView());
        EXPECT_FALSE(byId("certificate.ad"));
        // An opening without an advertisement leaves the key alone. In the "no image" row it stays
        // false, so the one showing is not used up.
        EXPECT_EQ(defaults().boolForKey(UserDefaultReportADHasBeenShowed), c.shownBefore);
        tapId("certificate.close");
    }
}

TEST_F(CertificateScreenTest, ActivityPromotionAtMostOnceADay) {
    finishRun();
    settings().setActivityConfig({{"HTML", "<p>Spring offer</p>"}});
    // Taken once for all rows while the clock may move on during the loop. The rows at 23 and 25
    // hours keep an hour's distance from the limit, so this drift cannot change their outcome.
    const double now = os::Clock::shared().now();
    struct Case {
        const char* what;
        bool hasActivity;
        std::optional<double> stored;
        bool shown;
    };
    // The month rows guard the difference between elapsed time and calendar fields: exactly one
    // month apart has the same day number, yet it is far more than a day. The last row is old
    // enough to show, so only the switch holds it back.
    const Case cases[] = {
        {"never shown", true, std::nullopt, true},
        {"an hour ago", true, now - 3600, false},
        {"23 hours ago", true, now - 23 * 3600, false},
        {"25 hours ago", true, now - 25 * 3600, true},
        {"a month ago", true, os::Calendar::addingMonths(now, -1), true},
        {"a year and a month ago", true, os::Calendar::addingMonths(now, -13), true},
        {"switched off", false, now - 40 * 86400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setHasActivity(c.hasActivity);
        // The stored date is set or removed for each row, because a row that showed the promotion
        // has left a fresh date behind.
        if (c.stored)
            defaults().setDate(kCertificateActivityTimeKey, *c.stored);
        else
            defaults().removeObjectForKey(kCertificateActivityTimeKey);
        const double opened = os::Clock::shared().now();
        auto screen = openCertificate();
        EXPECT_EQ(settings().isShowActivityView(), c.shown);
        const std::optional<double> after = defaults().dateForKey(kCertificateActivityTimeKey);
        if (c.shown) {
            ASSERT_TRUE(after);
            // The new date must lie between the moment before the opening and now, which proves
            // that it was written by this opening.
            EXPECT_GE(*after, opened);
            EXPECT_LE(*after, os::Clock::shared().now());
        } else {
            // A promotion that was not shown must not move the date; otherwise opening
            // certificates often would put it off again and again.
            EXPECT_EQ(after, c.stored);
        }
        // The page shows when the certificate closes, not before.
        EXPECT_EQ(root->presentedViewController(), screen);
        tapId("certificate.close");
        if (c.shown) {
            ASSERT_TRUE(root->presentedViewController());
            EXPECT_EQ(root->presentedViewController(), settings().activityWebVC());
            EXPECT_TRUE(tester->isShowing("Spring offer", false));
            // The flag is raised when the certificate opens and spent when the page is presented,
            // so a later close does not present it again.
            EXPECT_FALSE(settings().isShowActivityView());
            root->dismissViewControllerAnimated(false);
            tester->settle(5);
        } else {
            EXPECT_FALSE(root->presentedViewController());
        }
    }
}

TEST_F(CertificateScreenTest, ElapsedTimeInDaysAcrossMonths) {
    const double now = os::Clock::shared().now();
    struct Case {
        double from;
        int64_t days, hours, minutes, seconds;
    };
    // The second row is 3661 seconds back: one hour, one minute and one second. Months are not a
    // unit of their own, so 2 February to 2 March counts as 28 days. A start 90 seconds ahead
    // gives -1 minute and -30 seconds, both parts with the same sign.
    const Case cases[] = {
        {now, 0, 0, 0, 0},
        {now - 3600 - 61, 0, 1, 1, 1},
        {now - 86400, 1, 0, 0, 0},
        {now - 25 * 3600, 1, 1, 0, 0},
        {os::Calendar::addingMonths(now, -1), 28, 0, 0, 0},  // February 2026
        {now + 90, 0, 0, -1, -30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto e = CertificateReportViewController::elapsedBetween(c.from, now);
        EXPECT_EQ(e.days, c.days);
        EXPECT_EQ(e.hours, c.hours);
        EXPECT_EQ(e.minutes, c.minutes);
        EXPECT_EQ(e.seconds, c.seconds);
    }
}

TEST_F(CertificateScreenTest, HiddenSequenceLeadsToTheCommandPrompt) {
    finishRun();
    // 2 March: one tap more than day % 3 on the first, month % 3 on the second, then share.
    const auto counts =
        CertificateReportViewController::hiddenSequenceCounts(os::Clock::shared().now());
    // Day 2 gives 2 % 3 + 1 = 3 taps, month 3 gives 3 % 3 + 1 = 1 tap, and the share button counts
    // once. The numbers hold only for the date of the test clock.
    EXPECT_EQ(counts, (std::array<int32_t, 3>{3, 1, 1}));
    // Lets the share sheet finish by itself, so that the close button can be reached after the
    // share tap.
    ui::SystemSheets::shared().scriptActivityResult(std::string());

    auto screen = openCertificate();
    for (int i = 0; i < counts[0]; ++i) tapId("certificate.hidden1");
    for (int i = 0; i < counts[1]; ++i) tapId("certificate.hidden2");
    // The stage goes up by one with each right tap: 3 + 1 = 4 here, and 5 after the share.
    EXPECT_EQ(screen->openDebugModeStage(), counts[0] + counts[1]);
    tapId("certificate.share");
    EXPECT_EQ(screen->openDebugModeStage(), counts[0] + counts[1] + counts[2]);
    tapId("certificate.close");
    // Closing sets the stage back even when the sequence was complete.
    EXPECT_EQ(screen->openDebugModeStage(), 0);
    // Something else may be presented by now, such as the prompt, so only the certificate itself
    // is ruled out.
    EXPECT_FALSE(root->presentedViewController() && root->presentedViewController() == screen);
    tester->settle(5);
    ASSERT_TRUE(tester->isAlertShowing());
    EXPECT_TRUE(tester->isShowing("Input the command:", false));
    tester->tapAlertAction("Cancel");
    tester->settle(5);

    // Wrong counts: the close is an ordinary one.
    const std::vector<std::vector<std::string>> wrong = {
        {"certificate.hidden1", "certificate.hidden2", "certificate.share"},
        {"certificate.hidden1", "certificate.hidden1", "certificate.hidden1", "certificate.hidden2",
         "certificate.hidden2", "certificate.share"},
        {"certificate.hidden2", "certificate.hidden1", "certificate.hidden1", "certificate.hidden1",
         "certificate.hidden2"},
    };
    for (const auto& taps : wrong) {
        screen = openCertificate();
        for (const auto& id : taps) tapId(id);
        tapId("certificate.close");
        // Gives a late prompt time to appear before its absence is checked.
        runFor(3);
        EXPECT_FALSE(tester->isAlertShowing());
        EXPECT_FALSE(root->presentedViewController());
    }
}

}  // namespace
