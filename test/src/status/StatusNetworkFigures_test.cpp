// The network screen's summary with figures as wide as a heavy user's: each reads whole beside the
// name of its row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PictureChecks.h"
#include "StatusScreenTest.h"
#include "core/CustomSetting.h"
#include "core/DBHelper.h"
#include "os/Locale.h"
#include "status/StatusNetworkViewController.h"

namespace kvtest {
namespace {

class NetworkFiguresTest : public StatusScreenTest {
  protected:
    // The screen over a plain one, without the first visit's reminder.
    std::shared_ptr<StatusNetworkViewController> openScreen() {
        CustomSetting::setCellularSetupReminderShown();
        auto screen = std::make_shared<StatusNetworkViewController>();
        show(std::make_shared<ui::ViewController>());
        push(screen);
        return screen;
    }
    // Cellular totals kept since the person last reset them, in MB.
    static void keepTotals(int64_t sentMB, int64_t receivedMB) {
        auto& db = DBHelper::getInstance();
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_UPLOAD_USAGE'",
                  {sentMB * 1024});
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_DOWNLOAD_USAGE'",
                  {receivedMB * 1024});
    }
};

}  // namespace

// On the smallest phone in French, six-figure totals shrink into the room "Envoi" and
// "Téléchargement" leave rather than run over them.
TEST_F(NetworkFiguresTest, SixFigureTotalsReadWholeBesideTheirNames) {
    useDevice("ipod-touch-7");
    os::Locale::current().chooseLanguage("fr");
    keepTotals(123456, 234567);
    openScreen();
    const std::vector<std::string> unseen = unseenTexts(tester());
    EXPECT_TRUE(unseen.empty()) << ::testing::PrintToString(unseen);
    for (const char* figure : {"123456 MB", "234567 MB"})
        EXPECT_EQ(unseenTextReason(tester(), figure), "") << figure;
}

}  // namespace kvtest
