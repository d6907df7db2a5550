/*
 * Declares a common base for index-addressed button panels, two concrete panels built on it, and
 * the delegate interfaces they report to. The base owns the titles and the showing state and
 * drives the sequence; a concrete panel answers what to draw (specs, fields, message) and turns
 * the event hooks into delegate calls. Setters that change what is drawn store the value and call
 * rebuild, so they work both before and during a showing. Delegates are held weakly and locked for
 * each call, so one that has gone away is simply not told.
 */
#pragma once
// The older alert view and action sheet: views with a tag, a weak delegate and buttons named by
// index. show() puts them over the key window; a button tap tells the delegate of the clicked
// index, then they go away (will/did dismiss).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/AlertContentView.h"

namespace ui {

class AlertView;
class ActionSheet;

// Every method has an empty body, so a delegate overrides just the events it cares about. The
// alert passes itself, which lets one delegate serve several alerts and tell them apart.
class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    // Comes from a tap, before willDismiss; a dismissal made from code skips it.
    virtual void alertView_clickedButtonAtIndex(AlertView&, long buttonIndex) { (void)buttonIndex; }
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void alertView_willDismissWithButtonIndex(AlertView&, long buttonIndex) {
        (void)buttonIndex;
    }
    // By now the alert is out of its superview and no longer visible, so showing it or another one
    // from here works.
    virtual void alertView_didDismissWithButtonIndex(AlertView&, long buttonIndex) {
        (void)buttonIndex;
    }
};

// Works as the alert view's delegate does, with the same order of calls. An index is a position
// among the sheet's titles, where a destructive button given at construction is first and a cancel
// button last.
class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheet_clickedButtonAtIndex(ActionSheet&, long buttonIndex) {
        (void)buttonIndex;
    }
    virtual void willPresentActionSheet(ActionSheet&) {}
    virtual void didPresentActionSheet(ActionSheet&) {}
    virtual void actionSheet_willDismissWithButtonIndex(ActionSheet&, long buttonIndex) {
        (void)buttonIndex;
    }
    virtual void actionSheet_didDismissWithButtonIndex(ActionSheet&, long buttonIndex) {
        (void)buttonIndex;
    }
};

// What the two share: button titles by index, showing and dismissing.
class LegacyAlertBase : public AlertContentView {
  public:
    long addButtonWithTitle(const std::string& title);
    std::string buttonTitleAtIndex(long index) const;
    long numberOfButtons() const { return static_cast<long>(titles_.size()); }
    long cancelButtonIndex() const { return cancelIndex_; }
    // The index is not checked. One that matches no button, such as -1, leaves the panel without a
    // cancel-styled button; moving it restyles buttons but does not reorder them.
    void setCancelButtonIndex(long i) {
        cancelIndex_ = i;
        rebuild();
    }
    long firstOtherButtonIndex() const;
    const std::string& title() const { return title_; }
    void setTitle(std::string t) {
        title_ = std::move(t);
        rebuild();
    }
    // Becomes true after willPresent and stays true through both fades until the view is removed,
    // so it also covers an alert on its way out.
    bool isVisible() const { return visible_; }
    // Goes away as if `index` had been clicked, without the clicked call.
    void dismissWithClickedButtonIndex_animated(long index, bool animated);

  protected:
    explicit LegacyAlertBase(Kind kind) : kind_(kind) {}
    // Does nothing when already visible, and logs and returns when `host` is null. Otherwise it
    // covers the host's bounds as they are at that moment.
    void showIn(View* host, bool animated);
    // Hands the current titles, texts, fields and tap handler to the content view afresh. Call it
    // after changing any of these; it has no effect until a shared_ptr owns the object.
    void rebuild();
    // Must list the buttons in the order of titles_, since the position tapped is reported as the
    // button index.
    virtual std::vector<ButtonSpec> specs() const = 0;
    // Used both to build the panel and to end editing on dismissal. The vector is a copy, but its
    // pointers share the real fields.
    virtual std::vector<std::shared_ptr<TextField>> fields() const { return {}; }
    virtual std::string messageForPanel() const { return {}; }
    virtual void clicked(long index) = 0;
    virtual void willPresent() = 0;
    virtual void didPresent() = 0;
    virtual void willDismiss(long index) = 0;
    virtual void didDismiss(long index) = 0;

    Kind kind_;
    std::string title_;
    // A title's position here is the button index seen by callers and delegates, so inserting or
    // removing in the middle would shift the cancel and destructive indexes.
    std::vector<std::string> titles_;
    // -1 means no cancel button, which no real index can equal.
    long cancelIndex_ = -1;
    // presenting_ is set during an animated appearance only, and makes dismissals wait.
    // dismissing_ is set from the start of a dismissal until removal, and makes further ones and
    // taps be ignored.
    bool visible_ = false, dismissing_ = false, presenting_ = false;
    std::optional<std::pair<long, bool>> pendingDismiss_;  // asked while still appearing
};

class AlertView : public LegacyAlertBase {
  public:
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> make(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           std::optional<std::string> cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles = {});

    const std::string& message() const { return message_; }
    void setMessage(std::string m) {
        message_ = std::move(m);
        rebuild();
    }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    // Returns a strong pointer, so the delegate cannot be destroyed in the middle of a call made
    // through it; null once it is gone.
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    Style alertViewStyle() const { return style_; }
    // Throws away the current fields and makes those of the new style, so set the style before
    // filling or keeping any field.
    void setAlertViewStyle(Style s);
    // The text fields of the style (null out of range).
    std::shared_ptr<TextField> textFieldAtIndex(long index) const;

    // Over the key window (nothing without one).
    void show();

  protected:
    std::vector<ButtonSpec> specs() const override;
    std::vector<std::shared_ptr<TextField>> fields() const override { return fields_; }
    std::string messageForPanel() const override { return message_; }
    void clicked(long index) override;
    void willPresent() override;
    void didPresent() override;
    void willDismiss(long index) override;
    void didDismiss(long index) override;

  private:
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    Style style_ = Style::Default;
    // Holds none, one or two fields as the style asks; replaced as a whole when the style is set.
    std::vector<std::shared_ptr<TextField>> fields_;
};

class ActionSheet : public LegacyAlertBase {
  public:
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<ActionSheet> make(std::string title,
                                             std::weak_ptr<ActionSheetDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::optional<std::string> destructiveButtonTitle,
                                             std::vector<std::string> otherButtonTitles = {});

    long destructiveButtonIndex() const { return destructiveIndex_; }
    // Not checked against the button count. A button that is also the cancel button keeps the
    // cancel style.
    void setDestructiveButtonIndex(long i) {
        destructiveIndex_ = i;
        rebuild();
    }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }

    // Over the window of `view` (the key window when it has none).
    void showInView(View& view);
    // The same; on a tablet the sheet would point at `rect`, which this stand-in only records.
    void showFromRect_inView_animated(const Rect& rect, View& view, bool animated);
    const Rect& sourceRect() const { return sourceRect_; }

  protected:
    std::vector<ButtonSpec> specs() const override;
    void clicked(long index) override;
    void willPresent() override;
    void didPresent() override;
    void willDismiss(long index) override;
    void didDismiss(long index) override;

  private:
    std::weak_ptr<ActionSheetDelegate> delegate_;
    // -1 when there is no destructive button; 0 when one was given at construction.
    long destructiveIndex_ = -1;
    Rect sourceRect_;
};

}  // namespace ui
