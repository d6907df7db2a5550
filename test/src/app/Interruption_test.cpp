// Ctrl-C or SIGTERM during a run: the process says what it leaves and ends with status 130 or 143,
// whatever the thread that runs the app is doing; a run that ends on its own is not held up by the
// listener.
#include "app/Interruption.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

TEST(InterruptionDeathTest, CtrlCAndSigtermSayWhatIsKeptAndEndWithTheShellsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int signal;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {SIGINT, Interruption::kExitStatus,
         "^interrupted \\(Ctrl-C\\) \\(130\\): kept the data folder /tmp/d\n$"},
        {SIGTERM, Interruption::kTerminatedExitStatus,
         "^terminated \\(SIGTERM\\) \\(143\\): kept the data folder /tmp/d\n$"},
    };
    EXPECT_EQ(Interruption::kExitStatus, 130);
    EXPECT_EQ(Interruption::kTerminatedExitStatus, 143);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        EXPECT_EXIT(
            {
                Interruption interruption(
                    [](const Interruption::Stop&) { return "stopped before the run began\n"; });
                interruption.setMessage([](const Interruption::Stop& stop) {
                    return std::string(stop.how) + " (" + std::to_string(stop.status) +
                           "): kept the data folder /tmp/d\n";
                });
                ::kill(::getpid(), c.signal);
                // The app's thread goes on with its work until the process ends.
                while (true) ::pause();
            },
            ::testing::ExitedWithCode(c.status), c.said);
    }
}

TEST(InterruptionTest, ARunThatEndsOnItsOwnGivesCtrlCBack) {
    sigset_t before, after;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    {
        Interruption interruption([](const Interruption::Stop&) { return "unused\n"; });
    }
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, SIGINT), sigismember(&after, SIGINT));
    EXPECT_EQ(sigismember(&before, SIGTERM), sigismember(&after, SIGTERM));
}

}  // namespace
