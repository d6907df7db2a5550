#include "tester/Tester.h"

#include "UITest.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "ui/Button.h"
#include "ui/Label.h"

using namespace ui;

namespace {
class TesterTest : public UITest {
  protected:
    void SetUp() override {
        window = makeWindow();
        title = std::make_shared<Label>(Rect{20, 100, 200, 30});
        title->setText("Battery");
        right = std::make_shared<Label>(Rect{250, 101, 100, 30});
        right->setText("98%");
        button = std::make_shared<Button>(Rect{20, 300, 150, 44});
        button->setTitle("Start");
        button->setTag(7);
        hidden = std::make_shared<Label>(Rect{20, 400, 200, 30});
        hidden->setText("Secret");
        hidden->setHidden(true);
        clipped = std::make_shared<View>(Rect{0, 500, 50, 50});
        clipped->setClipsToBounds(true);
        auto away = std::make_shared<Label>(Rect{100, 0, 100, 30});  // outside its clipping parent
        away->setText("Clipped away");
        clipped->addSubview(away);
        for (auto& v : std::vector<std::shared_ptr<View>>{title, right, button, hidden, clipped})
            window->addSubview(v);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Label> title, right, hidden;
    std::shared_ptr<Button> button;
    std::shared_ptr<View> clipped;
};
}  // namespace

TEST_F(TesterTest, FindsOnlyWhatAPersonCouldSee) {
    Tester t(window);
    struct Case {
        const char* text;
        bool exact;
        bool found;
    };
    for (const Case& c : {Case{"Battery", true, true}, Case{"Batt", true, false},
                          Case{"Batt", false, true}, Case{"Start", true, true},
                          Case{"Secret", true, false}, Case{"Clipped away", true, false}}) {
        EXPECT_EQ(t.findByText(c.text, c.exact) != nullptr, c.found) << c.text;
    }
    EXPECT_EQ(t.findByTag(7), button);
    EXPECT_EQ(t.find<Button>(), button);
    EXPECT_EQ(t.findAll<Label>().size(), 3u);  // title, right and the button's title label
    EXPECT_EQ(t.find<Label>([](const Label& l) { return l.text() == "98%"; }), right);
}

TEST_F(TesterTest, ReadsTheScreenInReadingOrder) {
    Tester t(window);
    EXPECT_EQ(t.visibleTexts(), (std::vector<std::string>{"Battery", "98%", "Start", "Start"}));
    right->setAlpha(0);
    EXPECT_EQ(t.screenText(), "Battery\nStart\nStart");
}

TEST_F(TesterTest, TapsAndHoldsThroughHitTesting) {
    Tester t(window);
    int taps = 0;
    double downAt = 0, upAt = 0;
    button->addAction([&](Control&, const Event*) { ++taps; }, ControlEvent::TouchUpInside);
    button->addAction([&](Control&, const Event* e) { downAt = e->timestamp; },
                      ControlEvent::TouchDown);
    button->addAction([&](Control&, const Event* e) { upAt = e->timestamp; },
                      ControlEvent::TouchUpInside);
    EXPECT_EQ(t.tap("Start"), button);  // the label inside does not take touches
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(t.tap("Nothing like this"), nullptr);
    EXPECT_EQ(taps, 1);
    t.pressAndHold(*button, 1.5);
    EXPECT_EQ(taps, 2);
    EXPECT_NEAR(upAt - downAt, 1.5, 1e-6);

    // A view on top gets the tap instead.
    auto cover = std::make_shared<View>(Rect{0, 290, 390, 60});
    window->addSubview(cover);
    EXPECT_EQ(t.tap(*button), cover);
    EXPECT_EQ(taps, 2);
}

TEST_F(TesterTest, AGlanceSeesWhatTheAppChangesThroughTheLoopOrATap) {
    Tester t(window);
    button->addAction([&](Control&, const Event*) { title->setText("Tapped"); },
                      ControlEvent::TouchUpInside);
    const Tester::Glance glance(t);
    EXPECT_TRUE(t.isShowing("Battery"));
    // Work the loop runs, a tap the Tester makes and a step of the clock each make a new look.
    os::RunLoop::main().post([&] { right->setText("97%"); });
    EXPECT_FALSE(t.isShowing("97%"));
    t.settle();
    EXPECT_TRUE(t.isShowing("97%"));
    EXPECT_FALSE(t.isShowing("98%"));
    t.tap("Start");
    EXPECT_TRUE(t.isShowing("Tapped"));
    EXPECT_FALSE(t.isShowing("Battery"));
    right->setHidden(true);  // behind the Tester's back: the glance keeps its look
    EXPECT_TRUE(t.isShowing("97%"));
    t.wait(0.1);
    EXPECT_FALSE(t.isShowing("97%"));
}

TEST_F(TesterTest, WithoutAGlanceEveryQuestionLooksAgain) {
    Tester t(window);
    EXPECT_TRUE(t.isShowing("Battery"));
    title->setText("Charging");
    EXPECT_TRUE(t.isShowing("Charging"));
    {
        const Tester::Glance glance(t);
        EXPECT_TRUE(t.isShowing("Charging"));
    }
    title->setHidden(true);
    EXPECT_FALSE(t.isShowing("Charging"));
}
