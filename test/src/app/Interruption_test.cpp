// Ctrl-C during a run: the process says what it leaves and ends with status 130, whatever the
// thread that runs the app is doing; a run that ends on its own is not held up by the listener.
#include "app/Interruption.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

TEST(InterruptionDeathTest, CtrlCSaysWhatIsKeptAndEndsWithStatus130) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Interruption interruption("interrupted before the run began\n");
            interruption.setMessage("interrupted: kept the data folder /tmp/d\n");
            ::kill(::getpid(), SIGINT);
            // The app's thread goes on with its work until the process ends.
            while (true) ::pause();
        },
        ::testing::ExitedWithCode(Interruption::kExitStatus),
        "^interrupted: kept the data folder /tmp/d\n$");
}

TEST(InterruptionTest, ARunThatEndsOnItsOwnGivesCtrlCBack) {
    sigset_t before, after;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    { Interruption interruption("unused\n"); }
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, SIGINT), sigismember(&after, SIGINT));
}

}  // namespace
