/*
 * Runs the panel where the user sets the monthly quota, the payday and the alarm, and stores them
 * in NetworkMonitor. The stored settings are read on loading, and the controls are built from them
 * the first time the panel appears. Focusing a field brings up a confirm bar above the keyboard;
 * doneTyping then checks, limits and saves whichever field is being edited. The switch saves at
 * once. Closing goes through doneTyping too, so an entry still being typed is handled before the
 * delegate is told.
 */
#include "status/StatusNetworkManagementViewController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CustomUtil.h"
#include "gfx/Font.h"
#include "gfx/Text.h"
#include "os/Format.h"
#include "os/Value.h"
#include "services/Analytics.h"
#include "status/NetworkMonitor.h"
#include "status/StatusScreenSupport.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Switch.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

// Keeps the size at one point or more and falls back to the system font when Helvetica can't be
// found.
gfx::Font panelFont(double size) {
    const double points = std::max(size, 1.0);
    return gfx::Font::named("Helvetica", points).value_or(gfx::Font::systemFont(points));
}

// Action names the setting and Label carries its new state; Value is always 0.
void logNetworkEvent(const char* action, const std::string& label) {
    services::Analytics::shared().logEvent("Network",
                                           {{"Action", action}, {"Label", label}, {"Value", 0}});
}

// An empty text is not a number here, so callers have to treat it as a case of its own. Only the
// plain figures 0 to 9 pass.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The value of a digit text, saturated well above every limit the panel checks.
int64_t digitsValue(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        // Limiting at each step, not at the end, keeps the product far inside 64 bits however long
        // the text is. Once the limit is reached, further digits leave it there. The text must
        // already have passed allDigits.
        value = std::min<int64_t>(value * 10 + (c - '0'), 100000000000LL);
    }
    return value;
}

}  // namespace

void StatusNetworkManagementViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white(0.67));
    view()->layer().setCornerRadius(5);
    view()->setClipsToBounds(true);
    auto monitor = NetworkMonitor::getInstance();
    // These copies only give the controls their first state; doneTyping asks the monitor again
    // when it has to restore a value.
    monthQuota_ = monitor->getQuota();
    payday_ = monitor->getPayday();
    isAlarmEnabled_ = monitor->hasAlarmEnabled();
}

void StatusNetworkManagementViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    status::recordScreen(*this, "StatusNetworkManagement");
}

void StatusNetworkManagementViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Appearing again must not add a second set of controls. Until the first time, the fields, the
    // message label and the confirm bar are null, which is why other methods test them.
    if (built_) return;
    built_ = true;
    addBtn();
    addLabel();
    createInputAccessoryView();
}

void StatusNetworkManagementViewController::addBtn() {
    const double w = view()->bounds().width();
    // All sizes come from the panel's width. At 300 the button is 30 wide and sits 10 from the top
    // and right edges.
    const double side = w / 10;
    closeBtn_ = ui::Button::make();
    closeBtn_->setFrame({w - side - side / 3, side / 3, side, side});
    closeBtn_->setImage(gfx::Image::named("rank_close_btn.png"));
    closeBtn_->setAccessibilityLabel("close");
    // The panel owns the button, so the action holds it weakly; a strong pointer would make a
    // cycle and the panel would never be destroyed.
    std::weak_ptr<StatusNetworkManagementViewController> weak =
        std::static_pointer_cast<StatusNetworkManagementViewController>(shared_from_this());
    closeBtn_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->closePressed();
        },
        ui::ControlEvent::TouchUpInside);
    view()->addSubview(closeBtn_);
}

// Lays the rows out downwards with a running y. At a width of 320 a row is 60 high: the quota
// caption starts near 59, its field at 119, payday at 179, the alarm at 239 and the message at
// 299. The helpers below capture locals by reference, so they may only be used within this call.
void StatusNetworkManagementViewController::addLabel() {
    const double w = view()->bounds().width();
    const double margin = w / 10;
    const double side = w / 10;
    const double row = 0.1875 * w;
    const double fieldHeight = row * 2 / 3;
    std::weak_ptr<StatusNetworkManagementViewController> weak =
        std::static_pointer_cast<StatusNetworkManagementViewController>(shared_from_this());

    auto title = std::make_shared<ui::Label>(gfx::Rect(1.5 * side, side / 3, w - 3 * side, side));
    title->setText(CustomUtil::langStr("LOCALIZE_STATUSNETWORK_SETTING_ALERT_TITLE"));
    title->setTextColor(gfx::Color::white());
    title->setFont(panelFont(0.45 * side));
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setAdjustsFontSizeToFitWidth(true);
    view()->addSubview(title);

    // Starts at the full width; the label is returned so that endBefore can narrow it once the
    // row's control is placed.
    auto caption = [&](const char* key, double y) {
        auto label = std::make_shared<ui::Label>(gfx::Rect(margin, y, w - 2 * margin, row));
        label->setText(CustomUtil::langStr(key));
        label->setTextColor(gfx::Color::white());
        label->setFont(panelFont(0.3 * row));
        label->setAdjustsFontSizeToFitWidth(true);
        view()->addSubview(label);
        return label;
    };
    auto divider = [&](double y) {
        auto line = std::make_shared<ui::View>(gfx::Rect(margin, y, w - 2 * margin, 1));
        line->setBackgroundColor(gfx::Color::white(1, 0.3));
        view()->addSubview(line);
    };
    auto pencil = [&](const std::shared_ptr<ui::TextField>& field, bool quota) {
        auto button = ui::Button::make();
        const gfx::Rect f = field->frame();
        button->setFrame(
            {f.maxX() + 4, f.origin.y + (f.height() - 0.6 * row) / 2, 0.6 * row, 0.6 * row});
        button->setImage(gfx::Image::named("network_setting_edit.png"));
        // This action runs long after addLabel has returned, so it copies what it needs instead of
        // capturing by reference.
        button->addAction(
            [weak, quota](ui::Control&, const ui::Event*) {
                auto self = weak.lock();
                if (!self) return;
                quota ? self->editQuota() : self->editPayday();
            },
            ui::ControlEvent::TouchUpInside);
        view()->addSubview(button);
    };
    // The right edge is fixed and a wider field grows to the left. At a panel width of 320 every
    // field made here ends at 248, leaving 4 for a gap and 36 for the pencil, which then ends on
    // the margin at 288.
    auto makeField = [&](double y, double width) {
        auto field = std::make_shared<ui::TextField>(gfx::Rect(
            w - margin - 0.6 * row - 4 - width, y + (row - fieldHeight) / 2, width, fieldHeight));
        field->setTextAlignment(gfx::TextAlignment::Right);
        field->setTextColor(gfx::Color::white());
        // Light grey would hardly show on the panel's mid-grey: the placeholder is near white.
        field->setPlaceholderColor(gfx::Color::white(1, 0.85));
        field->setFont(panelFont(0.35 * row));
        field->setKeyboardType(ui::KeyboardType::NumberPad);
        // As delegate the panel hears when editing begins and ends, and can turn down a change;
        // the confirm bar and the payday limit depend on it.
        field->setDelegate(
            std::static_pointer_cast<StatusNetworkManagementViewController>(shared_from_this()));
        view()->addSubview(field);
        return field;
    };

    // A caption ends where its row's own control begins, and shrinks to fit before it.
    const auto endBefore = [&](const std::shared_ptr<ui::Label>& label, const ui::View& control) {
        constexpr double kGap = 8;
        gfx::Rect f = label->frame();
        // A control too far left gives a width of zero instead of a negative one.
        f.size.width = std::max(0.0, control.frame().minX() - kGap - f.minX());
        label->setFrame(f);
    };

    double y = side / 3 + side + side / 2;
    caption("LOCALIZE_STATUSNETWORK_SETTING_QUOTA", y);
    y += row;
    // The quota has a row of its own under its caption: its field takes the row up to the unit,
    // so that the placeholder shows whole.
    quotaField_ = makeField(y, w - 2 * margin - 0.6 * row - 4);
    // getQuota counts in units of 1/1024 MB while setQuota takes whole MB, so a stored 512000
    // shows as 500. With no quota the field stays empty and the placeholder is seen.
    if (monthQuota_ > 0) quotaField_->setText(os::format("%lld", monthQuota_ / 1024));
    quotaField_->setPlaceholder(
        CustomUtil::langStr("LOCALIZE_STATUSNETWORK_DETAIL_MONTH_QUOTA_UNSETTING"));
    auto unit = std::make_shared<ui::Label>(gfx::Rect(0, y, 0.12 * w, row));
    unit->setText(" MB");
    unit->setTextColor(gfx::Color::white());
    unit->setFont(panelFont(0.3 * row));
    {
        // The unit sits between the field and its pencil.
        gfx::Rect f = quotaField_->frame();
        // The field gives up the unit's width on its right. At 320 it shrinks from 216 to 177.6,
        // and the unit fills 209.6 to 248.
        f.size.width -= 0.12 * w;
        quotaField_->setFrame(f);
        unit->setFrame({f.maxX(), y, 0.12 * w, row});
    }
    view()->addSubview(unit);
    {
        auto button = ui::Button::make();
        // Placed after the unit, not the field, which brings this pencil into line with the payday
        // one.
        const double x = unit->frame().maxX() + 4;
        button->setFrame({x, y + (row - 0.6 * row) / 2, 0.6 * row, 0.6 * row});
        button->setImage(gfx::Image::named("network_setting_edit.png"));
        button->addAction(
            [weak](ui::Control&, const ui::Event*) {
                if (auto self = weak.lock()) self->editQuota();
            },
            ui::ControlEvent::TouchUpInside);
        view()->addSubview(button);
    }
    y += row;
    divider(y);

    auto paydayCaption = caption("LOCALIZE_STATUSNETWORK_SETTING_SETTLE_DATE", y);
    // The payday field is as wide as a day's two figures, so its caption keeps its full size.
    gfx::TextLayoutOptions dayFont;
    dayFont.font = panelFont(0.35 * row);
    const double dayWidth = gfx::measureText(std::string("31"), 0, dayFont).size.width + 12;
    // The measured width is rounded up and kept to at least the pencil's size plus 8, but never
    // beyond a quarter of the panel. At 320 that means between 44 and 80.
    paydayField_ = makeField(y, std::min(0.25 * w, std::max(std::ceil(dayWidth), 0.6 * row + 8)));
    endBefore(paydayCaption, *paydayField_);
    paydayField_->setText(os::format("%d", payday_));
    pencil(paydayField_, false);
    y += row;
    divider(y);

    auto alarmCaption = caption("LOCALIZE_STATUSNETWORK_SETTING_ALARM", y);
    alarmSwitch_ = std::make_shared<ui::Switch>();
    alarmSwitch_->setFrame({w - margin - 51, y + (row - 31) / 2, 51, 31});
    // The switch needs its frame before this call, since the caption is cut to the control's left
    // edge.
    endBefore(alarmCaption, *alarmSwitch_);
    // Set before the action is attached, so showing the stored state does not save or log it
    // again.
    alarmSwitch_->setOn(isAlarmEnabled_);
    alarmSwitch_->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->alarmChanged();
        },
        ui::ControlEvent::ValueChanged);
    view()->addSubview(alarmSwitch_);
    y += row;

    // Shows why an entry was refused; it is empty until then, and refusal() reads its text back.
    messageLabel_ = std::make_shared<ui::Label>(gfx::Rect(margin, y, w - 2 * margin, 1.5 * row));
    messageLabel_->setTextColor(gfx::Color{1, 0.92, 0.55, 1});
    messageLabel_->setFont(panelFont(0.26 * row));
    messageLabel_->setNumberOfLines(2);
    messageLabel_->setAdjustsFontSizeToFitWidth(true);
    view()->addSubview(messageLabel_);
}

void StatusNetworkManagementViewController::createInputAccessoryView() {
    // The confirm bar of the number pad, which has no key to finish with: as wide as the screen,
    // its button at the right end.
    const gfx::Rect screen = ui::Screen::main().bounds();
    // The position is provisional. The bar belongs to no view yet: showConfirmBar places it and
    // adds it to the window.
    inputAccView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, screen.width(), 40));
    inputAccView_->setBackgroundColor(gfx::Color::gray().withAlpha(0.9));
    auto done = ui::Button::make();
    done->setFrame({screen.width() - 120, 0, 120, 40});
    done->setTitle(CustomUtil::langStr("LOCALIZE_COMMON_CONFIRM"));
    done->setTitleColor(gfx::Color::white());
    done->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    // The title ends clear of the screen's edge.
    done->setContentEdgeInsets({0, 0, 0, 10});
    std::weak_ptr<StatusNetworkManagementViewController> weak =
        std::static_pointer_cast<StatusNetworkManagementViewController>(shared_from_this());
    done->addAction(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = weak.lock()) self->doneTyping();
        },
        ui::ControlEvent::TouchUpInside);
    inputAccView_->addSubview(done);
    inputAccView_->setHidden(true);
}

StatusNetworkManagementViewController::~StatusNetworkManagementViewController() {
    // The bar hangs in the window and not in the panel's view, so it would stay on screen after
    // the panel is gone.
    hideConfirmBar();
}

void StatusNetworkManagementViewController::showConfirmBar() {
    ui::Window* window = view()->window();
    // Without a window there is nothing to add the bar to, and before the controls are built there
    // is no bar.
    if (!inputAccView_ || !window) return;
    // On the keyboard's top edge, over everything the window shows, as the field's own bar.
    const gfx::Rect screen = ui::Screen::main().bounds();
    // The keyboard's height is read each time the bar is shown. On a screen 667 high with a
    // keyboard of 216, the bar's top is at 411.
    inputAccView_->setFrame(
        {0, screen.height() - ui::Keyboard::shared().height() - 40, screen.width(), 40});
    if (inputAccView_->superview() != window) window->addSubview(inputAccView_);
    inputAccView_->setHidden(false);
}

// Harmless to repeat: the end of editing, doneTyping and the destructor all come here, often one
// after another.
void StatusNetworkManagementViewController::hideConfirmBar() {
    if (!inputAccView_) return;
    inputAccView_->setHidden(true);
    inputAccView_->removeFromSuperview();
}

void StatusNetworkManagementViewController::textFieldDidBeginEditing(ui::TextField&) {
    showConfirmBar();
    // A new attempt clears the message left by the last refusal.
    if (messageLabel_) messageLabel_->setText("");
}

void StatusNetworkManagementViewController::textFieldDidEndEditing(ui::TextField&) {
    // The bar goes with the keyboard.
    hideConfirmBar();
}

// Stops a payday above 31 while it is typed. The quota has no such check: it is only limited in
// doneTyping, as are entries that get past this one.
bool StatusNetworkManagementViewController::
    textField_shouldChangeCharactersInRange_replacementString(ui::TextField& field,
                                                              ui::TextRange range,
                                                              const std::string& replacement) {
    const std::string text = field.text();
    // A range reaching past the end of the text is turned down for both fields.
    if (range.location + range.length > text.size()) return false;
    if (&field == paydayField_.get() && field.isEditing()) {
        if (!text.empty()) {
            const std::string joined = text + replacement;
            // After a 3, typing 1 makes 31 and is let through, while typing 2 makes 32 and is
            // refused. Deleting adds nothing, so a valid day can be shortened. Text with other
            // characters passes here and is refused by doneTyping.
            if (allDigits(joined) && digitsValue(joined) >= 32) return false;
        } else if (!replacement.empty() && replacement.front() == '0') {
            // No day begins with 0. A pasted 45 does get into an empty field, and doneTyping turns
            // it into 31.
            return false;
        }
    }
    return true;
}

void StatusNetworkManagementViewController::editQuota() {
    // Taking focus is all that is needed; the delegate call that follows brings up the confirm
    // bar.
    if (quotaField_) quotaField_->becomeFirstResponder();
}

void StatusNetworkManagementViewController::editPayday() {
    if (paydayField_) paydayField_->becomeFirstResponder();
}

std::string StatusNetworkManagementViewController::refusal() const {
    return messageLabel_ ? messageLabel_->text() : std::string();
}

void StatusNetworkManagementViewController::refuse(const std::string& key) {
    if (messageLabel_) messageLabel_->setText(CustomUtil::langStr(key));
}

// Finishes the field being edited, if there is one. Saved values are written back to the field
// when they had to be changed, so the panel shows what was stored.
void StatusNetworkManagementViewController::doneTyping() {
    auto monitor = NetworkMonitor::getInstance();
    // Asked before the keyboard is dismissed, because resigning ends the editing state that tells
    // which field to save.
    if (quotaField_ && quotaField_->isEditing()) {
        quotaField_->resignFirstResponder();
        const std::string text = quotaField_->text();
        if (!text.empty() && !allDigits(text)) {
            // Not a number: nothing is saved and the stored quota comes back.
            refuse("LOCALIZE_STATUSNETWORK_SETTING_QUOTA_INVALID");
            // Read afresh, since monthQuota_ still holds the value from loading and a newer one
            // may have been saved since.
            const int64_t stored = monitor->getQuota();
            quotaField_->setText(stored > 0 ? os::format("%lld", stored / 1024) : "");
        } else {
            // An empty field counts as 0, which is saved as well: this is how a quota is removed,
            // and the placeholder returns.
            int64_t value = text.empty() ? 0 : digitsValue(text);
            if (value == 0) {
                quotaField_->setText("");
            } else if (value > NetworkMonitor::kMaxQuotaMB) {
                // digitsValue can return far more than an int holds, so this limit has to come
                // before the casts below.
                value = NetworkMonitor::kMaxQuotaMB;
                quotaField_->setText(os::format("%d", static_cast<int>(value)));
            }
            monitor->setQuota(static_cast<int>(value));
            logNetworkEvent("Quota", quotaField_->text());
        }
    } else if (paydayField_ && paydayField_->isEditing()) {
        paydayField_->resignFirstResponder();
        const std::string text = paydayField_->text();
        if (!text.empty() && !allDigits(text)) {
            refuse("LOCALIZE_STATUSNETWORK_SETTING_PAYDAY_INVALID");
            paydayField_->setText(os::format("%d", monitor->getPayday()));
        } else {
            int64_t value = text.empty() ? 0 : digitsValue(text);
            // The day always ends up within 1 to 31: an empty text or 0 becomes 1, and 32 or more
            // becomes 31.
            if (value == 0) {
                value = 1;
            } else if (value >= 32) {
                value = 31;
            }
            paydayField_->setText(os::format("%d", static_cast<int>(value)));
            monitor->setPayday(static_cast<int>(value));
            logNetworkEvent("Payday", paydayField_->text());
        }
    }
    // Also reached when no field was being edited, as when the panel is closed after only using
    // the switch.
    hideConfirmBar();
}

void StatusNetworkManagementViewController::alarmChanged() {
    // A missing switch counts as off.
    const bool on = alarmSwitch_ && alarmSwitch_->isOn();
    NetworkMonitor::getInstance()->setAlarm(on);
    logNetworkEvent("Alarm", on ? "ON" : "OFF");
}

void StatusNetworkManagementViewController::closePressed() {
    // Has to come first, while the field is still being edited. A refused entry does not hold the
    // panel open: the stored value stays and the panel closes.
    doneTyping();
    // The delegate is held weakly and may be gone, in which case nobody is told.
    if (auto delegate = delegate_.lock()) delegate->closeNetworkManagementView();
}
