#pragma once
// Shared set-up of the certificate tests: a key window with a plain root screen on a scripted
// phone, the catalogue's checkup rows for its model, and helpers that fill in scores as a
// finished run leaves them or lay down a table of rows of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "flows/certificate/CertificateReportViewController.h"
#include "flows/certificate/CertificateTemplateView.h"
#include "os/Locale.h"
#include "os/RunLoop.h"
#include "partner/PartnerLinks.h"
#include "tester/Tester.h"
#include "ui/DeviceScreen.h"
#include "ui/Label.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace kvtest {

class CertificateTest : public DeviceTest {
  protected:
    struct Row {
        int64_t id, group, score;
        int64_t supported = 1;
        int64_t enabled = 1;
    };

    void SetUp() override { start(); }

    // The app as launched on the loaded profile: window, settings, the model's checkup rows.
    void start() {
        ui::followDeviceScreen();
        os::Locale::current().setPreferredLanguages({"en-US"});
        PartnerLinks::install();
        window = std::make_shared<ui::Window>();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settings().setupAfterInitialization();
        CustomSetting::initializeDatabase();
        CustomSetting::loadTestItemConfiguration();
        CustomSetting::hideUnsupportedTestItem();
        tester = std::make_unique<ui::Tester>(window);
    }

    static CustomSetting& settings() { return CustomSetting::sharedInstance(); }
    static DBHelper& db() { return DBHelper::getInstance(); }
    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }

    // Scores as a finished one-tap run leaves them: every supported test passed, but the listed
    // ones, which failed.
    static void finishRun(const std::vector<int64_t>& failed = {}) {
        db().exeSQL("UPDATE checkup SET score=100 WHERE isEnabled=1 AND isSupported=1");
        for (int64_t id : failed) db().exeSQL("UPDATE checkup SET score=0 WHERE id=?", {id});
    }

    // Replaces the table's rows; item_order follows the list.
    static void setRows(const std::vector<Row>& rows) {
        db().exeSQL("DELETE FROM checkup");
        int64_t order = 0;
        for (const Row& r : rows)
            db().exeSQL(
                "INSERT INTO checkup (id, group_id, item_order, name, score, isEnabled, "
                "isSupported) VALUES (?, ?, ?, 'fixture', ?, ?, ?)",
                {r.id, r.group, order++, r.score, r.enabled, r.supported});
    }

    // The certificate screen opened as the check home opens it, after its transition.
    std::shared_ptr<CertificateReportViewController> openCertificate() {
        auto screen =
            CertificateReportViewController::presentFromViewController_completion(root, {});
        tester->settle(5);
        return screen;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::unique_ptr<ui::Tester> tester;
};

}  // namespace kvtest

namespace kvtest {

// The first view under `view` (itself included) with that accessibility identifier.
inline std::shared_ptr<ui::View> findInView(const std::shared_ptr<ui::View>& view,
                                            const std::string& identifier) {
    if (!view) return nullptr;
    if (view->accessibilityIdentifier() == identifier) return view;
    for (const auto& child : view->subviews())
        if (auto found = findInView(child, identifier)) return found;
    return nullptr;
}

}  // namespace kvtest
