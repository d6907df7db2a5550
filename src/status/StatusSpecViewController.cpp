/*
 * Builds a scrolling page of title and value rows when the view loads. viewDidLoad takes the
 * screen size, getSpecInformation fills specDict_ from several sources, and setupView turns that
 * map into rows from top to bottom, so the three steps need this order. A later source overwrites
 * an earlier one under the same key. The labels hold finished text, so changing the map afterwards
 * does not alter a page already built.
 */
#include "status/StatusSpecViewController.h"

#include <array>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "hw/Device.h"
#include "os/Format.h"
#include "os/UserDefaults.h"
#include "os/Value.h"
#include "status/StatusScreenSupport.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace {

constexpr const char* kSpecDefaultsKey = "UserDefaultDeviceSpecification";

// Turns the two characters backslash and n, as they stand in the stored text, into one real line
// feed. For the four characters a, \, n, b the match is at 1, the result has three characters and
// the search resumes at 2, just past the inserted line feed.
std::string withLineBreaks(std::string text) {
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

struct SpecRow {
    const char* titleKey;
    const char* specKey;  // null: filled in by the page itself
};

}  // namespace

// Looks the key up with find rather than operator[], so asking for an unknown key adds no empty
// entry and the method can stay const.
std::string StatusSpecViewController::specValue(const std::string& key) const {
    auto found = specDict_.find(key);
    return found == specDict_.end() ? std::string() : found->second;
}

void StatusSpecViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    screenWidth_ = static_cast<float>(status::screenWidth());
    screenHeight_ = static_cast<float>(status::contentHeight());
    getSpecInformation();
    setupView();
}

void StatusSpecViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    status::setFloatingTabBarHidden(*this, true);
}

void StatusSpecViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // The bar returns only when this screen itself leaves the navigation stack. When another
    // screen is pushed over it, the bar stays hidden.
    if (isMovingFromParentViewController()) status::setFloatingTabBarHidden(*this, false);
}

void StatusSpecViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    status::recordScreen(*this, "StatusSpec");
    setTitle(CustomUtil::langStr("LOCALIZE_PAGETITLE_STATUS_SPEC"));
}

// Rebuilds the map from nothing in a fixed order: database rows, hardware support, the catalogue's
// screen facts, then the server's facts. Moving a block changes which source wins for a shared
// key. A key that no source fills is shown as an empty value.
void StatusSpecViewController::getSpecInformation() {
    const std::string sup = CustomUtil::langStr("LOCALIZE_STATUSSPEC_SUPPORTED");
    const std::string unsup = CustomUtil::langStr("LOCALIZE_STATUSSPEC_UNSUPPORTED");
    mach_ = CustomUtil::getMachRawName();
    specDict_.clear();

    for (const auto& [key, text] : CustomSetting::machSpecRows(mach_)) {
        std::string value = withLineBreaks(text);
        // The stored dimension has no unit, so "6.1" becomes "6.1 Inch" here. The catalogue's own
        // figure replaces it further down when there is one.
        if (key == "SCREEN_DIMENSION") value = os::format("%@ Inch", value);
        specDict_[key] = value;
    }

    // Asks the catalogue by the raw machine name and answers with one of the two localized texts,
    // so the map holds text ready for display and not flags.
    auto supported = [&](DeviceHardware kind) {
        return iDeviceUtil::isHardware_supported(kind, mach_) ? sup : unsup;
    };
    namespace kind = DeviceHardwareKind;
    specDict_["SCREEN_3DTOUCH"] = supported(kind::ThreeDTouch);
    // Written as supported for every model, without asking the catalogue.
    specDict_["SCREEN_MULTITOUCH"] = sup;
    specDict_["SENSOR_GSENSOR"] = supported(kind::Accelerometer);
    specDict_["SENSOR_GYROSCOPE"] = supported(kind::Gyroscope);
    specDict_["SENSOR_LIGHT"] = supported(kind::AmbientLightSensor);
    specDict_["SENSOR_MAGNETIC"] = supported(kind::Compass);
    specDict_["SENSOR_PROXIMITY"] = supported(kind::Proximity);
    specDict_["SENSOR_BAROMETER"] = supported(kind::Barometer);

    // This lookup goes by market name, so the raw name is converted first. Without a result, the
    // screen rows from the database stay as they are.
    const auto screen = iDeviceUtil::getScreenInformationWithMarketName(
        iDeviceUtil::rawMachNameToMarketName(mach_));
    if (screen) {
        const auto& info = *screen;
        specDict_["SCREEN_DIMENSION"] = os::format("%.1f Inch", info[0]);
        // The casts give %d the int it needs and drop any fraction. With info[2] = 2532, info[1] =
        // 1170 and info[4] = 460 the text is "2532x1170 @ 460 PPI".
        specDict_["SCREEN_RESOLUTION"] =
            os::format("%dx%d @ %d PPI", static_cast<int>(info[2]), static_cast<int>(info[1]),
                       static_cast<int>(info[4]));
    }

    os::Value server;
    // The callback gets the specification by reference. If it is empty or not an object, the one
    // kept in user defaults is written into it, provided that one is an object. The outcome is
    // also put in a local, because the loop below runs after the callback has returned.
    CustomSetting::sharedInstance().modifyDeviceSpecification([&](os::Value& spec) {
        if (!spec.is_object() || spec.empty()) {
            const os::Value kept = os::UserDefaults::standard().objectForKey(kSpecDefaultsKey);
            if (kept.is_object()) spec = kept;
        }
        server = spec;
    });
    // Pairs of page key and server key. The left names must match the specKey strings in setupView
    // letter for letter, since specValue answers an unmatched key with an empty text.
    const std::array<std::pair<const char*, const char*>, 8> fromServer{{
        {"BASIC_DIMENSION", "DIMENSION"},
        {"BASIC_WEIGHT", "WEIGHT"},
        {"CAMERA_REAR", "CAMREAR"},
        {"CAMERA_REAR_TELEPHOTO", "CAMREARTEL"},
        {"CAMERA_REAR_WIDE", "CAMREARUWIDE"},
        {"CAMERA_REAR_RECORD_QUILITY", "CAMREAR_RECORD"},
        {"CAMERA_FRONT", "CAMFRONT"},
        {"CAMERA_FRONT_RECORD_QUILITY", "CAMFRONT_RECORD"},
    }};
    // Writes its key in either case, so a database row under one of these names gives way to the
    // server's value, or to "-" when the server sent none.
    for (const auto& [key, serverKey] : fromServer) {
        const bool has = server.is_object() && server.contains(serverKey);
        specDict_[key] = has ? os::stringValue(server[serverKey]) : "-";
    }
}

void StatusSpecViewController::setupView() {
    view()->setBackgroundColor(mainBackgroundColor_);
    const double w = screenWidth_;
    scroll_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, w, screenHeight_));
    scroll_->setShowsVerticalScrollIndicator(false);
    scroll_->setBounces(false);
    scroll_->setBackgroundColor(mainBackgroundColor_);
    view()->addSubview(scroll_);

    // Without a model name the parentheses stay, but with nothing between them.
    const std::string model =
        os::format("%@ (%@)", CustomUtil::getMachName(), CustomUtil::getModelName().value_or(""));
    const std::string system = hw::Device::current().systemVersion();
    struct Section {
        const char* titleKey;
        std::vector<SpecRow> rows;
    };
    const std::vector<Section> sections{
        {"LOCALIZE_STATUSSPEC_BASIC",
         {{"LOCALIZE_STATUSSPEC_BASIC_MODEL", nullptr},
          {"LOCALIZE_STATUSSPEC_BASIC_MACHINE", nullptr},
          {"LOCALIZE_STATUSSPEC_BASIC_DIMENSION", "BASIC_DIMENSION"},
          {"LOCALIZE_STATUSSPEC_BASIC_WEIGHT", "BASIC_WEIGHT"},
          {"LOCALIZE_STATUSSPEC_BASIC_OSVER", nullptr}}},
        {"LOCALIZE_STATUSSPEC_SCREEN",
         {{"LOCALIZE_STATUSSPEC_SCREEN_DIMENSION", "SCREEN_DIMENSION"},
          {"LOCALIZE_STATUSSPEC_SCREEN_RESOLUTION", "SCREEN_RESOLUTION"},
          {"LOCALIZE_STATUSSPEC_SCREEN_MULTITOUCH", "SCREEN_MULTITOUCH"},
          {"LOCALIZE_STATUSSPEC_SCREEN_3DTOUCH", "SCREEN_3DTOUCH"}}},
        {"LOCALIZE_STATUSSPEC_CAMERA",
         {{"LOCALIZE_CHECKLIST_CAMERA_BACK_TITLE", "CAMERA_REAR"},
          {"LOCALIZE_CHECKLIST_CAMERA_BACK_TELEPHOTO_TITLE", "CAMERA_REAR_TELEPHOTO"},
          {"LOCALIZE_CHECKLIST_CAMERA_BACK_ULTRA_WIDE_TITLE", "CAMERA_REAR_WIDE"},
          {"LOCALIZE_STATUSSPEC_CAMERA_RECORD_QUILITY_REAR", "CAMERA_REAR_RECORD_QUILITY"},
          {"LOCALIZE_CHECKLIST_CAMERA_FRONT_TITLE", "CAMERA_FRONT"},
          {"LOCALIZE_STATUSSPEC_CAMERA_RECORD_QUILITY_FRONT", "CAMERA_FRONT_RECORD_QUILITY"}}},
        {"LOCALIZE_STATUSSPEC_SENSOR",
         {{"LOCALIZE_STATUSSPEC_SENSOR_GSENSOR", "SENSOR_GSENSOR"},
          {"LOCALIZE_STATUSSPEC_SENSOR_GYROSCOPE", "SENSOR_GYROSCOPE"},
          {"LOCALIZE_STATUSSPEC_SENSOR_PROXIMITY", "SENSOR_PROXIMITY"},
          {"LOCALIZE_STATUSSPEC_SENSOR_LIGHT", "SENSOR_LIGHT"},
          {"LOCALIZE_STATUSSPEC_SENSOR_MAGNETIC", "SENSOR_MAGNETIC"},
          {"LOCALIZE_BAROMETERTEST_TITLE", "SENSOR_BAROMETER"}}},
    };

    // The running bottom edge of what has been laid out. Two rows of height 31 under the first
    // header take it from 0 to 38.4, 69.4 and 100.4.
    double offset = 0;
    for (const Section& section : sections) {
        auto header = std::make_shared<ui::View>(gfx::Rect(0, offset, w, 38.4));
        header->setBackgroundColor(gfx::Color{0.8, 0.8, 0.8, 1});
        // The label is inset by a twentieth of the width on both sides and ends at the header's
        // lower edge, as 6.4 + 32 = 38.4. For a width of 320 it starts at 16 and is 288 wide.
        auto label = std::make_shared<ui::Label>(gfx::Rect(w / 20, 6.4, w - 2 * w / 20, 32));
        label->setText(CustomUtil::langStr(section.titleKey));
        label->setFont(gfx::Font::boldSystemFont(16));
        label->setTextColor(gfx::Color{0.266, 0.426, 0.547, 1});
        label->setTextAlignment(gfx::TextAlignment::Left);
        header->addSubview(label);
        scroll_->addSubview(header);
        offset += 38.4;
        for (size_t i = 0; i < section.rows.size(); ++i) {
            const SpecRow& row = section.rows[i];
            std::string value;
            // Rows without a specKey are told apart by their title key. One that is neither the
            // model nor the machine gets the system version, so a further row of this kind needs
            // its own branch here.
            if (row.specKey) {
                value = specValue(row.specKey);
            } else if (std::string(row.titleKey) == "LOCALIZE_STATUSSPEC_BASIC_MODEL") {
                value = model;
            } else if (std::string(row.titleKey) == "LOCALIZE_STATUSSPEC_BASIC_MACHINE") {
                value = mach_;
            } else {
                value = system;
            }
            // The last row of a section gets no separator: with five rows, i = 4 asks whether 5 <
            // 5.
            auto item = createItem_value_offset_needLine(CustomUtil::langStr(row.titleKey), value,
                                                         static_cast<float>(offset),
                                                         i + 1 < section.rows.size());
            scroll_->addSubview(item);
            // A row's height depends on its wrapped text and is known only once it is built, so
            // the next position is read back from its frame.
            offset = item->frame().maxY();
        }
    }
    // Set after the loop, when the offset has reached the bottom of the last row.
    scroll_->setContentSize({w, offset});
}

// Lays out two columns with margins of w / 18. For w = 360 the margin is 20, the title gets (360 -
// 60) / 2 = 150, the value starts at 150 + 40 = 190 and gets 360 - 190 - 20 = 150. The value's
// place follows from the title's width after sizing, so the title label has to be finished first.
std::shared_ptr<ui::View> StatusSpecViewController::createItem_value_offset_needLine(
    const std::string& title, const std::string& value, float offset, bool needLine) {
    const double w = screenWidth_;
    const double m = w / 18;
    const gfx::Color text = CustomSetting::customColor(14);

    auto titleLabel = std::make_shared<ui::Label>(gfx::Rect(m, 7, (w - 3 * m) / 2, 0));
    titleLabel->setText(title);
    titleLabel->setFont(gfx::Font::systemFont(14));
    titleLabel->setTextColor(text);
    // Text and font are set before this call because the label starts with height 0 and the row's
    // height is later taken from its frame.
    CustomSetting::setLabel_withLines_alignment(*titleLabel, 0, gfx::TextAlignment::Left);
    const double titleWidth = titleLabel->frame().width();

    const double valueX = titleWidth + 2 * m;
    auto valueLabel = std::make_shared<ui::Label>(gfx::Rect(valueX, 7, w - valueX - m, 0));
    valueLabel->setText(value);
    valueLabel->setFont(gfx::Font::systemFont(14));
    valueLabel->setTextColor(text);
    CustomSetting::setLabel_withLines_alignment(*valueLabel, 0, gfx::TextAlignment::Right);
    // The value keeps its column's width so that it stays right aligned.
    valueLabel->setFrame({valueX, 7, w - valueX - m, valueLabel->frame().height()});

    // The taller label decides, with 7 points above and below: heights of 34 and 17 give a row of
    // 48.
    const double height = std::max(titleLabel->frame().height(), valueLabel->frame().height()) + 14;
    auto row = std::make_shared<ui::View>(gfx::Rect(0, offset, w, height));
    row->setBackgroundColor(mainBackgroundColor_);
    // Centring waits for the row's height. The shorter label moves to the middle while its
    // horizontal place is kept: a label 17 high in a row of 48 runs from 15.5 to 32.5.
    titleLabel->setCenter({titleLabel->center().x, height / 2});
    valueLabel->setCenter({valueLabel->center().x, height / 2});
    row->addSubview(titleLabel);
    row->addSubview(valueLabel);
    if (needLine) {
        // Lies inside the row's last point, so it adds nothing to the height that setupView stacks
        // by.
        auto line = std::make_shared<ui::View>(gfx::Rect(0.05 * w, height - 1, 0.9 * w, 1));
        line->setBackgroundColor(text);
        row->addSubview(line);
    }
    return row;
}
