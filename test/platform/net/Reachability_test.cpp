#include "net/Reachability.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

namespace {

using net::NetworkStatus;

class ReachabilityTest : public kvtest::EnvironmentTest {
  protected:
    ReachabilityTest() {
        start = os::Clock::shared().now();
        reachability.setStatusChangeHandler([this](NetworkStatus status) {
            reports.emplace_back(os::Clock::shared().now() - start, status);
        });
    }

    net::Reachability& reachability = net::Reachability::shared();
    std::vector<std::pair<double, NetworkStatus>> reports;
    double start = 0;
};

TEST_F(ReachabilityTest, FirstReportComesLaterOnMainNeverInsideStart) {
    reachability.setStatus(NetworkStatus::ReachableViaWWAN);
    reachability.startMonitoring();
    EXPECT_TRUE(reports.empty());
    os::RunLoop::main().runUntilIdle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, NetworkStatus::ReachableViaWWAN);
    // Starting again reports nothing new.
    reachability.startMonitoring();
    os::RunLoop::main().runUntilIdle();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ReachabilityTest, TimelineChangesAreReportedAtTheirTimes) {
    reachability.setTimeline({{10, NetworkStatus::NotReachable},
                              {25, NetworkStatus::ReachableViaWWAN},
                              {25, NetworkStatus::ReachableViaWWAN},  // no change, no report
                              {40, NetworkStatus::ReachableViaWiFi}});
    reachability.startMonitoring();
    EXPECT_TRUE(os::RunLoop::main().runUntilIdle());
    std::vector<std::pair<double, NetworkStatus>> expected{{0, NetworkStatus::ReachableViaWiFi},
                                                           {10, NetworkStatus::NotReachable},
                                                           {25, NetworkStatus::ReachableViaWWAN},
                                                           {40, NetworkStatus::ReachableViaWiFi}};
    EXPECT_EQ(reports, expected);
    EXPECT_TRUE(reachability.isReachableViaWiFi());
}

TEST_F(ReachabilityTest, ChangesBeforeMonitoringOrAfterStopAreNotReported) {
    reachability.setStatus(NetworkStatus::NotReachable);
    EXPECT_FALSE(reachability.isReachable());
    reachability.startMonitoring();
    reachability.stopMonitoring();  // drops the pending first report
    reachability.setStatus(NetworkStatus::ReachableViaWiFi);
    os::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(reachability.isReachable());
}

TEST_F(ReachabilityTest, ANewTimelineReplacesTheOldOne) {
    reachability.setTimeline({{5, NetworkStatus::NotReachable}});
    reachability.setTimeline({{8, NetworkStatus::ReachableViaWWAN}});
    reachability.startMonitoring();
    os::RunLoop::main().runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (std::pair<double, NetworkStatus>{8, NetworkStatus::ReachableViaWWAN}));
}

class ReachabilityNames : public kvtest::EnvironmentTest {};

TEST_F(ReachabilityNames, RoundTrip) {
    for (auto status : {NetworkStatus::Unknown, NetworkStatus::NotReachable,
                        NetworkStatus::ReachableViaWWAN, NetworkStatus::ReachableViaWiFi}) {
        EXPECT_EQ(net::statusFromName(net::statusName(status)), status);
    }
    EXPECT_FALSE(net::statusFromName("lte").has_value());
}

}  // namespace
