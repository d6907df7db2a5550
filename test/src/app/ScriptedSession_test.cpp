// A scripted one-tap run reads each row's reason from the page that ran it, also when the run's
// last stage ends inside the person's answer to an alert and the app has brought the list
// forward before the person sees the end.
#include "app/ScriptedSession.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LaunchFixture.h"
#include "core/CheckTypes.h"
#include "os/Locale.h"

namespace {

using kvtest::LaunchTest;

TEST_F(LaunchTest, ADeclinedRunKeepsEachRowsReason) {
    loadDevice("iphone-15-pro");
    os::Locale::current().setPreferredLanguages({"en"});
    ScriptedSession::handOverDevice();
    auto& app = launch();
    runFor(3);
    ScriptedSession session(app.window(), simuser::SimulatedUser::Permissions::Decline);
    session.agreeToTerms();
    const auto result = session.runOneTap(900);
    ASSERT_TRUE(result.started);
    ASSERT_TRUE(result.ended);
    std::map<CheckType, std::string> reasons;
    for (const auto& row : result.rows) reasons[row.id] = row.reason;
    // The last stage: its preparation alert answered "Skip".
    EXPECT_EQ(reasons[CheckTypeNFC], "Skip");
    EXPECT_EQ(reasons[CheckTypeGPS], "No location permission. Allow location access in Settings.");
    EXPECT_EQ(reasons[CheckTypeSpeaker],
              "No microphone permission. Allow the microphone in Settings.");
}

}  // namespace
