/*
 * Shows a dashboard of six tiles and keeps their figures current while it is on screen.
 * viewWillAppear measures the area and setCircleView builds the tiles in it; viewDidAppear then
 * fills in the figures and starts the timer, which viewDidDisappear drops. The tile index ties
 * everything together: it selects the entry of tileSpecs, the grid position, the button's tag, the
 * case in pushView and the block in updateChart, so a change of order has to be made in all of
 * these.
 */
#include "status/StatusViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Text.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "shell/ShellScreens.h"
#include "shell/TabShell.h"
#include "status/BillingPeriod.h"
#include "status/ChargeManager.h"
#include "status/NetworkMonitor.h"
#include "status/StatusBatteryViewController.h"
#include "status/StatusCPUViewController.h"
#include "status/StatusCircleView.h"
#include "status/StatusHDDViewController.h"
#include "status/StatusMemoryViewController.h"
#include "status/StatusNetworkViewController.h"
#include "status/StatusScreenSupport.h"
#include "status/StatusSpecViewController.h"
#include "ui/BarItems.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/Storyboard.h"

namespace {

struct TileSpec {
    const char* icon;
    const char* nameKey;
    const char* prefixKey;  // null: no prefix
    const char* suffix;
    gfx::Color line;
};

// A static inside the function is built at the first call, not during program start. The order of
// the entries is the tile index.
const std::array<TileSpec, 6>& tileSpecs() {
    static const std::array<TileSpec, 6> specs{{
        {"status_battery_icon.png",
         "LOCALIZE_STATUS_BATTERY",
         "LOCALIZE_STATUS_BATTERY_PREFIX",
         "",
         {0.6, 0.98, 0.44, 1}},
        {"status_hdd_icon.png",
         "LOCALIZE_STATUS_HDD",
         "LOCALIZE_COMMON_REMAINING",
         "GB",
         {0.94, 0.72, 0.14, 1}},
        {"status_cpu_icon.png",
         "LOCALIZE_STATUS_CPU",
         "LOCALIZE_STATUS_CPU_PREFIX",
         "%",
         {0.99, 0.46, 0.45, 1}},
        {"status_memory_icon.png",
         "LOCALIZE_STATUS_MEMORY",
         "LOCALIZE_COMMON_REMAINING",
         "%",
         {0.71, 0.30, 0.91, 1}},
        {"status_spec_icon.png", "LOCALIZE_STATUS_SPEC", nullptr, "", {0.28, 0.52, 0.93, 1}},
        {"status_network_icon.png",
         "LOCALIZE_STATUS_NETWORK",
         "LOCALIZE_COMMON_REMAINING",
         "MB",
         {0.98, 0.53, 0.42, 1}},
    }};
    return specs;
}

// The figure in the heading blue at 0.6 R, each unit's first occurrence at 0.3 R.
gfx::AttributedString styledFigure(const std::string& text, double R,
                                   std::initializer_list<const char*> units) {
    // Keeps the size at 1 point or more, even for a radius of 0, and takes the system font when
    // the named one is not available.
    auto font = [](double size) {
        const double points = std::max(size, 1.0);
        return gfx::Font::named("PingFangTC-Regular", points)
            .value_or(gfx::Font::systemFont(points));
    };
    // The whole text gets its style first and the units are changed on top of it, so the order
    // matters. With R = 50 the digits are 30 points and the units 15.
    gfx::AttributedString styled(text, status::textAttributes(font(0.6 * R), status::kTitleBlue));
    for (const char* unit : units) {
        // A unit that does not occur is skipped, so callers can pass every unit the formatter may
        // choose: in "12.5GB" only GB is found and made smaller.
        if (auto at = styled.find(unit))
            styled.addAttributes(status::textAttributes(font(0.3 * R)), *at,
                                 std::string(unit).size());
    }
    return styled;
}

}  // namespace

void StatusViewController::registerInStoryboard() {
    ui::Storyboard::registerClass<StatusViewController>(ShellScreens::kStoryboard, kIdentifier);
}

void StatusViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS"));
    view()->setBackgroundColor(gfx::Color::white());
    // The back item belongs to the screen underneath, so the empty title applies to the back
    // button of the detail screens pushed from here.
    navigationItem().setBackBarButtonItem(ui::BarButtonItem::withTitle(""));
    status::drawNavigationBarLine(*this);
}

// The size has to be stored before setCircleView, which computes the frames from it. Tiles are
// built once, so the size at the first appearance fixes their frames.
void StatusViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    isViewVisible_ = true;
    screenWidth_ = static_cast<float>(view()->frame().width());
    // The view is laid out under the bars only later: take the height it will have, less the
    // floating tab bar that covers its bottom.
    double height = std::min(view()->bounds().height(), status::contentHeight());
    // Nothing is taken off when there is no tab shell above. A view 800 high with a content height
    // of 700 and a bar of 60 gives 640.
    if (auto* navigation = navigationController()) {
        if (auto* shell = dynamic_cast<TabShell*>(navigation->parentViewController()))
            height -= shell->HEIGHT_TAB_BAR();
    }
    screenHeight_ = static_cast<float>(height);
    setTitleColour();
    // The view may be loaded before it has a navigation controller.
    status::drawNavigationBarLine(*this);
    setCircleView();
}

void StatusViewController::setTitleColour() {
    auto* navigation = navigationController();
    if (!navigation) return;
    // Each tab sets its own title colour on the bar the tabs share.
    gfx::TextAttributes attributes = navigation->navigationBar()->titleTextAttributes();
    // Only the colour is changed in the attributes just read, so a title font set elsewhere
    // survives.
    attributes.foregroundColor = status::kTitleBlue;
    navigation->navigationBar()->setTitleTextAttributes(attributes);
}

void StatusViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    status::recordScreen(*this, "Status");
    auto& settings = CustomSetting::sharedInstance();
    settings.showMakerIcon();
    settings.changeMakerButtonColor(status::kTitleBlue);
    // The repeating timer first fires after its interval, so without this call the figures would
    // stay as they were for 30 seconds.
    updateChart();
    startTimer();
    // Detail screens such as the specification page hide the floating bar, so it is brought back
    // once the dashboard is in front again.
    status::setFloatingTabBarHidden(*this, false);
}

void StatusViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Falls at the start of the transition, whereas the timer runs until the view has gone. For
    // that moment isViewVisible() is false while isRefreshing() can still be true.
    isViewVisible_ = false;
}

void StatusViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    // Nothing is read while another tab or a detail screen covers the dashboard.
    stopTimer();
}

// The controller owns the timer, so a strong pointer in the callback would form a cycle and keep
// both alive. shared_from_this also requires that the controller is already held by a shared_ptr.
void StatusViewController::startTimer() {
    std::weak_ptr<StatusViewController> weak =
        std::static_pointer_cast<StatusViewController>(shared_from_this());
    updateTimer_ = os::Timer::repeating(30.0, [weak](os::Timer&) {
        if (auto self = weak.lock()) self->updateChart();
    });
}

void StatusViewController::stopTimer() {
    updateTimer_.reset();
}

// Splits the area into two columns and three rows with equal gaps. For W = 400 and H = 620 the gap
// is 20, a tile is (400 - 60) / 2 = 170 wide and (620 - 80) / 3 = 180 high, and tile 3, in column
// 1 and row 1, starts at x = 210, y = 220.
void StatusViewController::setCircleView() {
    const float W = screenWidth_, H = screenHeight_;
    const float g = W / 20;
    const float a = (W - 3 * g) / 2;
    const float d = (H - 4 * g) / 3;
    std::weak_ptr<StatusViewController> weak =
        std::static_pointer_cast<StatusViewController>(shared_from_this());
    for (size_t i = 0; i < tiles_.size(); ++i) {
        // This runs at each appearance; skipping existing tiles prevents a second layer of tiles
        // and buttons.
        if (tiles_[i]) continue;
        const TileSpec& spec = tileSpecs()[i];
        const float x = g + static_cast<float>(i % 2) * (a + g);
        const float y = g + static_cast<float>(i / 2) * (d + g);
        const gfx::Rect frame(x, y, a, d);
        auto tile = StatusCircleView::initWithFrame(frame);
        tile->setIconName(spec.icon);
        tile->setChartName(CustomUtil::langStr(spec.nameKey));
        tile->setValuePrefix(spec.prefixKey ? CustomUtil::langStr(spec.prefixKey) : "");
        tile->setValueSuffix(spec.suffix);
        tile->setLineColor(spec.line);
        tile->setFrameAndBuild(frame);
        view()->addSubview(tile);
        // The button has the tile's frame and is added after it, so it lies on top and takes the
        // touch. Its tag carries the tile index to pushView.
        auto button = ui::Button::make();
        button->setFrame(frame);
        button->setTag(static_cast<int>(i));
        button->setAccessibilityLabel(CustomUtil::langStr(spec.nameKey));
        button->addAction(
            [weak](ui::Control& sender, const ui::Event*) {
                if (auto self = weak.lock()) self->pushView(static_cast<ui::Button&>(sender));
            },
            ui::ControlEvent::TouchUpInside);
        view()->addSubview(button);
        tiles_[i] = tile;
    }
}

// Makes a new detail screen for each tap. An unknown tag returns before the maker icon is hidden;
// viewDidAppear shows the icon again when the user comes back.
void StatusViewController::pushView(ui::Button& sender) {
    std::shared_ptr<ui::ViewController> screen;
    switch (sender.tag()) {
        case 0:
            screen = std::make_shared<StatusBatteryViewController>();
            break;
        case 1:
            screen = std::make_shared<StatusHDDViewController>();
            break;
        case 2:
            screen = std::make_shared<StatusCPUViewController>();
            break;
        case 3:
            screen = std::make_shared<StatusMemoryViewController>();
            break;
        case 4:
            screen = std::make_shared<StatusSpecViewController>();
            break;
        case 5:
            screen = std::make_shared<StatusNetworkViewController>();
            break;
        default:
            return;
    }
    CustomSetting::sharedInstance().hideMakerIcon();
    if (auto* navigation = navigationController()) navigation->pushViewController(screen, true);
}

// Averages the loads of one sample and returns a fraction, which updateChart multiplies by 100:
// 0.2, 0.4, 0.6 and 0.8 give 0.5. A missing or empty sample gives 0, which also avoids a division
// by zero.
float StatusViewController::getCPUUsage() {
    const auto loads = cpu_.sample();
    if (!loads || loads->empty()) return 0;
    double sum = 0;
    for (float load : *loads) sum += load;
    return static_cast<float>(sum / static_cast<double>(loads->size()));
}

// Takes the entry at index 4 of the reading, or 0 when no reading could be made.
int64_t StatusViewController::getMemFree() {
    const auto reading = status::memoryReading();
    return reading ? (*reading)[4] : 0;
}

std::string StatusViewController::runningTimeText(int minutes) {
    // 680 minutes while there is no estimate.
    if (minutes < 1) minutes = 680;
    // 135 minutes read "02h15m" and the 680 of the missing estimate "11h20m". Hours do not wrap at
    // a day: 1500 minutes read "25h00m".
    return os::format("%02dh%02dm", minutes / 60, minutes % 60);
}

// setCircleView makes the tiles in one pass, so testing the first is enough to know that they
// exist. They share one size, so the first tile's radius also sets the font sizes of the others.
void StatusViewController::updateChart() {
    if (!tiles_[0]) return;
    const double R = tiles_[0]->radius();

    // Battery: running time left (the recorder, made first, holds the battery's monitoring on).
    const int minutes = ChargeManager::getInstance()->getEstRunningTime();
    const float level = hw::Device::current().battery().level();
    // A negative level draws a full ring instead of a negative share; 0.45 gives 45.
    tiles_[0]->setProgressValue_customString(level < 0 ? 100.0f : level * 100.0f,
                                             styledFigure(runningTimeText(minutes), R, {"h", "m"}));

    // Storage.
    const uint64_t total = CustomUtil::getSpaceRawSize();
    const uint64_t free = CustomUtil::getSpaceRawFreeSize();
    // The share is a whole-number division that drops the fraction: 50 free of 128 gives 5000 /
    // 128 = 39. The test for a total of 0 keeps it from dividing by zero.
    tiles_[1]->setProgressValue_customString(
        total == 0 ? 0.0f : static_cast<float>(free * 100 / total),
        styledFigure(CustomUtil::getFormattedSizeFloor(free), R, {"TB", "GB", "MB", "KB"}));

    // CPU: the busy share since the previous refresh.
    const float usage = getCPUUsage() * 100.0f;
    // The ring gets the exact share and the text a rounded one: 37.6 is written as "38".
    tiles_[2]->setProgressValue_valueString(usage, os::format("%.0f", usage));

    // Memory.
    const int64_t memFree = getMemFree();
    const auto physical = static_cast<double>(hw::Device::current().system().physicalMemory());
    // The free amount becomes a double before it is multiplied, so the share keeps its fraction.
    tiles_[3]->setProgressValue_customString(
        physical > 0 ? static_cast<float>(double(memFree) * 100 / physical) : 0.0f,
        styledFigure(getFormattedSize(memFree), R, {"GB", "MB", "KB"}));

    // Specification: no figure.
    tiles_[4]->setProgressValue_valueString(100, "");

    // Network: cellular data left in the billing period.
    auto monitor = NetworkMonitor::getInstance();
    const int64_t quota = monitor->getQuota();
    // Worked out again at each refresh, so a new billing period is picked up while the dashboard
    // stays open.
    const BillingPeriod period = BillingPeriod::currentForPayday(monitor->getPayday());
    const int64_t used = monitor->getUsageFrom_To_Type(period.from, period.to, "CELLULAR");
    const int64_t left = quota - used;
    // Usage above the quota makes the remainder negative, and both ring and text then show 0. With
    // a quota of 1000 and 250 used, the ring gets 75 and the formatter, which takes bytes, gets
    // 750 * 1024 = 768000. Without a quota the ring stays at 0.
    tiles_[5]->setProgressValue_customString(
        quota > 0 ? static_cast<float>(std::max<int64_t>(0, left) * 100.0 / double(quota)) : 0.0f,
        styledFigure(getFormattedSize(left > 0 ? left * 1024 : 0), R, {"GB", "MB", "KB"}));
}
