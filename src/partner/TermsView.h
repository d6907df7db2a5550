#pragma once
// The privacy-terms overlay over the whole app until the user has agreed once: the terms text of
// the user's language, a check box that unlocks the agree button, and a link to the maker's terms
// page in the in-app browser. Agreeing stores YES under UserDefaultPrivacyTermsHasBeenAgreed.
#include <memory>
#include <string>

#include "ui/View.h"

class MCCheckBox;
namespace ui {
class Button;
class Label;
class TextView;
}  // namespace ui

class TermsView : public ui::View {
  public:
    // `initWithFrame`: the overlay built in `frame`.
    static std::shared_ptr<TermsView> initWithFrame(const gfx::Rect& frame);
    // Installs this overlay as the shell's terms view. Once, at launch.
    static void installInShell();

    void checkBoxDidChanged();
    void agreeButtonPressed();
    // Fades out in 0.25 s, then leaves its superview.
    void dismiss();
    // Opens the maker's terms page ("/10") in the in-app browser over the app.
    void linkButtonPressed();

    const std::shared_ptr<MCCheckBox>& checkBox() const { return checkBox_; }
    const std::shared_ptr<ui::Button>& agreeButton() const { return agreeButton_; }
    const std::shared_ptr<ui::Label>& linkLabel() const { return linkLabel_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

    // The maker's terms page: path "/10" of its web site (a deployment setting).
    static std::string termsPageURL();
    // The terms file for a language code: Chinese for "hant" and "hans", else English.
    static const char* termsFileForLanguage(const std::string& languageCode);

    explicit TermsView(const gfx::Rect& frame);

  private:
    void build();

    std::shared_ptr<MCCheckBox> checkBox_;
    std::shared_ptr<ui::Button> agreeButton_;
    std::shared_ptr<ui::Label> linkLabel_, titleLabel_;
    std::shared_ptr<ui::TextView> textView_;
};
