// The simulated links: a download over the device's link takes the time its bandwidth and latency
// say, on the virtual clock, whatever the host's speed; a slow radio caps it.
#include "net/NetworkLinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "DeviceFixture.h"
#include "LoopbackServer.h"
#include "hw/Device.h"
#include "hw/Faults.h"
#include "net/CurlTransport.h"
#include "net/Reachability.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using kvtest::LoopbackServer;

class NetworkLinksTest : public kvtest::DeviceTest {
  protected:
    // Clock seconds one download of `bytes` takes.
    double timeDownload(size_t bytes) {
        server.route(
            "GET", "/blob",
            LoopbackServer::Reply::with(200, std::string(bytes, 'b'), "application/octet-stream"));
        net::DownloadRequest request;
        request.url = server.url("/blob");
        request.destination = os::Sandbox::shared().documents() / "blob.bin";
        std::optional<net::Response> done;
        const double start = os::Clock::shared().now();
        transport.download(request, {}, [&](const net::Response& r) { done = r; });
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return done.has_value(); }, 600));
        EXPECT_TRUE(done && done->transportSucceeded() && done->status == 200);
        EXPECT_EQ(std::filesystem::file_size(request.destination), bytes);
        return os::Clock::shared().now() - start;
    }

    LoopbackServer server;
    net::CurlTransport transport;
};

TEST_F(NetworkLinksTest, DownloadsTakeTheLinksTime) {
    os::Value profile = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
    profile["network"]["links"] = os::parseJSON(R"({
        "wifi": {"bandwidthKBps": 256, "latencyMs": 200},
        "cellular": {"bandwidthKBps": 64}})");
    device().loadProfile(profile, "links");
    EXPECT_EQ(net::NetworkLinks::shared().link(net::NetworkStatus::ReachableViaWiFi),
              (net::LinkSpec{256 * 1024, 0.2}));
    // 1 MB over 256 KB/s after 0.2 s: 4.2 s, less the bucket's first burst.
    EXPECT_NEAR(timeDownload(1024 * 1024), 4.2, 0.2);

    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_NEAR(timeDownload(256 * 1024), 4.0, 0.3);

    // A slow Wi-Fi radio carries less than the network offers.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    hw::Fault slow;
    slow.bandwidthKBps = 32;
    device().setFault("wifi", slow);
    EXPECT_NEAR(timeDownload(256 * 1024), 8.2, 0.6);
    device().clearFault("wifi");
    EXPECT_NEAR(timeDownload(256 * 1024), 1.2, 0.1);
}

// No byte beats the link, the first ones neither, nor those after the link sat idle: a speed
// measured over it is at most its bandwidth.
TEST_F(NetworkLinksTest, NothingArrivesFasterThanTheLink) {
    os::Value profile = os::parseJSON(
        *os::file::read(*os::Sandbox::shared().resourcePath("devices/iphone-15-pro.json")));
    profile["network"]["links"] = os::parseJSON(R"({"wifi": {"bandwidthKBps": 24}})");
    device().loadProfile(profile, "slow");
    for (size_t kb : {200, 8, 200}) {
        SCOPED_TRACE(kb);
        const double seconds = timeDownload(kb * 1024);
        EXPECT_GE(seconds, static_cast<double>(kb) / 24 - 1e-6);
        EXPECT_LE(seconds, static_cast<double>(kb) / 24 + 0.1);
        os::RunLoop::main().runFor(30);  // idle: the link saves nothing up
    }
}

}  // namespace
