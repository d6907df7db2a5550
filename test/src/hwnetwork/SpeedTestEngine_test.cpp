#include "hwtests/speed/SpeedTestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "TestEnvironment.h"
#include "net/CurlTransport.h"
#include "net/Transport.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using kvtest::LoopbackServer;

class SpeedTestEngineTest : public kvtest::EnvironmentTest {
  protected:
    // Runs the engine over one site per entry of `paths` until the run ends.
    std::shared_ptr<SpeedTestEngine> run(const std::vector<std::string>& paths, int64_t size,
                                         double clockLimit = 600) {
        auto engine = std::make_shared<SpeedTestEngine>();
        std::vector<SpeedSiteRecord> sites;
        for (const std::string& path : paths) {
            SpeedSiteRecord site;
            site.kSiteName = path;
            site.kSiteURL = server.url(path);
            site.kSiteFileSize = size;
            sites.push_back(site);
        }
        engine->setSites(sites);
        SpeedTestEngine::Listener listener;
        listener.failed = [this](size_t, const std::string& why) { failures.push_back(why); };
        listener.runEnded = [this] { ++runsEnded; };
        engine->setListener(listener);
        engine->start();
        EXPECT_TRUE(os::RunLoop::main().runUntil([&] { return runsEnded > 0; }, clockLimit));
        return engine;
    }

    // The transport takes `seconds` of wall-clock silence for a server that never finishes.
    static void shortSilence(double seconds) {
        auto transport = std::make_shared<net::CurlTransport>();
        transport->setSilentServerSeconds(seconds);
        net::Transport::setShared(transport);
    }

    LoopbackServer server;
    std::vector<std::string> failures;
    int runsEnded = 0;
};

constexpr size_t kEngineFileBytes = 512 * 1024;

// The speed follows the server's pace within 10 %, whatever size the configuration claims.
TEST_F(SpeedTestEngineTest, SpeedFollowsTheServersRate) {
    struct Case {
        double kbps;
    } cases[] = {{64}, {256}, {2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        const std::string path = "/file-" + std::to_string(static_cast<int>(c.kbps));
        server.route("GET", path, [&](const LoopbackServer::Request&) {
            return LoopbackServer::Reply::throttled(std::string(kEngineFileBytes, 'x'),
                                                    c.kbps * 1024);
        });
        runsEnded = 0;
        auto engine = run({path}, 1);  // a configured size of 1 byte would give nonsense
        const SpeedSiteRecord& site = engine->sites().at(0);
        ASSERT_EQ(site.kSiteDownloadStatus, SiteDownloadStatusFinished);
        ASSERT_TRUE(site.kSiteSpeed);
        EXPECT_NEAR(*site.kSiteSpeed, c.kbps, c.kbps * 0.1);
        EXPECT_TRUE(engine->reached(c.kbps * 0.9));
        EXPECT_FALSE(engine->reached(c.kbps * 1.2));
    }
    // The downloads were removed; nothing of the server's naming is left in Documents.
    const auto folder = os::Sandbox::shared().documents() / "SpeedTest";
    EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
}

// Bad answers fail after three attempts each; a dead server is cut off once, at 60 s.
TEST_F(SpeedTestEngineTest, BadSitesFailAndDeadOnesAreCutOff) {
    server.route("GET", "/missing",
                 LoopbackServer::Reply::with(404, "<html>gone</html>", "text/html"));
    server.route("GET", "/short", [](const LoopbackServer::Request&) {
        return LoopbackServer::Reply::throttled(std::string(1000, 'x'), 100 * 1024);
    });
    server.route("GET", "/dead",
                 [](const LoopbackServer::Request&) { return LoopbackServer::Reply::stalled(90); });
    const double started = os::Clock::shared().now();
    auto engine = run({"/missing", "/short", "/dead"}, kEngineFileBytes);
    for (const SpeedSiteRecord& site : engine->sites()) {
        SCOPED_TRACE(site.kSiteName);
        EXPECT_EQ(site.kSiteDownloadStatus, SiteDownloadStatusFailed);
        EXPECT_FALSE(site.kSiteSpeed);
    }
    EXPECT_EQ(engine->sites()[0].kSiteRetryCount, 2);
    EXPECT_EQ(engine->sites()[1].kSiteRetryCount, 2);
    EXPECT_EQ(engine->sites()[2].kSiteRetryCount, 0);  // cut off: no retry
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0], "status 404");
    EXPECT_EQ(failures[1], "short body");
    EXPECT_EQ(failures[2], "cut off");
    EXPECT_GE(os::Clock::shared().now() - started, SpeedTestEngine::kTimeout);
    EXPECT_FALSE(engine->reached(0.001));
}

// A full list of sites that all but die (a byte every 3 s after announcing 1000): each is tried
// once, cut off at its minute, and the run ends without a speed once the last one is.
TEST_F(SpeedTestEngineTest, AFullListOfSitesThatNeverFinishIsCutOffSiteBySite) {
    shortSilence(0.2);
    std::vector<std::string> paths;
    for (size_t i = 0; i < SpeedTestEngine::kMaxSites; ++i) {
        paths.push_back("/site-" + std::to_string(i) + ".bin");
        server.route("GET", paths.back(), LoopbackServer::Reply::trickle(1000, 3));
    }
    const double started = os::Clock::shared().now();
    auto engine = run(paths, 1000, 2 * SpeedTestEngine::kMaxSites * SpeedTestEngine::kTimeout);
    EXPECT_EQ(runsEnded, 1);
    ASSERT_EQ(engine->sites().size(), SpeedTestEngine::kMaxSites);
    for (const SpeedSiteRecord& site : engine->sites()) {
        SCOPED_TRACE(site.kSiteName);
        EXPECT_EQ(site.kSiteDownloadStatus, SiteDownloadStatusFailed);
        EXPECT_EQ(site.kSiteRetryCount, 0);  // tried once
        EXPECT_FALSE(site.kSiteSpeed);
    }
    EXPECT_EQ(failures, std::vector<std::string>(SpeedTestEngine::kMaxSites, "cut off"));
    EXPECT_GE(os::Clock::shared().now() - started,
              SpeedTestEngine::kMaxSites * SpeedTestEngine::kTimeout);
    EXPECT_FALSE(engine->reached(0.001));
}

// Over a link without a limit a download takes no time on the clock: that is a fast download, not
// a failed one.
TEST_F(SpeedTestEngineTest, ADownloadTakingNoTimeIsAFastOne) {
    server.route("GET", "/instant",
                 LoopbackServer::Reply::with(200, std::string(kEngineFileBytes, 'x'),
                                             "application/octet-stream"));
    auto engine = run({"/instant"}, kEngineFileBytes);
    const SpeedSiteRecord& site = engine->sites().at(0);
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_EQ(site.kSiteDownloadStatus, SiteDownloadStatusFinished);
    EXPECT_EQ(site.kSiteRetryCount, 0);
    // 512 KB in at most the shortest time the clock tells apart.
    EXPECT_TRUE(engine->reached(512 / SpeedTestEngine::kShortestMeasurableSeconds * 0.99));
}

// A later run starts from nothing: an earlier speed cannot pass it.
TEST_F(SpeedTestEngineTest, AnEarlierRunsSpeedDoesNotPassALaterOne) {
    std::atomic<bool> up = true;
    server.route("GET", "/flaky", [&](const LoopbackServer::Request&) {
        return up ? LoopbackServer::Reply::throttled(std::string(kEngineFileBytes, 'x'), 512 * 1024)
                  : LoopbackServer::Reply::with(500, "down", "text/plain");
    });
    auto engine = run({"/flaky"}, kEngineFileBytes);
    EXPECT_TRUE(engine->reached(100));
    up = false;
    engine->resetForRun();
    runsEnded = 0;
    engine->start();
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return runsEnded > 0; }, 600));
    EXPECT_FALSE(engine->reached(0.001));
}

// What a hostile speed configuration or site can cost is bounded: a list of 20 000 sites keeps its
// first 20, and a body that never ends is taken up to the configured size only.
TEST_F(SpeedTestEngineTest, LongListsAndEndlessBodiesAreBounded) {
    os::Value config = os::Value::array();
    for (int i = 0; i < 20000; ++i)
        config.push_back({{"NAME", std::to_string(i)}, {"URL", "http://x/"}, {"SIZE", 1}});
    size_t listed = 0;
    const auto sites = SpeedTestEngine::sitesFromConfig(config, &listed);
    EXPECT_EQ(listed, 20000u);
    ASSERT_EQ(sites.size(), 20u);
    EXPECT_EQ(sites.back().kSiteName, "19");

    server.route("GET", "/endless", LoopbackServer::Reply::endlessBody());
    auto engine = run({"/endless"}, 300000);
    EXPECT_EQ(engine->sites()[0].receivedBytes, 300000);
}

TEST(SpeedTestEngineConfig, SitesAndSpeedTexts) {
    const os::Value config = os::parseJSON(
        R"([{"NAME": "A", "URL": " \thttp://a/x\t ", "SIZE": "2048"}, 7,
            {"NAME": "B", "URL": "http://b/\n", "SIZE": 10.0}, {"NAME": "C"}])");
    const auto sites = SpeedTestEngine::sitesFromConfig(config);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].kSiteURL, "http://a/x");
    EXPECT_EQ(sites[0].kSiteFileSize, 2048);
    EXPECT_EQ(sites[1].kSiteURL, "http://b/\n");
    EXPECT_EQ(sites[1].kSiteFileSize, 10);
    EXPECT_EQ(sites[2].kSiteURL, "");
    EXPECT_EQ(SpeedTestEngine::speedText(1024), "1024.00 KB/s");
    EXPECT_EQ(SpeedTestEngine::speedText(1024.5), "1.00 MB/s");
    EXPECT_TRUE(SpeedTestEngine::sitesFromConfig(os::Value("x")).empty());
}

}  // namespace

namespace {

// What a run writes is private while it is written: its folder and the partial download, as the
// server sees them mid-transfer (an older run's open folder included).
TEST_F(SpeedTestEngineTest, TheDownloadFolderAndFileArePrivateWhileWritten) {
    namespace fs = std::filesystem;
    const fs::path folder = os::Sandbox::shared().documents() / "SpeedTest";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::mutex mutex;
    std::vector<std::string> seen;  // on the server's thread, read after the run
    server.route("GET", "/file", [&](const LoopbackServer::Request&) {
        std::lock_guard lock(mutex);
        const auto open = fs::perms::group_all | fs::perms::others_all;
        std::error_code ec;
        seen.push_back((fs::status(folder, ec).permissions() & open) == fs::perms::none
                           ? "folder private"
                           : "folder open");
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const bool shut = (entry.status().permissions() & open) == fs::perms::none;
            seen.push_back(entry.path().filename().string() + (shut ? " private" : " open"));
        }
        return LoopbackServer::Reply::throttled(std::string(kEngineFileBytes, 'x'), 4096 * 1024);
    });
    auto engine = run({"/file"}, kEngineFileBytes);
    EXPECT_EQ(engine->sites().at(0).kSiteDownloadStatus, SiteDownloadStatusFinished);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"folder private", "site-0.download.part private"}));
    EXPECT_TRUE(fs::is_empty(folder));
}

// Links planted in the run's place (at its folder, its partial file and its download) are taken
// away: the files they point at outside keep their content and mode, and the run measures.
TEST_F(SpeedTestEngineTest, LinksPlantedAtTheDownloadAreNeverFollowed) {
    namespace fs = std::filesystem;
    const fs::path outside = env.root() / "outside";
    fs::create_directories(outside);
    const fs::path folder = os::Sandbox::shared().documents() / "SpeedTest";
    struct Case {
        const char* name;
        fs::path link, target;
    } cases[] = {
        {"a link at the partial file", folder / "site-0.download.part", outside / "part"},
        {"a link at the download", folder / "site-0.download", outside / "download"},
        {"a link at the folder", folder, outside},
    };
    server.route("GET", "/file", [](const LoopbackServer::Request&) {
        return LoopbackServer::Reply::throttled(std::string(kEngineFileBytes, 'x'), 4096 * 1024);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        const fs::path kept = outside / "kept";
        ASSERT_TRUE(os::file::writeAtomically(kept, "keep me"));
        fs::permissions(kept,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        if (c.target != outside)
            fs::create_symlink(kept, c.link);
        else {
            fs::remove(folder);
            fs::create_symlink(outside, folder);
        }
        runsEnded = 0;
        failures.clear();
        auto engine = run({"/file"}, kEngineFileBytes);
        EXPECT_EQ(engine->sites().at(0).kSiteDownloadStatus, SiteDownloadStatusFinished);
        EXPECT_EQ(failures, std::vector<std::string>{});
        EXPECT_EQ(os::file::read(kept), "keep me");
        EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(folder)));
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outside))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"kept"});
    }
}

}  // namespace
