/*
 * Puts the app into a known state for each partner test and offers short ways to reach the
 * settings, the run loop and the opened links. The constructor shares the transport and sets the
 * addresses before it installs the links and shows the window. Tests then act, run the loop and
 * check, since much of the work finishes only while the loop runs.
 */
#pragma once
// Shared set-up of the partner tests: a key window with a plain root screen on the default phone,
// known server addresses, a scripted transport and the partner pages' web link installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "core/CustomSetting.h"
#include "hw/Device.h"
#include "hw/UrlOpener.h"
#include "net/FakeTransport.h"
#include "os/RunLoop.h"
#include "partner/PartnerLinks.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace kvtest {

inline constexpr const char* kPartner = "https://partner.test.example/";
inline constexpr const char* kAPI = "https://api.test.example/";
// Has no trailing slash, unlike the two above, because tests append paths such as
// "/webview/app/ad".
inline constexpr const char* kKiosk = "https://kiosk.test.example";

class PartnerTest : public DeviceTest {
  protected:
    PartnerTest() {
        ui::followDeviceScreen();
        // Member initializers run before this body, so `transport` already exists here.
        net::Transport::setShared(transport);
        auto& s = CustomSetting::sharedInstance();
        s.setTarnexURL(kPartner);
        s.setApiServerURL(kAPI);
        s.setAtmServerURL(kKiosk);
        PartnerLinks::install();
        window = std::make_shared<ui::Window>();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    static CustomSetting& settings() { return CustomSetting::sharedInstance(); }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
    static bool runUntil(const std::function<bool()>& done, double limit = 30) {
        return os::RunLoop::main().runUntil(done, limit);
    }
    std::vector<std::string> openedURLs() const {
        std::vector<std::string> out;
        for (const auto& opened : device().urls().openedURLs()) out.push_back(opened.url);
        return out;
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

}  // namespace kvtest
