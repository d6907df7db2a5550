#pragma once
// The one-tap GPS check (19): a position fix within 10 s of starting the location updates passes
// and is stored as the device's "GPS" figure. Location services off, a refused permission or no fix
// fail it. The fixes come from the tracker the GPS screens use, and the GPS verdict
// (framework/sampling/GpsVerdict.h) says which fix counts.
#include <memory>

#include "flows/onetap/OneTapCheckHost.h"
#include "flows/onetap/OneTapInlineCheck.h"
#include "framework/sampling/GpsTracker.h"
#include "hw/Location.h"
#include "os/Timer.h"

class OneTapGPSCheck : public OneTapInlineCheck,
                       public std::enable_shared_from_this<OneTapGPSCheck> {
  public:
    static constexpr double kFixTimeout = 10.0;

    explicit OneTapGPSCheck(OneTapCheckHost& host);
    ~OneTapGPSCheck() override;
    OneTapGPSCheck(const OneTapGPSCheck&) = delete;
    OneTapGPSCheck& operator=(const OneTapGPSCheck&) = delete;

    void start(CheckType type) override;
    void testGPS();
    bool hasGPSPermission();
    void initGPS();
    void gpsFailed();
    // The application became active again: the permission may have changed in the settings.
    void appDidBecomeActive() override;
    void stop();

  private:
    void fixArrived(const hw::Location& location);
    void authorizationChanged(hw::AuthorizationStatus status);
    void armTimeout();
    void refused();
    void release();

    OneTapCheckHost& host_;
    std::shared_ptr<gpsscreens::GpsTracker> tracker_;
    os::TimerSlot gpsTimer_;
};
