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
                interruption.listen();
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

// Ctrl-C is taken from the shell only while the listener listens: not before (a launch that
// answers --help needs no thread), and not after the run.
TEST(InterruptionTest, ARunThatEndsOnItsOwnGivesCtrlCBack) {
    const auto blocked = [] {
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        return sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1;
    };
    ASSERT_FALSE(blocked());
    {
        Interruption interruption([](const Interruption::Stop&) { return "unused\n"; });
        EXPECT_FALSE(blocked());
        interruption.listen();
        EXPECT_TRUE(blocked());
    }
    EXPECT_FALSE(blocked());
}

}  // namespace
