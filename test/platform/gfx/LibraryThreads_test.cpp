// A thread the text engine's library starts that the host refuses is tried again for about a second
// and then handed to the app's handler with the system's reason; one that starts on a later try is
// the library's as any other.
#include "gfx/LibraryThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Thrown by the test's handler, which like the app's does not return to the library.
struct RunStopped {};

// A host that refuses the first `refusals` starts, and a clock of the waits between them.
class RefusingHost {
  public:
    explicit RefusingHost(int refusals) : refusals_(refusals) {}

    gfx::ThreadStarter starter() {
        return {[this](const char* name, void* (*)(void*), void*, std::string& reason) -> void* {
                    names.emplace_back(name);
                    if (++tries > refusals_) return &thread_;
                    reason = "Resource temporarily unavailable (try " + std::to_string(tries) + ")";
                    return nullptr;
                },
                [this](std::chrono::milliseconds pause) {
                    waited += pause;
                    pausesBeforeTry.push_back(tries);
                }};
    }
    void* thread() { return &thread_; }

    int tries = 0;
    std::vector<std::string> names;
    std::chrono::milliseconds waited{0};
    std::vector<int> pausesBeforeTry;  // how many tries had been made at each wait

  private:
    int refusals_;
    int thread_ = 0;
};

class LibraryThreadsTest : public kvtest::EnvironmentTest {
  protected:
    // What the handler was told, and how many tries the host had seen by then.
    struct Told {
        std::string thread;
        std::string reason;
        int triesBefore;
    };

    void handleWith(RefusingHost& host) {
        gfx::LibraryThreads::shared().setShortage(
            [this, &host](const std::string& thread, const std::string& reason) {
                told.push_back({thread, reason, host.tries});
                throw RunStopped{};
            });
    }

    std::vector<Told> told;
};

void* body(void*) {
    return nullptr;
}

TEST_F(LibraryThreadsTest, ARefusedStartIsTriedForASecondThenHandedToTheHandler) {
    RefusingHost host(1000);
    handleWith(host);
    EXPECT_THROW(gfx::startLibraryThread("pango-fc", body, nullptr, host.starter()), RunStopped);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].thread, "pango-fc");
    // Told only after the last try, with its reason: the tries the module promises, `kPause`
    // apart, about a second in all.
    EXPECT_EQ(told[0].triesBefore, host.tries);
    EXPECT_EQ(host.tries, gfx::LibraryThreads::kAttempts);
    EXPECT_EQ(told[0].reason,
              "Resource temporarily unavailable (try " + std::to_string(host.tries) + ")");
    EXPECT_EQ(host.waited, (host.tries - 1) * gfx::LibraryThreads::kPause);
    EXPECT_GE(host.waited, 800ms);
    EXPECT_LE(host.waited, 1500ms);
    // A wait between each two tries, none after the last.
    ASSERT_EQ(host.pausesBeforeTry.size(), static_cast<size_t>(host.tries - 1));
    for (size_t i = 0; i < host.pausesBeforeTry.size(); ++i)
        EXPECT_EQ(host.pausesBeforeTry[i], static_cast<int>(i + 1));
    EXPECT_EQ(host.names, std::vector<std::string>(host.tries, "pango-fc"));
}

// Without a handler (no app: a tool, a test) the first refusal ends the process as the library
// itself would, saying why.
TEST_F(LibraryThreadsTest, WithoutAHandlerTheFirstRefusalIsTheLibrarysOwnEnding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RefusingHost host(1000);
            gfx::startLibraryThread("pango-fc", body, nullptr, host.starter());
        },
        "creating thread 'pango-fc': Resource temporarily unavailable \\(try 1\\)");
}

// A start that succeeds after a few refusals, or at once, gives the thread and troubles no one.
TEST_F(LibraryThreadsTest, AStartThatSucceedsOnALaterTryIsTheLibrarysThread) {
    for (const int refusals : {0, 1, 4}) {
        SCOPED_TRACE(refusals);
        RefusingHost host(refusals);
        handleWith(host);
        EXPECT_EQ(gfx::startLibraryThread("pango-fc", body, nullptr, host.starter()),
                  host.thread());
        EXPECT_EQ(host.tries, refusals + 1);
        EXPECT_EQ(host.waited, refusals * gfx::LibraryThreads::kPause);
        EXPECT_TRUE(told.empty());
    }
}

}  // namespace
