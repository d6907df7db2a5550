// The plan panel as drawn: its rows one under the other inside the card, each caption, field, unit,
// pencil and switch where a person reads and taps it, the refusal message under the rows and the
// confirm bar on the keyboard's top edge while a field is edited.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomUtil.h"
#include "gfx/Image.h"
#include "os/Locale.h"
#include "status/NetworkMonitor.h"
#include "status/StatusNetworkManagementViewController.h"
#include "status/StatusNetworkViewController.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/Switch.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace kvtest {
namespace {

// What the panel shows, each found as a person sees it.
struct PlanPanelParts {
    std::shared_ptr<ui::Label> title, quotaCaption, paydayCaption, alarmCaption, unit, message;
    std::shared_ptr<ui::Button> close, quotaPencil, paydayPencil;
    std::vector<std::shared_ptr<ui::View>> lines;  // between the rows, top first
};

class PlanPanelPictureTest : public StatusScreenTest {
  protected:
    // The panel as the first visit's reminder opens it, answered "set up", or later the settings
    // button.
    std::shared_ptr<StatusNetworkManagementViewController> openPlanPanel() {
        screen_ = std::make_shared<StatusNetworkViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen_);
        if (tester().isAlertShowing())
            tester().tapAlertAction(
                CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_ALLOW"));
        else
            tester().tap(*navigation->navigationBar()->rightItemViews().at(1));
        runFor(1);
        return screen_->managementPanel();
    }
    PlanPanelParts partsOf(StatusNetworkManagementViewController& panel) {
        PlanPanelParts parts;
        const auto keyed = [](const char* key) { return CustomUtil::langStr(key); };
        std::vector<std::shared_ptr<ui::Button>> pencils;
        for (const auto& view : panel.view()->subviews()) {
            if (view->isHidden()) continue;
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
                const std::string text = label->text();
                if (text == keyed("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE"))
                    parts.title = label;
                if (text == keyed("LOCALIZE_STATUSNETWORK_SETTING_QUOTA"))
                    parts.quotaCaption = label;
                if (text == keyed("LOCALIZE_STATUSNETWORK_SETTING_SETTLE_DATE"))
                    parts.paydayCaption = label;
                if (text == keyed("LOCALIZE_STATUSNETWORK_SETTING_ALARM"))
                    parts.alarmCaption = label;
                if (text.find("MB") != std::string::npos) parts.unit = label;
                if (text.empty()) parts.message = label;
            } else if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
                if (button->accessibilityLabel() == "close")
                    parts.close = button;
                else if (button->currentImage())
                    pencils.push_back(button);
            } else if (!std::dynamic_pointer_cast<ui::Control>(view) &&
                       !std::dynamic_pointer_cast<ui::TextField>(view) &&
                       view->frame().height() <= 2) {
                parts.lines.push_back(view);
            }
        }
        const auto byTop = [](const auto& a, const auto& b) {
            return a->frame().minY() < b->frame().minY();
        };
        std::sort(pencils.begin(), pencils.end(), byTop);
        std::sort(parts.lines.begin(), parts.lines.end(), byTop);
        if (pencils.size() == 2) {
            parts.quotaPencil = pencils[0];
            parts.paydayPencil = pencils[1];
        }
        return parts;
    }

  private:
    std::shared_ptr<StatusNetworkViewController> screen_;
};

// The size a label's text is drawn at, after it shrank to fit.
double drawnPointSize(const ui::Label& label) {
    return label.font().pointSize() * label.fontScaleForBounds();
}

bool isWhite(const gfx::Color& c) {
    return coloursNear(c, gfx::Color::white(), 0.01);
}

using PlanViews = std::vector<const ui::View*>;

// The panel on a phone and a tablet: every part inside the card and clear of the others, the three
// rows one pitch apart with their captions at one left edge and their controls at one right edge,
// the lines half-way between the rows, the texts white and at their sizes.
TEST_F(PlanPanelPictureTest, EveryPartStandsInItsRowInsideTheCard) {
    // French names the payday with a long caption, which keeps the other captions' size too.
    struct Case {
        const char* profile;
        const char* language;
    };
    for (const auto& [profile, language] :
         {Case{"iphone-8", "en"}, Case{kCellularTablet, "en"}, Case{"iphone-8", "fr"}}) {
        SCOPED_TRACE(std::string(profile) + " " + language);
        useDevice(profile);
        os::Locale::current().chooseLanguage(language);
        auto panel = openPlanPanel();
        ASSERT_TRUE(panel);
        const PlanPanelParts p = partsOf(*panel);
        ASSERT_TRUE(p.title && p.quotaCaption && p.paydayCaption && p.alarmCaption && p.unit &&
                    p.message && p.close && p.quotaPencil && p.paydayPencil);
        ASSERT_EQ(p.lines.size(), 2u);
        const auto& quota = *panel->quotaField();
        const auto& payday = *panel->paydayField();
        const auto& alarm = *panel->alarmSwitch();
        for (const auto* label :
             {&p.title, &p.quotaCaption, &p.paydayCaption, &p.alarmCaption, &p.unit})
            EXPECT_TRUE(seenWhole(tester(), **label, (*label)->text()));
        for (const ui::View* v : PlanViews{p.close.get(), p.quotaPencil.get(), p.paydayPencil.get(),
                                           &quota, &payday, &alarm})
            EXPECT_TRUE(seenWhole(tester(), *v, "a control"));

        // Inside the card, clear of its edges, and clear of each other.
        const gfx::Rect card = panel->view()->bounds();
        const std::vector<std::pair<std::string, const ui::View*>> parts = {
            {"title", p.title.get()},
            {"close", p.close.get()},
            {"quota caption", p.quotaCaption.get()},
            {"quota field", &quota},
            {"unit", p.unit.get()},
            {"quota pencil", p.quotaPencil.get()},
            {"upper line", p.lines[0].get()},
            {"payday field", &payday},
            {"payday pencil", p.paydayPencil.get()},
            {"lower line", p.lines[1].get()},
            {"alarm switch", &alarm},
            {"message", p.message.get()}};
        for (size_t i = 0; i < parts.size(); ++i) {
            const gfx::Rect f = parts[i].second->frame();
            EXPECT_GT(f.width(), 0) << parts[i].first;
            EXPECT_GT(f.height(), 0) << parts[i].first;
            EXPECT_TRUE(card.insetBy(4, 4).contains(f)) << parts[i].first;
            EXPECT_TRUE(tester().isVisible(*parts[i].second)) << parts[i].first;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(f.intersects(parts[j].second->frame()))
                    << parts[i].first << " over " << parts[j].first;
        }
        // The captions beside a control end before it.
        EXPECT_LE(p.paydayCaption->frame().maxX(), payday.frame().minX());
        EXPECT_LE(p.alarmCaption->frame().maxX(), alarm.frame().minX());
        for (const auto* caption : {&p.paydayCaption, &p.alarmCaption})
            for (const auto& line : p.lines)
                EXPECT_FALSE((*caption)->frame().insetBy(0, 1).intersects(line->frame()));

        // The head: the close button as far in from the card's top as from its right, square.
        const gfx::Rect close = p.close->frame();
        EXPECT_NEAR(close.minY(), card.maxX() - close.maxX(), 1);
        EXPECT_NEAR(close.width(), close.height(), 0.5);
        EXPECT_LT(close.width(), card.width() / 6);
        EXPECT_GT(close.width(), 20);
        EXPECT_LE(p.title->frame().maxY(), p.quotaCaption->frame().minY());
        EXPECT_NEAR(p.title->frame().midY(), close.midY(),
                    1);  // level with each other

        // One left edge for the captions and the lines, one right edge for the pencils, the switch
        // and the lines, as far in from the card's right as the captions from its left.
        const double left = p.quotaCaption->frame().minX();
        const double right = alarm.frame().maxX();
        EXPECT_GT(left, 4);
        EXPECT_NEAR(card.maxX() - right, left, 1);
        for (const ui::View* v :
             PlanViews{p.paydayCaption.get(), p.alarmCaption.get(), p.message.get(), &quota,
                       p.lines[0].get(), p.lines[1].get()})
            EXPECT_NEAR(v->frame().minX(), left, 1);
        for (const ui::View* v : PlanViews{p.quotaPencil.get(), p.paydayPencil.get(),
                                           p.lines[0].get(), p.lines[1].get()})
            EXPECT_NEAR(v->frame().maxX(), right, 1);

        // The quota's row under its caption: field, unit and pencil side by side on one line, the
        // unit right after the field's digits and the pencil a few points on.
        EXPECT_LE(p.quotaCaption->frame().maxY(), quota.frame().minY());
        EXPECT_NEAR(p.unit->frame().minX(), quota.frame().maxX(), 1);
        EXPECT_LE(p.unit->frame().maxX(), p.quotaPencil->frame().minX());
        EXPECT_LT(p.quotaPencil->frame().minX() - p.unit->frame().maxX(), 10);
        EXPECT_GT(p.unit->frame().width(), 0.5 * p.quotaPencil->frame().width());
        EXPECT_LT(payday.frame().maxX(), p.paydayPencil->frame().minX());
        EXPECT_LT(p.paydayPencil->frame().minX() - payday.frame().maxX(), 10);
        EXPECT_GT(payday.frame().width(), p.paydayPencil->frame().width());

        // Each row's parts share its middle; the rows stand one pitch apart, the lines half-way.
        const double quotaRow = quota.frame().midY();
        for (const ui::View* v : PlanViews{p.unit.get(), p.quotaPencil.get()})
            EXPECT_NEAR(v->frame().midY(), quotaRow, 1);
        const double paydayRow = payday.frame().midY();
        for (const ui::View* v : PlanViews{p.paydayCaption.get(), p.paydayPencil.get()})
            EXPECT_NEAR(v->frame().midY(), paydayRow, 1);
        const double alarmRow = alarm.frame().midY();
        EXPECT_NEAR(p.alarmCaption->frame().midY(), alarmRow, 1);
        const double pitch = paydayRow - quotaRow;
        EXPECT_GT(pitch, alarm.frame().height());
        EXPECT_NEAR(alarmRow - paydayRow, pitch, 1);
        EXPECT_NEAR(quotaRow - p.quotaCaption->frame().midY(), pitch, 1);
        EXPECT_NEAR(p.lines[0]->frame().midY(), (quotaRow + paydayRow) / 2, 1);
        EXPECT_NEAR(p.lines[1]->frame().midY(), (paydayRow + alarmRow) / 2, 1);
        EXPECT_GE(p.message->frame().minY(), alarm.frame().maxY());
        // Pencils and fields fit their row, the pencils square and alike.
        for (const ui::View* v :
             PlanViews{&quota, &payday, p.quotaPencil.get(), p.paydayPencil.get()}) {
            EXPECT_LT(v->frame().height(), pitch);
            EXPECT_GT(v->frame().height(), pitch / 2);
        }
        EXPECT_NEAR(p.quotaPencil->frame().width(), p.quotaPencil->frame().height(), 0.5);
        EXPECT_NEAR(p.paydayPencil->frame().width(), p.quotaPencil->frame().width(), 0.5);
        EXPECT_NEAR(p.paydayPencil->frame().height(), p.quotaPencil->frame().height(), 0.5);

        // The texts: white, the captions and the unit at one size, the typed figures larger, the
        // title and the message smaller, all fitting their row.
        for (const auto* label :
             {&p.title, &p.quotaCaption, &p.paydayCaption, &p.alarmCaption, &p.unit})
            EXPECT_TRUE(isWhite((*label)->textColor())) << (*label)->text();
        EXPECT_TRUE(isWhite(quota.textColor()));
        EXPECT_TRUE(isWhite(payday.textColor()));
        // Without a plan the quota's field says that none is set.
        EXPECT_EQ(quota.text(), "");
        EXPECT_EQ(quota.placeholder(),
                  CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING"));
        // It reads light on the card's grey, not grey on grey.
        const gfx::Color hint = quota.placeholderColor();
        EXPECT_GT(std::min({hint.r, hint.g, hint.b}) * hint.a, 0.8);
        EXPECT_EQ(quota.keyboardType(), ui::KeyboardType::NumberPad);
        EXPECT_EQ(payday.keyboardType(), ui::KeyboardType::NumberPad);
        EXPECT_EQ(quota.textAlignment(), gfx::TextAlignment::Right);
        EXPECT_EQ(payday.textAlignment(), gfx::TextAlignment::Right);
        EXPECT_EQ(p.title->textAlignment(), gfx::TextAlignment::Center);
        const double caption = drawnPointSize(*p.quotaCaption);
        EXPECT_NEAR(drawnPointSize(*p.paydayCaption), caption, 0.5);
        EXPECT_NEAR(drawnPointSize(*p.alarmCaption), caption, 0.5);
        EXPECT_NEAR(drawnPointSize(*p.unit), caption, 0.5);
        EXPECT_GT(caption, 0.25 * pitch);
        EXPECT_LT(caption, 0.4 * pitch);
        for (const auto* field : {&quota, &payday}) {
            EXPECT_GT(field->font().pointSize(), 1.1 * caption);
            EXPECT_LT(field->font().pointSize(), 0.75 * field->frame().height());
        }
        EXPECT_LT(p.message->font().pointSize(), caption);
        EXPECT_GT(p.message->font().pointSize(), 0.7 * caption);
        EXPECT_EQ(p.title->font().name(), p.quotaCaption->font().name());
        EXPECT_EQ(quota.font().name(), p.quotaCaption->font().name());

        panel->closePressed();
        runFor(1);
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

// While a field is edited the confirm bar lies across the screen on the keyboard's top edge, darker
// than the card, its confirm button at the right with a white title read whole; a refused entry's
// message shows under the rows in yellow, on two lines where it needs them, without shrinking.
TEST_F(PlanPanelPictureTest, TheConfirmBarAndTheRefusalMessage) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        os::Locale::current().chooseLanguage(language);
        auto panel = openPlanPanel();
        ASSERT_TRUE(panel);
        const std::string confirm = CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM");
        EXPECT_FALSE(tester().isShowing(confirm));
        tester().tap(*panel->quotaField());
        runFor(0.5);
        auto shown = tester().findByText(confirm);
        ASSERT_TRUE(shown);
        auto done = std::dynamic_pointer_cast<ui::Button>(shown);
        if (!done && shown->superview())
            done = std::dynamic_pointer_cast<ui::Button>(shown->superview()->shared_from_this());
        ASSERT_TRUE(done);
        EXPECT_TRUE(seenWhole(tester(), *done, "the confirm button"));
        const ui::View* bar = done->superview();
        ASSERT_TRUE(bar);
        // Across the screen on the keyboard's top edge, over the card and the screen behind it.
        ASSERT_EQ(bar->superview(), panel->view()->window());
        const gfx::Rect screen = ui::Screen::main().bounds();
        const gfx::Rect card = panel->view()->bounds();
        EXPECT_NEAR(bar->frame().minX(), 0, 0.5);
        EXPECT_NEAR(bar->frame().width(), screen.width(), 0.5);
        EXPECT_NEAR(bar->frame().maxY(), ui::Keyboard::shared().frame().minY(), 0.5);
        EXPECT_NEAR(bar->frame().height(), 40, 0.5);
        // The 120-point button fills the bar's height at its right end, its title ending near
        // the right.
        const gfx::Rect button = done->frame();
        EXPECT_TRUE(bar->bounds().contains(button));
        EXPECT_NEAR(button.height(), bar->frame().height(), 0.5);
        EXPECT_NEAR(button.width(), 120, 0.5);
        EXPECT_NEAR(button.maxX(), bar->bounds().maxX(), 0.5);
        const auto title = done->titleLabel();
        ASSERT_TRUE(title);
        const double titleEnd = title->convertRect(title->bounds(), bar).maxX();
        EXPECT_GT(titleEnd, bar->bounds().maxX() - 20);
        EXPECT_LT(titleEnd, bar->bounds().maxX() - 4);
        EXPECT_EQ(done->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Right);
        EXPECT_TRUE(isWhite(done->currentTitleColor()));
        writeScreenshot(std::string("status-network-plan-confirm-") + language);
        // Drawn darker than the card, the card still its grey.
        const gfx::Image picture = panel->view()->snapshot(1);
        const gfx::Image onScreen = panel->view()->window()->snapshot(1);
        const gfx::Color barColour = onScreen.pixel(static_cast<int>(bar->frame().minX() + 20),
                                                    static_cast<int>(bar->frame().midY()));
        const gfx::Color cardColour =
            picture.pixel(static_cast<int>(card.minX() + 3), static_cast<int>(card.midY()));
        EXPECT_TRUE(coloursNear(cardColour, gfx::Color::white(0.67), 0.03));
        EXPECT_LT(barColour.r, cardColour.r - 0.08);
        EXPECT_GT(barColour.r, 0.4);
        // The lines between the rows are faint on the card, not white.
        for (const auto& line : partsOf(*panel).lines) {
            // The brightest row of pixels across it: a line between two rows of pixels is drawn
            // half in each.
            double on = 0;
            for (int dy = -1; dy <= 1; ++dy)
                on = std::max(on, picture
                                      .pixel(static_cast<int>(line->frame().midX()),
                                             static_cast<int>(line->frame().minY()) + dy)
                                      .r);
            EXPECT_GT(on, cardColour.r + 0.05);
            EXPECT_LT(on, 0.9);
        }

        tester().typeText("12a");
        tester().tap(*done);
        runFor(0.5);
        EXPECT_FALSE(tester().isShowing(confirm));
        const std::string refusal =
            CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_QUOTA_INVALID");
        auto message = std::dynamic_pointer_cast<ui::Label>(tester().findByText(refusal));
        ASSERT_TRUE(message);
        EXPECT_TRUE(seenWhole(tester(), *message, "the refusal"));
        EXPECT_GE(message->frame().minY(), panel->alarmSwitch()->frame().maxY());
        EXPECT_TRUE(coloursNear(message->textColor(), gfx::Color{1, 0.92, 0.55, 1}, 0.02));
        EXPECT_NEAR(message->fontScaleForBounds(), 1, 0.01);
        EXPECT_GE(message->numberOfLines(), 2);

        panel->closePressed();
        runFor(1);
        navigation->popViewControllerAnimated(false);
        runFor(1);
    }
}

// The panel opens on the stored plan: a quota of more than a thousand MB, the payday and the alarm
// switched on; a payday left empty is then saved as the 1st, and the field says so.
TEST_F(PlanPanelPictureTest, ThePanelOpensOnTheStoredPlan) {
    auto monitor = NetworkMonitor::getInstance();
    monitor->setQuota(20480);
    monitor->setPayday(15);
    monitor->setAlarm(true);
    auto panel = openPlanPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->quotaField()->text(), "20480");
    EXPECT_EQ(panel->paydayField()->text(), "15");
    EXPECT_TRUE(panel->alarmSwitch()->isOn());
    tester().tap(*panel->paydayField());
    runFor(0.2);
    while (!panel->paydayField()->text().empty()) tester().deleteBackward();
    tester().tap(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    runFor(0.5);
    EXPECT_EQ(panel->paydayField()->text(), "1");
    EXPECT_EQ(monitor->getPayday(), 1);
}

}  // namespace
}  // namespace kvtest
