#pragma once
// What other screens ask of the tab shell at the window's root, whichever of the two shells it is
// (the tab container, or the storyboard's tab shell): reload the home web page, hide or show the
// tab bar, the mask over the bar, going back to the previous tab, and the height to keep clear.
class TabShell {
  public:
    virtual ~TabShell() = default;

    virtual void loadHomeRequestOnWebView() = 0;
    virtual void isHiddeCustomTabBar(bool hidden) = 0;
    virtual void isShowMaskView(bool hidden) = 0;
    virtual void backToLastPage() = 0;
    virtual double HEIGHT_TAB_BAR() const = 0;

    // The shell that is the root view controller of the application's key window (else of its
    // first window), or null when the root is something else.
    static TabShell* rootOfApplication();
};
