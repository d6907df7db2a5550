// The storage screen: its figures, the photo-access flow and the album scan.
#include "status/StatusHDDViewController.h"

#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "hw/SystemInfo.h"
#include "photos/PhotoLibrary.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace kvtest {
namespace {

using Status = photos::AuthorizationStatus;

class StorageTest : public StatusScreenTest {
  protected:
    std::shared_ptr<StatusHDDViewController> open() {
        auto screen = std::make_shared<StatusHDDViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    static photos::PhotoLibrary& library() { return photos::PhotoLibrary::current(); }
    static std::vector<std::string> names(const StatusHDDViewController& screen) {
        std::vector<std::string> out;
        for (const auto& album : screen.albumInfoArray()) out.push_back(album.name);
        return out;
    }
};

TEST_F(StorageTest, TotalAndUsedSizeUnderTheGauge) {
    device().system().setStorage(128'000'000'000ULL, 32'000'000'000ULL);
    auto screen = open();
    EXPECT_EQ(screen->totalSize(), 128'000'000'000ULL);
    EXPECT_EQ(screen->usedValueLabel()->text(), CustomUtil::getFormattedSize(96'000'000'000ULL));
    EXPECT_TRUE(tester().isShowing(CustomUtil::getFormattedSize(96'000'000'000ULL)));
}

TEST_F(StorageTest, TheReadAlbumsPromptGoesWithTheVisiblePage) {
    auto screen = open();
    const auto& scroll = *screen->detailScroll();
    const auto& prompt = *screen->readAlbumView();
    const double width = scroll.frame().width();
    ASSERT_TRUE(tester().isVisible(prompt));
    struct Step {
        ui::Tester::Direction swipe;
        double offset;  // of the page shown
    };
    for (const Step& step :
         {Step{ui::Tester::Direction::Left, width}, Step{ui::Tester::Direction::Right, 0},
          Step{ui::Tester::Direction::Left, width}}) {
        SCOPED_TRACE(step.offset);
        // Along the top of the page, above the album list that scrolls on its own.
        const gfx::Rect shown = scroll.bounds();
        tester().swipe(
            scroll.convertPoint({shown.x() + shown.width() / 2, shown.y() + 12}, window.get()),
            step.swipe);
        runFor(1);
        ASSERT_NEAR(scroll.contentOffset().x, step.offset, 0.5);
        EXPECT_TRUE(tester().isVisible(prompt));
    }
    // On the album page the prompt asks for access as it does on the first.
    tester().tap(prompt);
    runFor(1);
    ASSERT_TRUE(tester().isAlertShowing());
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    runFor(3);
    EXPECT_FALSE(screen->albumInfoArray().empty());
    EXPECT_FALSE(tester().isVisible(prompt));
}

TEST_F(StorageTest, FirstUseAsksThenListsTheRollFirst) {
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
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    // The system asks; the person allows.
    runFor(3);
    ASSERT_FALSE(screen->isScanning());
    EXPECT_EQ(names(*screen), (std::vector<std::string>{"Recents", "Holiday", "No Name"}));
    EXPECT_EQ(screen->albumInfoArray()[2].videoCount, 3);
    EXPECT_TRUE(screen->albumInfoArray()[2].thumbnail);
    EXPECT_TRUE(screen->loadingView()->isHidden());
}

TEST_F(StorageTest, RefusedAccessShowsTheDeniedAlert) {
    library().setAuthorizationAnswer(Status::Denied);
    auto screen = open();
    tester().tap(*screen->readAlbumView());
    runFor(1);
    tester().tapAlertAction(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    runFor(3);
    EXPECT_EQ(tester().alertTitle(),
              CustomUtil::langStr("LOCALIZE_STATUSHDD_NOT_AUTHORIZED_ALERT_TITLE"));
    EXPECT_TRUE(screen->albumInfoArray().empty());
}

TEST_F(StorageTest, LeavingStopsTheScanAndTheNextVisitScansAgain) {
    library().setAuthorizationStatus(Status::Authorized);
    auto screen = open();
    ASSERT_EQ(screen->albumInfoArray().size(), 3u);
    // A scan under way when another screen covers this one stops at the next album.
    screen->readLibrary();
    push(std::make_shared<ui::ViewController>());
    EXPECT_TRUE(screen->shouldStopReadingAlbum());
    EXPECT_FALSE(screen->isScanning());
    EXPECT_TRUE(screen->albumInfoArray().empty());
    EXPECT_TRUE(screen->loadingView()->isHidden());
    navigation->popViewControllerAnimated(false);
    runFor(1);
    screen->readLibrary();
    runFor(1);
    EXPECT_FALSE(screen->shouldStopReadingAlbum());
    EXPECT_EQ(screen->albumInfoArray().size(), 3u);
}

}  // namespace
}  // namespace kvtest
