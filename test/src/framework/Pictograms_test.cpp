// The pictogram maker's cache and drawings, the item tile and the all-passed badge, with a sheet
// of every pictogram for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "FrameworkTest.h"
#include "framework/CheckItemView.h"
#include "framework/CustomImageMaker.h"
#include "framework/PassTestView.h"
#include "framework/TouchGestureRecognizer.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "os/Sandbox.h"
#include "os/UserDefaults.h"
#include "ui/Label.h"

namespace {

// Checks the pictures a test screen shows by their pixels, sizes and files rather than by the
// drawing code. Pictures are requested by name from one shared maker, which looks in its folder
// under the sandbox's temporary directory first and draws on a miss; the first tests plant files
// or a link there to see which path answered. The tile and the badge are real views, measured
// after setup or after a snapshot. The fixture supplies a fresh environment, so a test may count
// on an empty cache at its start.
class PictogramsTest : public FrameworkTest {};

TEST_F(PictogramsTest, APictogramIsDrawnOnceAndThenReadFromTheCache) {
    auto& maker = CustomImageMaker::sharedInstance();
    EXPECT_EQ(maker.savedPath(), os::Sandbox::shared().tmp() / "CustomImage");
    // Private, as the rest of the sandbox.
    EXPECT_EQ(std::filesystem::status(maker.savedPath()).permissions(),
              std::filesystem::perms(0700));
    const std::string name = "CustomImageTestDeadZoneBox";
    EXPECT_FALSE(maker.isImageExist(name));
    const gfx::Image drawn = CustomImageMaker::customImage(name);
    ASSERT_FALSE(drawn.isNull());
    ASSERT_TRUE(maker.isImageExist(name));
    // The file, not a new drawing, answers the second request: replace it and see.
    ASSERT_TRUE(maker.saveImage_name(gfx::Image::withColor(gfx::Color::red(), {3, 3}), name));
    // Size tells the sources apart: the drawing measures 300 by 300, the planted file 3 by 3.
    EXPECT_EQ(CustomImageMaker::customImage(name).size(), (gfx::Size{3, 3}));
    // The file is decoded once; a file written anew replaces what was decoded.
    EXPECT_TRUE(CustomImageMaker::customImage(name).sameAs(CustomImageMaker::customImage(name)));
    ASSERT_TRUE(maker.saveImage_name(gfx::Image::withColor(gfx::Color::red(), {4, 4}), name));
    EXPECT_EQ(CustomImageMaker::customImage(name).size(), (gfx::Size{4, 4}));
    // A new run starts with an empty cache and draws it again.
    env.relaunch();
    // The instance is fetched again rather than used through maker, a reference taken before the
    // relaunch.
    EXPECT_FALSE(CustomImageMaker::sharedInstance().isImageExist(name));
    EXPECT_EQ(CustomImageMaker::customImage(name).size(), (gfx::Size{300, 300}));
}

// The cache's folder moved aside and its name taken by a link to another's folder while the app
// runs: pictures are still drawn, and none lands at the link's end.
TEST_F(PictogramsTest, ACacheFolderTakenByALinkAfterItIsMadeReceivesNothing) {
    auto& maker = CustomImageMaker::sharedInstance();
    const std::filesystem::path cache = maker.savedPath();
    const std::filesystem::path theirs = env.root() / "theirs";
    std::filesystem::create_directory(theirs);
    std::filesystem::rename(cache, env.root() / "moved");
    std::filesystem::create_directory_symlink(theirs, cache);
    const std::string name = "CustomImageTestDeadZoneBox";
    // A failed save does not cost the caller the picture: the drawing is returned all the same,
    // while saveImage_name() reports false. The link itself is left in place, neither followed nor
    // replaced.
    EXPECT_FALSE(CustomImageMaker::customImage(name).isNull());
    EXPECT_FALSE(maker.saveImage_name(gfx::Image::withColor(gfx::Color::red(), {3, 3}), name));
    EXPECT_TRUE(std::filesystem::is_empty(theirs));
    EXPECT_TRUE(std::filesystem::is_symlink(cache));
}

TEST_F(PictogramsTest, NamesWithoutADrawingGiveNothingAndLeaveNoFile) {
    // The last name differs from a real one by its lower-case first letter and a trailing space; a
    // near match is not enough.
    for (const std::string name : {"", "CustomImageTestNothing", "customImageTestResultPass "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(CustomImageMaker::customImage(name).isNull());
    }
    EXPECT_TRUE(std::filesystem::is_empty(CustomImageMaker::sharedInstance().savedPath()));
}

TEST_F(PictogramsTest, TheResultDiscTouchesTheRightAndBottomEdges) {
    const gfx::Image pass = CustomImageMaker::customImage("CustomImageTestResultPass");
    ASSERT_EQ(pass.pixelWidth(), 300);
    ASSERT_EQ(pass.pixelHeight(), 300);
    const gfx::Color c = pass.pixel(150, 150);
    const gfx::Color expected = CustomSetting::customColor(26);
    EXPECT_NEAR(c.r, expected.r, 0.02);
    EXPECT_NEAR(c.g, expected.g, 0.02);
    EXPECT_NEAR(c.b, expected.b, 0.02);
    // The disc's box runs from (1, 1) to (300, 300).
    EXPECT_EQ(pass.pixel(0, 150).a, 0);
    EXPECT_GT(pass.pixel(2, 150).a, 0.5);
    // The box is 299 wide and centred on 150.5, so at mid height the disc reaches the last column
    // and the last row, while column 0 and the corner stay clear.
    EXPECT_GT(pass.pixel(299, 150).a, 0.5);
    EXPECT_GT(pass.pixel(150, 299).a, 0.5);
    EXPECT_EQ(pass.pixel(0, 0).a, 0);
}

TEST_F(PictogramsTest, ScoreIconsFollowTheSettingsObjectsNames) {
    EXPECT_TRUE(CustomImageMaker::imageWithCheckScore(CheckScoreNone).isNull());
    const gfx::Image failed = CustomImageMaker::imageWithCheckScore(CheckScoreFailed);
    const gfx::Image partly = CustomImageMaker::imageWithCheckScore(CheckScorePartlyPassed);
    EXPECT_EQ(failed.pixel(150, 150), partly.pixel(150, 150));
    EXPECT_NE(failed.pixel(150, 150), CustomImageMaker::imageWithCheckScore(100).pixel(150, 150));
    EXPECT_EQ(CustomImageMaker::imageWithCheckScoreForOneTap_isPro(100, true).size(),
              (gfx::Size{80, 80}));
}

TEST_F(PictogramsTest, ColourShadesGoTowardsWhiteOrBlack) {
    const gfx::Color c{0.2, 0.4, 0.6, 0.5};
    EXPECT_EQ(CustomImageMaker::color_Adjust(c, 1.5f), c);
    // A positive factor moves each channel that share of the way to 1: 0.2 + 0.8 * 0.5 = 0.6 and
    // 0.6 + 0.4 * 0.5 = 0.8.
    const gfx::Color lighter = CustomImageMaker::color_Adjust(c, 0.5f);
    EXPECT_NEAR(lighter.r, 0.6, 1e-6);
    EXPECT_NEAR(lighter.b, 0.8, 1e-6);
    // A negative factor scales towards 0: 0.4 * (1 - 0.5) = 0.2. Alpha is left alone.
    const gfx::Color darker = CustomImageMaker::color_Adjust(c, -0.5f);
    EXPECT_NEAR(darker.g, 0.2, 1e-6);
    EXPECT_EQ(darker.a, 0.5);
}

TEST_F(PictogramsTest, SheetOfEveryPictogram) {
    const auto names = CustomImageMaker::pictogramNames();
    ASSERT_EQ(names.size(), 28u);
    const double cell = 180;
    const int columns = 7;
    // Rounds up so a part-filled last row still gets its space: (28 + 6) / 7 gives 4 rows, and 29
    // names would give 5.
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    gfx::Context sheet({cell * columns, cell * rows}, 1);
    sheet.setFillColor(gfx::Color(0.75, 0.8, 0.85));
    sheet.fillAll();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const gfx::Image image = CustomImageMaker::customImage(names[i]);
        ASSERT_FALSE(image.isNull());
        const gfx::Size s = image.size();
        // Fits the longer side into the cell less 10, so a 300 by 300 picture is scaled by 170 /
        // 300 and centred with 5 left on each side. At index 9 it lands in column 2, row 1, at x
        // 365 and y 185.
        const double scale = (cell - 10) / std::max(s.width, s.height);
        const double x = static_cast<double>(i % columns) * cell + (cell - s.width * scale) / 2;
        const double y = static_cast<double>(i / columns) * cell + (cell - s.height * scale) / 2;
        sheet.drawImage(image, {x, y, s.width * scale, s.height * scale});
        EXPECT_TRUE(CustomImageMaker::sharedInstance().isImageExist(names[i]));
    }
    ASSERT_TRUE(
        sheet.takeImage().writePNG(kvtest::Environment::outputDir() / "framework_pictograms.png"));
}

TEST_F(PictogramsTest, AProfessionalTileLosesItsProNameWhenScored) {
    CustomSetting::sharedInstance().setExamMode(ExamModeProfessional);
    auto tile = std::make_shared<CheckItemView>();
    tile->initNewViewWithFrame_itemName_itemImg_itemScore({10, 20, 120, 500}, "Flashlight",
                                                          "checkup_test_flash_pro", -1);
    // The height passed in is ignored: 500 becomes 120 + 56 = 176, the width plus the gap of 7 and
    // the title box of 49.
    EXPECT_EQ(tile->frame(), gfx::Rect(10, 20, 120, 176));
    EXPECT_TRUE(tile->itemImg()->image().sameAs(gfx::Image::named("checkup_test_flash_pro")) ||
                !tile->itemImg()->image().isNull());
    EXPECT_EQ(tile->imageName(), "checkup_test_flash_pro");
    tile->setScore(CheckScorePassed);
    // A score takes the professional part off the name, and the picture shown is then that name
    // with a pass or abnormal ending.
    EXPECT_EQ(tile->imageName(), "checkup_test_flash");
    EXPECT_EQ(tile->itemImg()->image().pixel(94, 94),
              gfx::Image::named("checkup_test_flash_pass").pixel(94, 94));
    EXPECT_TRUE(os::UserDefaults::standard().boolForKey("isNewTest"));
    // Back to untested: the picture stays.
    const gfx::Image shown = tile->itemImg()->image();
    tile->setScore(CheckScoreNotTested);
    EXPECT_TRUE(tile->itemImg()->image().sameAs(shown));
    EXPECT_EQ(tile->getScore(), CheckScoreNotTested);
    tile->setScore(CheckScoreFailed);
    EXPECT_EQ(tile->itemImg()->image().pixel(94, 94),
              gfx::Image::named("checkup_test_flash_abnormal").pixel(94, 94));
    // The mode's title colour.
    tile->setupObjectsWithExamMode(ExamModeProfessional);
    EXPECT_EQ(tile->itemNameLabel()->textColor(), gfx::Color::white());
    tile->setupObjectsWithExamMode(ExamModeGeneral);
    EXPECT_EQ(tile->itemNameLabel()->textColor(), gfx::Color::black());
}

// A title shrinks only when it does not fit its tile's title box at 14 points, and only as far as
// its longest word needs; every title starts at the top of the box and draws at the size it has.
TEST_F(PictogramsTest, ATitleShrinksOnlyWhenItDoesNotFit) {
    const char* titles[] = {
        "Multi-Touch",      "Earphones",           "Speaker",
        "Front Microphone", "Fingerabdrucksensor", "Druckempfindliche Berührung"};
    for (const double w : {72.0, 96.0}) {
        for (const char* title : titles) {
            SCOPED_TRACE(std::to_string(w) + " " + title);
            auto tile = std::make_shared<CheckItemView>();
            tile->initNewViewWithFrame_itemName_itemImg_itemScore({0, 0, w, w}, title,
                                                                  "checkup_test_flash", -1);
            const auto& label = *tile->itemNameLabel();
            EXPECT_DOUBLE_EQ(label.frame().y(), w + 7);
            EXPECT_LE(label.frame().width(), w);
            EXPECT_LE(label.frame().height(), 49);
            // A scale of 1 means the label already carries the reduced font; a smaller value would
            // shrink the text a second time when drawn.
            EXPECT_DOUBLE_EQ(label.fontScaleForBounds(), 1) << "shrunk again in its own box";
            // The widest word on one line at 14 points.
            double widest = 0;
            for (const char* word : {"Multi-Touch", "Earphones", "Speaker", "Microphone",
                                     "Fingerabdrucksensor", "Druckempfindliche"}) {
                // Takes the words this title contains, so the widest one sets the limit. Front is
                // not in the list; Microphone, in the same title, is the wider word.
                if (std::string(title).find(word) == std::string::npos) continue;
                ui::Label one(gfx::Rect(0, 0, 1000, 49));
                one.setFont(gfx::Font::boldSystemFont(14));
                one.setNumberOfLines(1);
                one.setText(word);
                widest = std::max(widest, one.sizeThatFits({0, 0}).width);
            }
            const double size = label.font().pointSize();
            // Width grows in step with point size, so a word 112 wide at 14 points needs 14 * 96 /
            // 112 = 12 points in a box of 96. A word narrower than the box would give more than 14
            // and is capped there. The tolerance is 0.84 points.
            EXPECT_NEAR(size, std::min(14.0, 14 * w / widest), 0.06 * 14);
            EXPECT_LE(size * widest / 14, w + 1);
        }
    }
}

TEST_F(PictogramsTest, ATileCellIsAsHighAsItsWidthPlusTheTitle) {
    EXPECT_EQ(CheckItemView::getViewHeightWithWidth(0), 0);
    // Without this case -5 would give 44, as the height is the width plus 49.
    EXPECT_EQ(CheckItemView::getViewHeightWithWidth(-5), 0);
    EXPECT_EQ(CheckItemView::getViewHeightWithWidth(120), 169);
}

TEST_F(PictogramsTest, TheAllPassedBadgeDrawsItselfOnce) {
    auto holder = std::make_shared<ui::View>(gfx::Rect(0, 0, 240, 240));
    holder->setBackgroundColor(gfx::Color(0.2, 0.4, 0.6));
    auto badge = std::make_shared<PassTestView>(gfx::Rect(20, 20, 200, 160));
    auto front = std::make_shared<ui::View>(gfx::Rect(0, 0, 10, 10));
    badge->addSubview(front);
    holder->addSubview(badge);
    const gfx::Image shot = holder->snapshot(1);
    ASSERT_TRUE(badge->isBuilt());
    // A square of 160 - 5 = 155 from the shorter side, centred: (200 - 155) / 2 = 22.5 and (160 -
    // 155) / 2 = 2.5.
    EXPECT_EQ(badge->circleLayerView()->frame(), gfx::Rect(22.5, 2.5, 155, 155));
    EXPECT_EQ(badge->subviews().back(), front) << "what was added before stays in front";
    EXPECT_EQ(badge->subviews().size(), 4u);
    holder->snapshot(1);
    EXPECT_EQ(badge->subviews().size(), 4u) << "later passes add nothing";
    // The white ring around the picture.
    const gfx::Color ring = shot.pixel(120, 23);
    EXPECT_GT(ring.r, 0.9);
    EXPECT_GT(ring.b, 0.9);
    ASSERT_TRUE(shot.writePNG(kvtest::Environment::outputDir() / "framework_pass_badge.png"));
}

TEST_F(PictogramsTest, TheTouchRecogniserFiresOnATouchAndFailsOnAMove) {
    auto view = std::make_shared<ui::View>(gfx::Rect(0, 0, 100, 100));
    window->addSubview(view);
    int fired = 0;
    view->addGestureRecognizer(
        std::make_shared<TouchGestureRecognizer>([&](ui::GestureRecognizer&) { ++fired; }));
    ui::Tester tester(window);
    const auto id = tester.touchDown({50, 50});
    EXPECT_EQ(fired, 1);
    tester.touchUp(id);
    EXPECT_EQ(fired, 1) << "once per touch sequence";
    const auto moved = tester.touchDown({50, 50});
    tester.touchMove(moved, {60, 60});
    tester.touchUp(moved);
    // The second touch counted when it went down; moving by 10 in both directions and lifting
    // added no third.
    EXPECT_EQ(fired, 2);
}

}  // namespace
