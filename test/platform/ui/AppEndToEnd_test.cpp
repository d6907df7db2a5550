// A small app on the toolkit: a tab bar of two navigation stacks (a status list that pushes a
// detail screen, and a check screen that presents an alert), launched through the application
// object, driven with the Tester and photographed.
#include "ControllerTest.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

using namespace ui;

namespace {

// Draws a 21-point circle with a 2-point margin on each side of a 25-point square, at three pixels
// per point. In template mode only the shape counts and the tint supplies the colour, so the
// colour passed in is not what appears in the bar.
Image tabIcon(const Color& color) {
    gfx::Context ctx({25, 25}, 3);
    ctx.setFillColor(color);
    ctx.fillEllipse({2, 2, 21, 21});
    return ctx.takeImage().withRenderingMode(gfx::RenderingMode::AlwaysTemplate);
}

// Shows one row of the list as "item: value". The item is kept only as the screen's title, which
// the label reads back when the view loads.
class DetailScreen : public ViewController {
  public:
    DetailScreen(std::string item, std::string value) : value_(std::move(value)) {
        setTitle(std::move(item));
    }
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        auto label = std::make_shared<Label>(Rect{20, 140, 350, 40});
        label->setText(title() + ": " + value_);
        label->setFont(Font::boldSystemFont(28));
        view()->addSubview(label);
    }

  private:
    std::string value_;
};

// Supplies its own table and acts as that table's data source and delegate. Selecting a row pushes
// a detail screen, so it has to sit inside a navigation controller.
class StatusList : public ViewController, public TableViewDataSource, public TableViewDelegate {
  public:
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Battery", "98%"}, {"Storage", "112 GB free"}, {"Network", "Wi-Fi"}};

    StatusList() { setTitle("Status"); }
    // Makes the table itself the controller's view. It needs a shared owner to already exist, so
    // it cannot run from the constructor.
    void loadView() override {
        auto table = std::make_shared<TableView>(Screen::main().bounds());
        table->setDataSource(std::static_pointer_cast<StatusList>(shared_from_this()));
        table->setDelegate(std::static_pointer_cast<StatusList>(shared_from_this()));
        setView(table);
    }
    long tableView_numberOfRowsInSection(TableView&, long) override {
        return static_cast<long>(rows.size());
    }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& t,
                                                                   const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("status");
        // A recycled cell may still show another row, which is why both texts and the accessory
        // are set below for new and reused cells alike.
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "status");
        const auto& [name, value] = rows[static_cast<size_t>(ip.row)];
        cell->textLabel()->setText(name);
        cell->detailTextLabel()->setText(value);
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    void tableView_didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        // Clears the highlight before pushing, so the row is not still selected when the user
        // comes back.
        t.deselectRowAtIndexPath_animated(ip, true);
        const auto& [name, value] = rows[static_cast<size_t>(ip.row)];
        navigationController()->pushViewController(std::make_shared<DetailScreen>(name, value),
                                                   true);
    }
};

// Offers a button that asks for confirmation and a label that shows the answer.
class CheckHome : public ViewController {
  public:
    // Null until the view has loaded.
    std::shared_ptr<Label> result;
    CheckHome() { setTitle("Check"); }
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white(0.95));
        auto start = std::make_shared<Button>(Rect{95, 300, 200, 50}, Button::Type::Custom);
        start->setTitle("Start Check");
        start->setTitleColor(Color::white());
        start->setBackgroundColor(Color::rgb255(31, 122, 183));
        start->layer().setCornerRadius(12);
        // The button lives in this controller's view, so a strong pointer in its action would keep
        // the controller alive in a cycle.
        std::weak_ptr<ViewController> weak = weak_from_this();
        start->addAction(
            [weak](Control&, const Event*) {
                if (auto self = std::static_pointer_cast<CheckHome>(weak.lock())) self->ask();
            },
            ControlEvent::TouchUpInside);
        view()->addSubview(start);
        result = std::make_shared<Label>(Rect{20, 380, 350, 30});
        result->setTextAlignment(TextAlignment::Center);
        view()->addSubview(result);
    }
    // Presents the question and returns at once; the answer arrives later through one of the two
    // handlers. The label must exist by now, which holds because the button is created while the
    // view loads.
    void ask() {
        auto alert = AlertController::alertControllerWithTitle_message_preferredStyle(
            "Start the check?", "Keep the phone on a table for ten seconds.",
            AlertControllerStyle::Alert);
        // The handlers hold the label weakly, so an answer that arrives after the screen has gone
        // does nothing.
        std::weak_ptr<Label> label = result;
        alert->addAction(AlertAction::actionWithTitle_style_handler(
            "Cancel", AlertActionStyle::Cancel, [label](AlertAction&) {
                if (auto l = label.lock()) l->setText("Not now");
            }));
        alert->addAction(AlertAction::actionWithTitle_style_handler(
            "Start", AlertActionStyle::Default, [label](AlertAction&) {
                if (auto l = label.lock()) l->setText("Check started");
            }));
        presentViewController(alert, true);
    }
};

// Builds the whole interface at launch and keeps the window, tabs and check screen as members, so
// that they outlive the launch call and the test can inspect them.
class SmallApp : public ApplicationDelegate {
  public:
    std::shared_ptr<Window> window;
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<CheckHome> check;
    bool application_didFinishLaunchingWithOptions(Application& app, const os::Value&) override {
        window = std::make_shared<Window>(Screen::main().bounds());
        window->setBackgroundColor(Color::white());
        auto status = NavigationController::make(std::make_shared<StatusList>());
        // This tab fills in the item its controller already has, while the other one replaces the
        // item outright, so both ways are exercised.
        status->tabBarItem()->setTitle("Status");
        status->tabBarItem()->setImage(tabIcon(Color::black()));
        check = std::make_shared<CheckHome>();
        auto checkNav = NavigationController::make(check);
        checkNav->setTabBarItem(TabBarItem::make("Check", tabIcon(Color::black())));
        checkNav->navigationBar()->setTintColor(Color::rgb255(31, 122, 183));
        tabs = std::make_shared<TabBarController>();
        // The order sets the indices: the status stack is 0 and the check stack is 1.
        tabs->setViewControllers({status, checkNav});
        tabs->setSelectedIndex(0);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        app.setStatusBarStyle(StatusBar::Style::DarkContent);
        return true;
    }
};

class AppEndToEndTest : public ControllerTest {};

}  // namespace

// Walks one session from launch to the last screenshot. Each step starts from the screen the
// previous one left, so the order matters, and the interface is settled after each tap before
// anything is checked.
TEST_F(AppEndToEndTest, TabsStacksAndAnAlertDrivenLikeAPerson) {
    auto app = std::make_shared<SmallApp>();
    ASSERT_TRUE(Application::shared().launch(app));
    // Made without a window, so it has to find the application's own; the check below confirms
    // that it does.
    Tester t;
    t.settle();
    ASSERT_EQ(t.window(), app->window.get());
    // The texts read from top to bottom: the bar title, each row's name and value, then the two
    // tab titles. That is why "Status" appears twice.
    EXPECT_EQ(t.visibleTexts(),
              (std::vector<std::string>{"Status", "Battery", "98%", "Storage", "112 GB free",
                                        "Network", "Wi-Fi", "Status", "Check"}));

    // Into the detail and back.
    t.tap("Storage");
    t.settle();
    EXPECT_TRUE(t.isShowing("Storage: 112 GB free"));
    auto detailShot = kvtest::Environment::outputDir() / "ui-e2e-detail.png";
    EXPECT_TRUE(t.writeScreenshot(detailShot));
    auto back = t.findByIdentifier("back");
    // Ends the test here if the button is missing, since the following lines dereference it.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->displayedText(), "Status");  // it names the list
    t.tap(*back);
    t.settle();
    EXPECT_TRUE(t.isShowing("Battery"));
    EXPECT_FALSE(t.isShowing("Storage: 112 GB free"));

    // The other tab keeps its own stack; its button asks first.
    t.tap("Check");
    t.settle();
    EXPECT_EQ(app->tabs->selectedIndex(), 1u);
    // Screens on the tab that is not selected must not count as showing.
    EXPECT_FALSE(t.isShowing("Battery"));
    EXPECT_TRUE(t.writeScreenshot(kvtest::Environment::outputDir() / "ui-e2e-check.png"));
    t.tap("Start Check");
    t.settle();
    ASSERT_TRUE(t.isAlertShowing());
    EXPECT_EQ(t.alertTitle(), "Start the check?");
    // One capture serves both the saved picture and the pixel checks, so they describe the same
    // moment.
    auto alertShot = t.screenshot();
    EXPECT_TRUE(alertShot.writePNG(kvtest::Environment::outputDir() / "ui-e2e-alert.png"));
    // The alert is a light panel in the middle over a dimmed screen.
    EXPECT_TRUE(near(pixelAt(alertShot, 100, 366), Px{247, 247, 247, 255}, 6));
    // This point lies outside the panel, on the screen's own background. That is white at 0.95,
    // about 242 of 255, so a red value under 170 can only come from the dimming.
    Px dimmed = pixelAt(alertShot, 20, 600);
    EXPECT_LT(dimmed.r, 170);

    EXPECT_TRUE(t.tapAlertAction("Start"));
    t.settle();
    EXPECT_FALSE(t.isAlertShowing());
    // The label was changed by the alert's handler, so this covers the way from the tap back to
    // the screen below.
    EXPECT_TRUE(t.isShowing("Check started"));

    // Back to the first tab: its stack is where it was left.
    t.tap("Status");
    t.settle();
    EXPECT_TRUE(t.isShowing("Battery"));
    auto finalShot = kvtest::Environment::outputDir() / "ui-e2e-status.png";
    EXPECT_TRUE(t.writeScreenshot(finalShot));
    // The screen is the launched device's (its profile's size), three pixels per point.
    auto img = Image::fromFile(finalShot);
    Size screen = Screen::main().bounds().size;
    // At three pixels per point, 393 by 852 points must give a picture of 1179 by 2556 pixels.
    EXPECT_EQ(screen, (Size{393, 852}));
    EXPECT_EQ(img.size(), (Size{screen.width * 3, screen.height * 3}));
}
