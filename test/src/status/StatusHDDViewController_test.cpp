// The storage screen: its figures, the photo-access flow and the album scan.
#include "status/StatusHDDViewController.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <utility>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "gfx/Image.h"
#include "hw/SystemInfo.h"
#include "photos/PhotoLibrary.h"
#include "status/views/UsageCircleView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

using Status = photos::AuthorizationStatus;

// The tests drive the real screen through the tester: they set up the device or the photo library,
// call open(), let time pass with runFor, then read both the controller's state and what is on the
// window. Setup done after open() would come too late for the figures and the access status met on
// opening.
class StorageTest : public StatusScreenTest {
  protected:
    // A plain controller goes up first and the storage screen is pushed over it, so popping the
    // storage screen later has something to go back to.
    std::shared_ptr<StatusHDDViewController> open() {
        auto screen = std::make_shared<StatusHDDViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    static photos::PhotoLibrary& library() { return photos::PhotoLibrary::current(); }
    // Keeps the order of albumInfoArray(), so comparing the result checks the sorting as well as
    // the names.
    static std::vector<std::string> names(const StatusHDDViewController& screen) {
        std::vector<std::string> out;
        for (const auto& album : screen.albumInfoArray()) out.push_back(album.name);
        return out;
    }
};

TEST_F(StorageTest, TotalAndUsedSizeUnderTheGauge) {
    // The total comes first, then the free size. The used size is the difference: 128 GB less 32
    // GB gives the 96 GB expected below.
    device().system().setStorage(128'000'000'000ULL, 32'000'000'000ULL);
    auto screen = open();
    EXPECT_EQ(screen->totalSize(), 128'000'000'000ULL);
    EXPECT_EQ(screen->usedValueLabel()->text(), CustomUtil::getFormattedSize(96'000'000'000ULL));
    // The check above reads the label's own text; this one asks whether that text is really on the
    // screen.
    EXPECT_TRUE(tester().isShowing(CustomUtil::getFormattedSize(96'000'000'000ULL)));
}

TEST_F(StorageTest, TheReadAlbumsPromptGoesWithTheVisiblePage) {
    auto screen = open();
    const auto& scroll = *screen->detailScroll();
    const auto& prompt = *screen->readAlbumView();
    // One page is as wide as the scroll view, so offset 0 is the first page and offset width the
    // album page.
    const double width = scroll.frame().width();
    ASSERT_TRUE(tester().isVisible(prompt));
    // A swipe turns the page; a short slow drag springs back to the page it started on.
    struct Step {
        // Negative moves the finger left, which brings in the next page and raises the offset.
        double dx;  // of the finger
        bool slow;
        double offset;  // of the page shown after
    };
    // The steps build on each other, each starting on the page the one before ended on: a short
    // drag stays at 0, a swipe goes to width, a short drag back stays at width, a swipe returns to
    // 0. The last swipe leaves the album page showing, which the tap after the loop needs.
    for (const Step& step :
         {Step{-width / 4, true, 0}, Step{-200, false, width}, Step{width / 4, true, width},
          Step{200, false, 0}, Step{-200, false, width}}) {
        SCOPED_TRACE(::testing::Message() << step.dx << (step.slow ? " slowly" : ""));
        // Along the top of the page, above the album list that scrolls on its own.
        const gfx::Rect shown = scroll.bounds();
        // The bounds are read again for each step and shown.x() is added in, so the finger starts
        // mid-page whichever page is showing.
        const gfx::Point from =
            scroll.convertPoint({shown.x() + shown.width() / 2, shown.y() + 12}, window.get());
        // The tester's swipe takes a direction and a positive length, so the sign of dx picks the
        // direction and its absolute value the length.
        if (step.slow)
            tester().drag(from, {from.x + step.dx, from.y}, 1.5, 15);
        else
            tester().swipe(from,
                           step.dx < 0 ? ui::Tester::Direction::Left : ui::Tester::Direction::Right,
                           std::abs(step.dx));
        runFor(1);
        // Stops the test on a wrong page, because the following steps would start from the wrong
        // place.
        ASSERT_NEAR(scroll.contentOffset().x, step.offset, 0.5);
        EXPECT_TRUE(tester().isVisible(prompt));
    }
    // On the album page the prompt asks for access as it does on the first.
    tester().tap(prompt);
    runFor(1);
    ASSERT_TRUE(tester().isAlertShowing());
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    // Longer than the other waits: the system's answer and the album scan both have to be over
    // before the list is read.
    runFor(3);
    // No albums or answer are set in this test, so it relies on the library's defaults granting
    // access and holding at least one album that is listed.
    EXPECT_FALSE(screen->albumInfoArray().empty());
    EXPECT_FALSE(tester().isVisible(prompt));
}

TEST_F(StorageTest, FirstUseAsksThenListsTheRollFirst) {
    // The fields are name, whether it is the roll, photo count and video count. The roll is put
    // last so that finding it first proves it was moved, and "Empty" has nothing in it so that it
    // should be left out.
    library().setAlbums({{"Holiday", false, 96, 4},
                         {"", false, 0, 3},
                         {"Empty", false, 0, 0},
                         {"Recents", true, 812, 37}});
    auto screen = open();
    EXPECT_FALSE(screen->isAlbumReadable());
    ASSERT_TRUE(tester().isVisible(*screen->readAlbumView()));
    tester().tap(*screen->readAlbumView());
    runFor(1);
    ASSERT_TRUE(tester().isAlertShowing());
    // This confirms the app's own question; the system's comes after it.
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    // The system asks; the person allows.
    runFor(3);
    // The list is filled by the scan, so it is compared only once the scan is over.
    ASSERT_FALSE(screen->isScanning());
    // Four albums go in and three come out: the roll moves to the front, "Empty" is dropped, and
    // the album with an empty name is listed as "No Name".
    EXPECT_EQ(names(*screen), (std::vector<std::string>{"Recents", "Holiday", "No Name"}));
    // Index 2 is the unnamed album. It has no photos, so this also shows that videos alone are
    // enough for an album to be listed and to get a thumbnail.
    EXPECT_EQ(screen->albumInfoArray()[2].videoCount, 3);
    EXPECT_TRUE(screen->albumInfoArray()[2].thumbnail);
    EXPECT_TRUE(screen->loadingView()->isHidden());
}

TEST_F(StorageTest, RefusedAccessShowsTheDeniedAlert) {
    // Sets what the system will reply when asked, not the present status, so the prompt is still
    // there to be tapped after opening.
    library().setAuthorizationAnswer(Status::Denied);
    auto screen = open();
    tester().tap(*screen->readAlbumView());
    runFor(1);
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    runFor(3);
    // By now the app's first question has been answered, and the alert showing is the one about
    // the refusal.
    EXPECT_EQ(tester().alertTitle(),
              CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_TITLE"));
    EXPECT_TRUE(screen->albumInfoArray().empty());
}

TEST_F(StorageTest, LeavingStopsTheScanAndTheNextVisitScansAgain) {
    // With access already given, opening the screen reads the albums without any tap. The three
    // found below are the library's default ones.
    library().setAuthorizationStatus(Status::Authorized);
    auto screen = open();
    ASSERT_EQ(screen->albumInfoArray().size(), 3u);
    // A scan under way when another screen covers this one stops at the next album.
    screen->readLibrary();
    // There is no runFor between starting the scan and covering the screen. Time passing here
    // could let the scan finish, and then there would be nothing left to stop.
    push(std::make_shared<ui::ViewController>());
    EXPECT_TRUE(screen->shouldStopReadingAlbum());
    EXPECT_FALSE(screen->isScanning());
    // A stopped scan leaves an empty list, neither the albums read so far nor the three from the
    // first visit.
    EXPECT_TRUE(screen->albumInfoArray().empty());
    EXPECT_TRUE(screen->loadingView()->isHidden());
    navigation->popViewControllerAnimated(false);
    runFor(1);
    // The stop flag raised on leaving has to be lowered for this scan; if it stayed up, the scan
    // would stop early and the three albums would not come back.
    screen->readLibrary();
    runFor(1);
    EXPECT_FALSE(screen->shouldStopReadingAlbum());
    EXPECT_EQ(screen->albumInfoArray().size(), 3u);
}

// The storage screen as a person reads it: what is drawn on each page and how the albums are
// asked for.
class StoragePictureTest : public StorageTest {
  protected:
    // A colour as whole channels from 0 to 255, without alpha, so that drawn pixels and view
    // colours can be compared exactly and printed when a check fails.
    struct Px {
        int r, g, b;
        friend bool operator==(const Px&, const Px&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Px& p) {
            return os << "(" << p.r << "," << p.g << "," << p.b << ")";
        }
    };
    static Px px(const gfx::Color& c) {
        // Rounds to the nearest whole value, so a channel of 0.5 gives 127.5 and then 128. Cutting
        // off the fraction instead could put a colour one step below the value written in a test.
        auto q = [](double v) { return static_cast<int>(std::lround(v * 255)); };
        return {q(c.r), q(c.g), q(c.b)};
    }
    // The colour drawn at a window point.
    static Px at(const gfx::Image& shot, double x, double y) {
        // Points become pixels by the picture's scale, with the fraction dropped: at scale 3, x =
        // 100.5 is 301.5 and reads pixel column 301.
        return px(
            shot.pixel(static_cast<int>(x * shot.scale()), static_cast<int>(y * shot.scale())));
    }
    // The tolerance holds for each channel on its own and includes its limit: with 12, a red of
    // 243 still matches 255 and 242 does not.
    static bool near(const Px& a, const Px& b, int tol = 12) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol &&
               std::abs(a.b - b.b) <= tol;
    }
    // The x span of what is drawn (not white) across the middle of `rect`; {-1, -1} if nothing.
    static std::pair<double, double> ink(const gfx::Image& shot, const gfx::Rect& rect) {
        // Both stay at -1 until something is drawn, which is how a caller can tell an empty strip
        // from ink at the left edge.
        double from = -1, to = -1;
        // Walks across in half points and, in each column, tries several heights between about a
        // fifth and four fifths of the rect, so edges and lines along its top and bottom are left
        // out. With a tolerance of 40, a dot counts as ink once a channel falls below 215, so
        // light greys such as 247 or 230 count as blank.
        for (double x = rect.minX() + 0.25; x < rect.maxX(); x += 0.5)
            for (double dy = 0.2; dy < 0.8; dy += 0.1)
                if (!near(at(shot, x, rect.minY() + dy * rect.height()), {255, 255, 255}, 40)) {
                    // The first inked column sets the start and each later one moves the end, so
                    // gaps between letters do not split the span.
                    if (from < 0) from = x;
                    to = x;
                    break;
                }
        return {from, to};
    }
    gfx::Rect inWindow(const ui::View& view) const {
        // A null target converts to window coordinates, which lets views with different parents be
        // compared with each other and with the screenshot.
        return view.convertRect(view.bounds(), nullptr);
    }
    std::shared_ptr<ui::Label> label(const std::string& text) {
        // Null when the text is not found or belongs to a view that is not a Label, so callers
        // assert on the result before using it.
        return std::dynamic_pointer_cast<ui::Label>(tester().findByText(text));
    }
    // A negative score: none stored.
    static void storeScore(const std::string& key, int value) {
        auto& db = DBHelper::getInstance();
        // The old row goes first in either case: a new score then replaces it, and a negative one
        // leaves no row at all, which is how "not measured" is stored.
        db.exeSQL("DELETE FROM phone_info WHERE key=?", {key});
        if (value >= 0)
            db.exeSQL("INSERT INTO phone_info (key, value) VALUES (?, ?)",
                      {key, std::to_string(value)});
    }
    // Turns the detail to its second page as a finger does, along the top of the page.
    void showAlbumPage(const StatusHDDViewController& screen) {
        // Expects the first page to be showing, since it makes a single swipe to the left.
        const auto& scroll = *screen.detailScroll();
        const gfx::Rect shown = scroll.bounds();
        tester().swipe(
            scroll.convertPoint({shown.x() + shown.width() / 2, shown.y() + 12}, window.get()),
            ui::Tester::Direction::Left);
        runFor(1);
    }
};

TEST_F(StoragePictureTest, TheFirstPageShowsTheSpeedsTheTotalAndTheUsedShare) {
    // The used shares are 96 of 128, or 0.75, and 16 of 64, or 0.25. The read score of 0 beside
    // the two of -1 makes sure a measured zero is not taken for a missing score.
    const struct {
        const char* profile;
        uint64_t total, free;
        int write, read;  // -1: not measured; 0 was measured
    } cases[] = {{"iphone-15-pro", 128'000'000'000ULL, 32'000'000'000ULL, 120, 0},
                 {"ipad-air-wifi", 64'000'000'000ULL, 48'000'000'000ULL, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        useDevice(c.profile);
        // Storage and scores are set after the device is chosen and before the screen opens, so
        // that the screen shows this case's values.
        device().system().setStorage(c.total, c.free);
        storeScore("DISK_WRITE_SCORE", c.write);
        storeScore("DISK_READ_SCORE", c.read);
        auto screen = open();
        // One picture serves all the pixel checks below, so the screen must not be moved or
        // scrolled until they are done.
        const gfx::Image shot = tester().screenshot();
        EXPECT_TRUE(tester().isShowing(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_HDD")));

        // The card: each speed after its caption, or that it was not measured.
        const std::string write = screen->rankTitleLabel()->text();
        const std::string read = screen->rankScoreLabel()->text();
        // rfind with position 0 can match only at the very start, so a result of 0 means the text
        // begins with the caption.
        EXPECT_EQ(write.rfind(CustomUtil::langStr("LOCALIZE_STATUSHDD_PERF_WRITE"), 0), 0u)
            << write;
        EXPECT_EQ(read.rfind(CustomUtil::langStr("LOCALIZE_STATUSHDD_PERF_READ"), 0), 0u) << read;
        for (const auto& [text, score] : {std::pair{write, c.write}, std::pair{read, c.read}}) {
            // For 120 the text must end in " 120 MB/sec". The leading space keeps a longer number
            // such as 1120 from passing.
            const std::string end = score < 0
                                        ? CustomUtil::langStr("LOCALIZE_STATUSHDD_PERF_UNDONE")
                                        : " " + std::to_string(score) + " MB/sec";
            EXPECT_TRUE(text.ends_with(end)) << text;
        }

        // Above the bar, the total at its right end; under it, the used share in the bar's
        // colour beside its size.
        const auto total = label(CustomUtil::getFormattedSize(c.total));
        const auto usedTitle = label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALLOCATION_USAGE"));
        const auto usedValue = label(CustomUtil::getFormattedSize(c.total - c.free));
        ASSERT_TRUE(total && usedTitle && usedValue);
        EXPECT_TRUE(seenWhole(tester(), *total, "the total"));
        EXPECT_TRUE(seenWhole(tester(), *usedTitle, "the used share's name"));
        EXPECT_TRUE(seenWhole(tester(), *usedValue, "the used size"));
        const gfx::Rect totalAt = inWindow(*total), titleAt = inWindow(*usedTitle),
                        valueAt = inWindow(*usedValue);
        EXPECT_NEAR(titleAt.midY(), valueAt.midY(), 0.5);
        EXPECT_LT(titleAt.maxX(), valueAt.maxX());

        // The bar between them: its used part from the left, as long as the used share, the rest
        // light grey; centred under the total.
        const double y = (totalAt.maxY() + titleAt.minY()) / 2;
        const Px used{255, 186, 38}, rest{230, 230, 230};
        double usedFrom = -1, usedTo = -1, restTo = -1;
        const double width = window->bounds().width();
        // Scans the whole window width at that height. Grey counts as the free part only after
        // some used colour has been seen, so grey to the left of the bar is ignored; the tighter
        // tolerance of 4 keeps the match to greys from 226 to 234.
        for (double x = 0.5; x < width; x += 0.5) {
            const Px p = at(shot, x, y);
            if (near(p, used)) {
                if (usedFrom < 0) usedFrom = x;
                usedTo = x;
            } else if (near(p, rest, 4) && usedTo > 0) {
                restTo = x;
            }
        }
        ASSERT_GT(usedFrom, 0) << "no used part drawn";
        ASSERT_GT(restTo, usedTo) << "no free part drawn";
        const double track = restTo - usedFrom;
        // Compares the drawn lengths with the true share, within two hundredths: 0.75 for the
        // first case and 0.25 for the second.
        EXPECT_NEAR((usedTo - usedFrom) / track, double(c.total - c.free) / double(c.total), 0.02);
        // The margin left of the bar equals the margin right of it, which is what centred means
        // here.
        EXPECT_NEAR(usedFrom, width - restTo, 2);
        EXPECT_GT(track, width * 0.75);
        // Its ends are rounded: the corners show the page behind.
        double top = y;
        // Climbs in quarter points to the bar's upper edge. An eighth of the way along lies inside
        // the used part even when only a quarter is used, and clear of the rounded end. The limit
        // just above the total's lower edge ends the loop if the colour runs on.
        while (top > totalAt.maxY() - 1 && near(at(shot, usedFrom + track / 8, top - 0.25), used))
            top -= 0.25;
        EXPECT_GT(y - top, 1);
        // At the far left and just under the top edge the used colour must be missing, while four
        // points further in and down it must be there. A square corner would fail the first check.
        EXPECT_FALSE(near(at(shot, usedFrom, top + 0.25), used, 40))
            << at(shot, usedFrom, top + 0.25);
        EXPECT_TRUE(near(at(shot, usedFrom + 4, top + 4), used, 40));
        EXPECT_EQ(px(usedTitle->textColor()), used);
        EXPECT_EQ(px(usedValue->textColor()), used);
        // The total's text ends at the right, over the bar's free part; the used size ends at
        // its own right edge; the legend starts where the bar does, just under it.
        const auto [inkFrom, inkTo] = ink(shot, {0, totalAt.minY(), width, totalAt.height()});
        EXPECT_GT(inkFrom, usedFrom + track / 2);
        // The allowance grows with the window: for one 400 points wide it is 18 points.
        EXPECT_NEAR(inkTo, restTo, width * 0.045);
        EXPECT_NEAR(ink(shot, valueAt).second, valueAt.maxX(), 3);
        EXPECT_NEAR(titleAt.minX(), usedFrom, 2);
        double bottom = y;
        // Finds the lower edge the same way, going down. The legend may then start at most half a
        // point above that edge, and the gap to it must be smaller than the bar's height.
        while (bottom < titleAt.maxY() && near(at(shot, usedFrom + track / 8, bottom + 0.25), used))
            bottom += 0.25;
        EXPECT_GE(titleAt.minY(), bottom - 0.5);
        EXPECT_LT(titleAt.minY() - bottom, bottom - top);
        // The total and the legend are written alike, as large as the section title's text.
        const auto section = label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALLOCATION_TITLE"));
        ASSERT_TRUE(section);
        EXPECT_NEAR(total->font().pointSize(), section->font().pointSize(), 0.01);
        for (const auto& text : {usedTitle, usedValue}) {
            EXPECT_EQ(text->font().pointSize(), total->font().pointSize());
            EXPECT_EQ(text->font().name(), total->font().name());
        }
        // Compared with an empty list rather than by size, so a failure prints the texts that
        // cannot be seen.
        EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});
        // Takes this case's screen away before the next device is set up and a new screen opened.
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_F(StoragePictureTest, AnUnreadStorageShowsNothingUsedAndAShareIsCutToWholePercent) {
    // The gauge shows the free share, not the used one: 2.999 of 10 GB is 29.99 %, which is cut to
    // 29 and not rounded to 30. With a total of 0 there is nothing to divide by, and the gauge has
    // to read 0%.
    const struct {
        const char* what;
        uint64_t total, free;
        const char* gauge;
    } cases[] = {{"no size read", 0, 0, "0%"},
                 {"29.99 % free", 10'000'000'000ULL, 2'999'000'000ULL, "29%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useDevice("iphone-15-pro");
        device().system().setStorage(c.total, c.free);
        auto screen = open();
        EXPECT_EQ(screen->usageChart()->valueLabel()->text(), c.gauge);
        // The total and the used size, both nothing when no size was read.
        const std::string total = CustomUtil::getFormattedSize(c.total),
                          used = CustomUtil::getFormattedSize(c.total - c.free);
        // When no size was read, total and used are both 0 and format to the same text, so two
        // labels carry it. Otherwise the total's text is found once.
        EXPECT_EQ(tester().findAllByText(total).size(), total == used ? 2u : 1u);
        EXPECT_TRUE(tester().isShowing(used));
        const auto usedTitle = label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALLOCATION_USAGE"));
        ASSERT_TRUE(usedTitle);
        // Nothing of the bar over the legend is drawn as used when there is no size.
        const gfx::Image shot = tester().screenshot();
        // One legend height above the legend's top is taken to be inside the bar. The second case
        // proves it by finding used colour there; without that, a count of 0 in the first case
        // could just mean the row missed the bar.
        const double y = inWindow(*usedTitle).minY() - inWindow(*usedTitle).height();
        int usedDots = 0;
        for (double x = 0.5; x < window->bounds().width(); x += 0.5)
            usedDots += near(at(shot, x, y), {255, 186, 38}) ? 1 : 0;
        if (c.total == 0)
            EXPECT_EQ(usedDots, 0);
        else
            EXPECT_GT(usedDots, 0);
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_F(StoragePictureTest, TheAlbumPageListsEachAlbumWithItsCountsAndCover) {
    // The roll is second here and must be listed first. The long name tests that a row still shows
    // its text whole, and thirteen albums in all make the list longer than its page.
    std::vector<hw::Profile::PhotoAlbum> albums{
        {"Holiday in the mountains with the whole family", false, 96, 4},
        {"Recents", true, 812, 2037},
        {"Clip", false, 0, 1}};
    // Trip i has i photos and no videos, so the last row can be known by its counts as well as its
    // name.
    for (int i = 1; i <= 10; ++i) albums.push_back({"Trip " + std::to_string(i), false, i, 0});
    for (const char* profile : {"iphone-15-pro", "ipad-air-wifi"}) {
        SCOPED_TRACE(profile);
        useDevice(profile);
        library().setAlbums(albums);
        library().setAuthorizationStatus(Status::Authorized);
        auto screen = open();
        runFor(1);
        // Access given before: no prompt, the list is read at once.
        EXPECT_FALSE(tester().isVisible(*screen->readAlbumView()));
        showAlbumPage(*screen);
        const gfx::Image shot = tester().screenshot();
        const auto title = label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_TITLE"));
        ASSERT_TRUE(title);
        EXPECT_TRUE(seenWhole(tester(), *title, "the list's title"));
        EXPECT_EQ(px(title->textColor()), (Px{41, 181, 255}));
        // In the screen's face, at the text size for the screen's width.
        EXPECT_EQ(title->font().familyName(), "Helvetica");
        EXPECT_DOUBLE_EQ(title->font().pointSize(), CustomSetting::scaledSizeOf(14));
        // Centred, on a faint grey band across the page.
        const gfx::Rect titleAt = inWindow(*title);
        // Taking a quarter of the height off the top and bottom leaves the middle of the title.
        // Its grey band of 247 is too close to white to count as ink, so only the letters are
        // measured.
        const auto [titleFrom, titleTo] = ink(shot, titleAt.insetBy(0, titleAt.height() / 4));
        EXPECT_NEAR((titleFrom + titleTo) / 2, titleAt.midX(), titleAt.width() * 0.03);

        // One point in from the title's left edge lies beside the centred letters, so the band
        // itself is read there.
        EXPECT_TRUE(near(at(shot, inWindow(*title).minX() + 1, inWindow(*title).midY()),
                         {247, 247, 247}, 2));
        EXPECT_EQ(unseenTexts(tester()), std::vector<std::string>{});

        // The roll first, then the albums in their order; each row its cover, name and counts,
        // a blue line under it.
        const struct {
            hw::Profile::PhotoAlbum album;
            const char* photos;
            const char* videos;
        } rows[] = {{albums[1], "812", "2037"}, {albums[0], "96", "4"}, {albums[2], "0", "1"}};
        // The lowest edge reached so far, less half a point for rounding. Each row's name must
        // start at or below it, which proves the order of the rows on the screen and that they do
        // not overlap.
        double below = inWindow(*title).maxY() - 0.5;
        for (const auto& row : rows) {
            SCOPED_TRACE(row.album.name);
            const auto name = label(row.album.name);
            const auto photos =
                label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_PHOTO") + " " + row.photos);
            const auto videos =
                label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_VIDEO") + " " + row.videos);
            ASSERT_TRUE(name && photos && videos);
            for (const auto& text : {name, photos, videos})
                EXPECT_TRUE(seenWhole(tester(), *text, text->text()));
            const gfx::Rect nameAt = inWindow(*name), photosAt = inWindow(*photos),
                            videosAt = inWindow(*videos);
            EXPECT_GE(nameAt.minY(), below);
            EXPECT_LE(nameAt.maxY(), photosAt.minY() + 0.5);
            EXPECT_LE(photosAt.maxY(), videosAt.minY() + 0.5);
            // The name label sits directly in its row, so its parent gives the row's frame and the
            // cover beside it.
            const ui::View& rowView = *name->superview();
            const gfx::Rect rowAt = inWindow(rowView);
            // All of it within its row: the name in bold, the counts alike and smaller.
            for (const auto& textAt : {nameAt, photosAt, videosAt})
                EXPECT_TRUE(rowAt.insetBy(-0.5, -0.5).contains(textAt));
            EXPECT_NE(name->font().name().find("Bold"), std::string::npos);
            EXPECT_EQ(photos->font(), videos->font());
            EXPECT_LT(photos->font().pointSize(), name->font().pointSize());
            below = rowAt.maxY() - 0.5;
            std::shared_ptr<ui::ImageView> cover;
            for (const auto& v : rowView.subviews())
                if (auto image = std::dynamic_pointer_cast<ui::ImageView>(v)) cover = image;
            ASSERT_TRUE(cover);
            const gfx::Rect coverAt = inWindow(*cover);
            EXPECT_LT(coverAt.maxX(), nameAt.minX());
            EXPECT_GE(coverAt.minY(), rowAt.minY());
            EXPECT_LE(coverAt.maxY(), rowAt.maxY());
            // Builds the expected cover from the same album data. Comparing the middle pixels
            // works whatever size the cover is drawn at.
            const gfx::Image poster = photos::AssetsGroup(row.album).posterImage();
            EXPECT_TRUE(near(at(shot, coverAt.midX(), coverAt.midY()),
                             px(poster.pixel(poster.pixelWidth() / 2, poster.pixelHeight() / 2)),
                             3));
            EXPECT_TRUE(near(at(shot, rowAt.midX(), rowAt.maxY() - 0.5), {41, 181, 255}, 20))
                << at(shot, rowAt.midX(), rowAt.maxY() - 0.5);
            // The line stops short of the page's sides.
            EXPECT_EQ(at(shot, rowAt.minX() + 2, rowAt.maxY() - 0.5), (Px{255, 255, 255}));
            EXPECT_EQ(at(shot, rowAt.maxX() - 2, rowAt.maxY() - 0.5), (Px{255, 255, 255}));
            // A hairline: what is not white across it is under two points high (a point,
            // spread over the pixels it straddles).
            double high = 0;
            // Looks at six points around the row's lower edge in steps of a quarter point and adds
            // up the heights that are not white: a line one point high gives four samples, or 1.
            for (double y = rowAt.maxY() - 3; y < rowAt.maxY() + 3; y += 0.25)
                if (at(shot, rowAt.midX(), y) != (Px{255, 255, 255})) high += 0.25;
            EXPECT_GT(high, 0);
            EXPECT_LT(high, 2);
        }
        // Every album with a photo or a video is listed, the roll first.
        std::vector<std::string> listed{"Recents", albums[0].name, "Clip"};
        // All thirteen albums are expected, including those whose rows are still below the visible
        // part of the list.
        for (int i = 1; i <= 10; ++i) listed.push_back("Trip " + std::to_string(i));
        EXPECT_EQ(names(*screen), listed);

        // The list scrolls on to the last album.
        const ui::View& list = *label("Recents")->superview()->superview();
        // At most eight swipes, so a list that does not scroll fails the checks below instead of
        // looping forever. The last row may not be found at first, hence the null test before
        // asking whether it is seen whole.
        for (int i = 0; i < 8; ++i) {
            const auto last = tester().findByText("Trip 10");
            if (last && seenWhole(tester(), *last, "the last album")) break;
            tester().swipe(list, ui::Tester::Direction::Up, 150);
            runFor(1);
        }
        ASSERT_TRUE(tester().findByText("Trip 10"));
        EXPECT_TRUE(seenWhole(tester(), *tester().findByText("Trip 10"), "the last album"));
        // The last row must end above the lower edge of the page, with its whole height in reach
        // and not just its name.
        EXPECT_LE(inWindow(*tester().findByText("Trip 10")->superview()).maxY(),
                  inWindow(*screen->detailScroll()).maxY() + 0.5);
        // Its counts, none of them videos.
        std::vector<std::string> counts;
        // Gathers the labels in the order of the row's subviews, so the check needs name, photos
        // and videos to be added in that order.
        for (const auto& v : tester().findByText("Trip 10")->superview()->subviews())
            if (auto text = std::dynamic_pointer_cast<ui::Label>(v)) counts.push_back(text->text());
        EXPECT_EQ(counts,
                  (std::vector<std::string>{
                      "Trip 10", CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_PHOTO") + " 10",
                      CustomUtil::langStr("LOCALIZE_STATUSHDD_ALBUMLIST_VIDEO") + " 0"}));
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

TEST_F(StoragePictureTest, APageTurnedWithTheDotsTakesThePromptAlong) {
    auto screen = open();
    const auto dots = tester().find<ui::PageControl>();
    ASSERT_TRUE(dots);
    // Dots count from 0, so this is the second one. Its centre is converted to the window because
    // tapAt takes a window point.
    tester().tapAt(dots->convertPoint(dots->dotCenter(1), nullptr));
    runFor(1);
    ASSERT_NEAR(screen->detailScroll()->contentOffset().x, screen->detailScroll()->frame().width(),
                0.5);
    EXPECT_TRUE(tester().isVisible(*screen->readAlbumView()));
}

TEST_F(StoragePictureTest, TheAlbumPromptAsksBeforeTheSystemDoes) {
    // Declining the app's question means the system is not asked, so no answer is set for it. Of
    // the answers that give no access, a refusal brings up an alert and a restriction does not;
    // limited access lists albums just as full access does.
    const struct {
        const char* what;
        const char* button;            // in the app's own question
        std::optional<Status> answer;  // the system's, when it asks
        bool listed;
        const char* alert;  // shown at the end, or none
    } cases[] = {
        {"the person declines", "LOCALIZE_COMMON_CANCEL", std::nullopt, false, nullptr},
        {"the system is restricted", "LOCALIZE_COMMON_CONFIRM", Status::Restricted, false, nullptr},
        {"the person refuses", "LOCALIZE_COMMON_CONFIRM", Status::Denied, false,
         "LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_TITLE"},
        {"the person allows some", "LOCALIZE_COMMON_CONFIRM", Status::Limited, true, nullptr},
        {"the person allows all", "LOCALIZE_COMMON_CONFIRM", Status::Authorized, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same profile is set again for each case, and the prompt has to be visible below, so
        // access granted in one case must not last into the next.
        useDevice("iphone-15-pro");
        library().setAlbums({{"Holiday", false, 96, 4}});
        if (c.answer) library().setAuthorizationAnswer(*c.answer);
        auto screen = open();
        ASSERT_TRUE(tester().isVisible(*screen->readAlbumView()));
        EXPECT_TRUE(seenWhole(tester(), *screen->readAlbumView(), "the prompt"));
        {
            // In the page's lower right corner, below the used share: the album picture, then
            // the text in black, large enough to read.
            const auto text =
                label(CustomUtil::langStr("LOCALIZE_STATUSHDD_ALLOCATION_READ_ALBUM"));
            ASSERT_TRUE(text);
            // Makes sure the text found belongs to the prompt and is not the same words elsewhere
            // on the screen.
            EXPECT_TRUE(text->isDescendantOf(screen->readAlbumView().get()));
            EXPECT_EQ(px(text->textColor()), (Px{0, 0, 0}));
            EXPECT_GE(text->font().pointSize(), 9);
            EXPECT_EQ(text->font().name(), screen->usedValueLabel()->font().name());
            const gfx::Rect promptAt = inWindow(*screen->readAlbumView());
            const gfx::Rect pageAt = inWindow(*screen->detailScroll());
            const auto usedAt = inWindow(*screen->usedValueLabel());
            EXPECT_GT(promptAt.minY(), usedAt.maxY());
            // The prompt starts in the right half of the page, ends within its lowest quarter, and
            // leaves less than a fifth of the width free at its right.
            EXPECT_GT(promptAt.minX(), pageAt.midX());
            EXPECT_GT(promptAt.maxY(), pageAt.maxY() - pageAt.height() / 4);
            EXPECT_LT(pageAt.maxX() - promptAt.maxX(), pageAt.width() / 5);
            const gfx::Rect textAt = inWindow(*text);
            const gfx::Image shot = tester().screenshot();
            int drawn = 0;
            // Counts dots that are not white in the part of the prompt left of its text, at
            // half-point steps. Each dot stands for a quarter of a square point, so more than 20
            // means over five square points of picture.
            for (double x = promptAt.minX(); x < textAt.minX(); x += 0.5)
                for (double y = promptAt.minY(); y < promptAt.maxY(); y += 0.5)
                    drawn += near(at(shot, x, y), {255, 255, 255}, 30) ? 0 : 1;
            EXPECT_GT(drawn, 20) << "no picture beside the prompt's text";
        }
        tester().tap(*screen->readAlbumView());
        runFor(1);
        ASSERT_TRUE(tester().isAlertShowing());
        // The title and message show that this is the app's own question, which must come before
        // the system's.
        EXPECT_EQ(tester().alertTitle(),
                  CustomUtil::langStr("LOCALIZE_STATUSHDD_REQUEST_ALERT_TITLE"));
        EXPECT_EQ(tester().alertMessage(),
                  CustomUtil::langStr("LOCALIZE_STATUSHDD_REQUEST_ALERT_CONTENT"));
        tester().tapAlertAction(CustomUtil::langStr(c.button));
        runFor(3);
        if (c.alert) {
            EXPECT_EQ(tester().alertTitle(), CustomUtil::langStr(c.alert));
            EXPECT_EQ(tester().alertMessage(),
                      CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_CONTENT"));
        } else {
            EXPECT_FALSE(tester().isAlertShowing());
        }
        // The refusal alert is still up in one case. It is closed before the prompt's visibility
        // is read and the screen is popped.
        closeAlerts();
        EXPECT_EQ(names(*screen).size(), c.listed ? 1u : 0u);
        // Without access the prompt stays, so the person can try again; once the album is listed
        // it goes.
        EXPECT_EQ(tester().isVisible(*screen->readAlbumView()), !c.listed);
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

}  // namespace
}  // namespace kvtest
