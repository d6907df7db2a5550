#pragma once
// What the shell asks of the home web page screen (the first tab's first screen): reloading the
// page, whose request carries the current scores. The home web page screen derives from it; the
// shell reloads only a first tab screen that does.
class HomeWebPage {
  public:
    virtual ~HomeWebPage() = default;
    virtual void loadWebRequest() = 0;
};
