// The recording transport: requests pass through unchanged and each is recorded when sent and
// completed when its reply arrives.
#include "net/RecordingTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "TestEnvironment.h"
#include "net/FakeTransport.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"

namespace {

using net::FakeTransport;
using net::RecordingTransport;
using net::TransportError;

class RecordingTransportTest : public kvtest::EnvironmentTest {
  protected:
    static net::Request request(const std::string& method, const std::string& url,
                                double timeout = 30) {
        net::Request r;
        r.method = method;
        r.url = url;
        r.body = "{}";
        r.timeout = timeout;
        return r;
    }

    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    RecordingTransport transport{fake};
};

TEST_F(RecordingTransportTest, RecordsSuccessesFailuresAndRequestsStillWaiting) {
    fake->reply("POST", "http://127.0.0.1:8080/api/app/exam/end",
                FakeTransport::Reply::json({{"RESULT", 0}}, 200, 2));
    fake->reply("GET", "http://127.0.0.1:8080/slow", FakeTransport::Reply::silence());
    const double start = os::Clock::shared().now();

    std::optional<net::Response> posted, failed;
    auto slowAnswered = std::make_shared<bool>(false);
    transport.send(request("POST", "http://127.0.0.1:8080/api/app/exam/end"),
                   [&](const net::Response& r) { posted = r; });
    os::RunLoop::main().runFor(1);
    transport.send(request("POST", "http://127.0.0.1:9/api/upload_log"),  // no rule: CannotConnect
                   [&](const net::Response& r) { failed = r; });
    transport.send(request("GET", "http://127.0.0.1:8080/slow", 600),
                   [slowAnswered](const net::Response&) { *slowAnswered = true; });

    // Sent, none answered yet.
    auto records = transport.records();
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) EXPECT_FALSE(r.finished) << r.url;

    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return posted && failed; }, 60));
    os::RunLoop::main().runFor(10);
    ASSERT_FALSE(*slowAnswered);
    // The replies reached the callers unchanged.
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(posted->body, R"({"RESULT":0})");
    EXPECT_EQ(failed->error, TransportError::CannotConnect);

    records = transport.records();
    ASSERT_EQ(records.size(), 3u);
    struct Expected {
        const char* method;
        const char* url;
        long status;
        TransportError error;
        double sentAfter;
        bool finished;
    };
    const Expected expected[] = {
        {"POST", "http://127.0.0.1:8080/api/app/exam/end", 200, TransportError::None, 0, true},
        {"POST", "http://127.0.0.1:9/api/upload_log", 0, TransportError::CannotConnect, 1, true},
        {"GET", "http://127.0.0.1:8080/slow", 0, TransportError::None, 1, false},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].url);
        EXPECT_EQ(records[i].method, expected[i].method);
        EXPECT_EQ(records[i].url, expected[i].url);
        EXPECT_EQ(records[i].status, expected[i].status);
        EXPECT_EQ(records[i].error, expected[i].error);
        EXPECT_DOUBLE_EQ(records[i].time - start, expected[i].sentAfter);
        EXPECT_EQ(records[i].finished, expected[i].finished);
    }
    EXPECT_EQ(fake->requests().size(), 3u);
    EXPECT_EQ(fake->requests()[0].body, "{}");

    // The silent server's request ends with its time-out, and the record says so.
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return *slowAnswered; }, 600));
    EXPECT_TRUE(transport.records()[2].finished);
    EXPECT_EQ(transport.records()[2].error, TransportError::TimedOut);
}

TEST_F(RecordingTransportTest, RecordsSynchronousRequestsAndDownloads) {
    fake->reply("GET", "http://127.0.0.1:8080/file", FakeTransport::Reply::text("data"));
    fake->reply("GET", "http://127.0.0.1:8080/missing",
                FakeTransport::Reply::text("no", "text/plain", 404));

    const net::Response sync = transport.sendSync(request("GET", "http://127.0.0.1:8080/missing"));
    EXPECT_EQ(sync.status, 404);

    net::DownloadRequest download;
    download.url = "http://127.0.0.1:8080/file";
    download.destination = os::Sandbox::shared().tmp() / "file";
    std::optional<net::Response> downloaded;
    transport.download(download, nullptr, [&](const net::Response& r) { downloaded = r; });
    ASSERT_TRUE(os::RunLoop::main().runUntil([&] { return downloaded.has_value(); }, 60));
    EXPECT_EQ(downloaded->status, 200);
    EXPECT_EQ(os::file::read(download.destination), "data");

    const auto records = transport.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].url, "http://127.0.0.1:8080/missing");
    EXPECT_EQ(records[0].status, 404);
    EXPECT_TRUE(records[0].finished);
    EXPECT_EQ(records[1].method, "GET");
    EXPECT_EQ(records[1].url, "http://127.0.0.1:8080/file");
    EXPECT_EQ(records[1].status, 200);
    EXPECT_TRUE(records[1].finished);
}

}  // namespace
