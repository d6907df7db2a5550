// The report a run prints at its end: the configuration line tells replies from requests that
// failed (a failed request reaches the poll as an empty reply and used to be counted as one).
#include "app/LaunchSummary.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "LaunchFixture.h"
#include "net/RecordingTransport.h"

namespace {

using net::FakeTransport;

struct SummaryCase {
    const char* name;
    std::optional<FakeTransport::Reply> reply;  // none: the fixture's reply with the standard
    std::optional<int> times;                   // how many requests get `reply`
    double seconds;                             // the poll asks at 0, 5, 10, ...
    const char* line;
};

class LaunchSummaryTest : public kvtest::LaunchTest,
                          public testing::WithParamInterface<SummaryCase> {
  protected:
    void SetUp() override {
        LaunchTest::SetUp();
        recording = std::make_shared<net::RecordingTransport>(transport);
        net::Transport::setShared(recording);
    }

    // The report's "server configuration:" line, without its label.
    std::string configurationLine(double ran) const {
        const std::string text = LaunchSummary::text(*delegate, recording->records(), ran);
        const std::string label = "  server configuration: ";
        const size_t at = text.find(label);
        if (at == std::string::npos) return "(no configuration line)\n" + text;
        const size_t from = at + label.size();
        return text.substr(from, text.find('\n', from) - from);
    }

    std::shared_ptr<net::RecordingTransport> recording;
};

TEST_P(LaunchSummaryTest, ConfigurationLineCountsFailedRequestsApartFromReplies) {
    const SummaryCase& c = GetParam();
    if (c.reply)
        transport->reply("GET", std::string(kAPI) + "api/kvp_device/device_config*", *c.reply,
                         c.times);
    launch();
    runFor(c.seconds);
    EXPECT_EQ(configurationLine(c.seconds), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Poll, LaunchSummaryTest,
    testing::Values(
        SummaryCase{"answered_at_once", std::nullopt, std::nullopt, 2,
                    "applied after 1 request(s)"},
        SummaryCase{"every_request_fails",
                    FakeTransport::Reply::failure(net::TransportError::CannotConnect), std::nullopt,
                    12, "retrying (0 reply(s) without the audio standard, 3 failed)"},
        SummaryCase{"replies_without_the_standard", FakeTransport::Reply::json({{"RESULT", 0}}),
                    std::nullopt, 12, "retrying (3 reply(s) without the audio standard)"},
        SummaryCase{"server_errors_are_failures", FakeTransport::Reply::json({{"RESULT", 0}}, 500),
                    std::nullopt, 7, "retrying (0 reply(s) without the audio standard, 2 failed)"},
        SummaryCase{"one_failure_then_applied",
                    FakeTransport::Reply::failure(net::TransportError::TimedOut), 1, 7,
                    "applied after 2 request(s), 1 failed"},
        SummaryCase{"the_poll_gives_up",
                    FakeTransport::Reply::failure(net::TransportError::CannotConnect), std::nullopt,
                    40, "given up: all 6 request(s) failed"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

}  // namespace
