// The report a run prints at its end: the configuration line tells replies from requests that
// failed (a failed request reaches the poll as an empty reply and used to be counted as one), in
// plain words; the report keeps to the run's language, its tables line up in any script, and
// failed requests are counted by host.
#include "app/LaunchSummary.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Languages.h"
#include "LaunchFixture.h"
#include "app/ScoreTable.h"
#include "app/TerminalText.h"
#include "core/CustomUtil.h"
#include "net/RecordingTransport.h"
#include "os/Locale.h"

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
        SummaryCase{"answered_at_once", std::nullopt, std::nullopt, 2, "applied after 1 request"},
        SummaryCase{"one_failure_so_far",
                    FakeTransport::Reply::failure(net::TransportError::CannotConnect), std::nullopt,
                    2, "retrying: a request failed"},
        SummaryCase{"every_request_fails",
                    FakeTransport::Reply::failure(net::TransportError::CannotConnect), std::nullopt,
                    12, "retrying: 3 requests failed"},
        SummaryCase{"replies_without_the_standard", FakeTransport::Reply::json({{"RESULT", 0}}),
                    std::nullopt, 12, "retrying: 3 replies came without the audio standard"},
        SummaryCase{"server_errors_are_failures", FakeTransport::Reply::json({{"RESULT", 0}}, 500),
                    std::nullopt, 7, "retrying: 2 requests failed"},
        SummaryCase{"one_failure_then_applied",
                    FakeTransport::Reply::failure(net::TransportError::TimedOut), 1, 7,
                    "applied after 2 requests, 1 of them failed"},
        SummaryCase{"the_poll_gives_up",
                    FakeTransport::Reply::failure(net::TransportError::CannotConnect), std::nullopt,
                    40, "given up: all 6 requests failed"},
        // Replies that are JSON but no configuration: nothing was applied, however many came.
        SummaryCase{"no_reply_is_a_configuration", FakeTransport::Reply::json({1, 2}), std::nullopt,
                    40, "given up after 6 requests: no reply was a configuration"},
        SummaryCase{"the_last_reply_applied", FakeTransport::Reply::json({1, 2}), 5, 40,
                    "applied after 6 requests"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// Requests to three hosts: answered, failed in two ways, and one still on its way.
std::vector<net::RecordingTransport::Record> mixedRequests() {
    using net::TransportError;
    const auto record = [](const char* method, const char* url, long status, TransportError error,
                           bool finished = true) {
        net::RecordingTransport::Record r;
        r.method = method;
        r.url = url;
        r.status = status;
        r.error = error;
        r.finished = finished;
        return r;
    };
    return {
        record("GET", "https://api.kestrelvale.example/api/a?token=s3cret", 0,
               TransportError::CannotConnect),
        record("GET", "http://127.0.0.1:8080/ok", 200, TransportError::None),
        record("POST", "https://www.tarnex.example/app/x", 500, TransportError::None),
        record("GET", "https://api.kestrelvale.example/api/b", 0, TransportError::CannotConnect),
        record("POST", "https://www.tarnex.example/app/y", 0, TransportError::TimedOut),
        record("GET", "http://127.0.0.1:8080/slow", 0, TransportError::None, false),
        record("GET", "https://api.kestrelvale.example/api/c", 0, TransportError::CannotConnect),
        record("POST", "https://www.tarnex.example/app/z", 0, TransportError::Unfinished),
    };
}

// Only --verbose lists the answered requests; without it they are counted in the first line.
TEST_F(LaunchSummaryTest, FailedRequestsAreCountedByHostAndListedInFullWhenVerbose) {
    const auto requests = mixedRequests();
    EXPECT_EQ(LaunchSummary::requestsText(requests),
              "Server requests: 8 sent, 1 answered, 6 failed, 1 without reply\n"
              "  GET   http://127.0.0.1:8080/slow  -> no reply yet\n"
              "  failed requests by host (--verbose lists each one):\n"
              "    https://api.kestrelvale.example     3  cannot connect to host\n"
              "    https://www.tarnex.example          3  HTTP 500 (1), timed out (1), reply did "
              "not end (1)\n");
    const std::string verbose = LaunchSummary::requestsText(requests, true);
    std::istringstream lines(verbose);
    std::string line;
    std::vector<std::string> listed;
    while (std::getline(lines, line))
        if (line.find("  -> ") != std::string::npos) listed.push_back(line);
    ASSERT_EQ(listed.size(), requests.size()) << verbose;
    EXPECT_EQ(listed[0],
              "  GET   https://api.kestrelvale.example/api/a?token=<redacted>  -> "
              "failed: cannot connect to host");
    EXPECT_EQ(listed[1], "  GET   http://127.0.0.1:8080/ok  -> HTTP 200");
    EXPECT_EQ(listed[2], "  POST  https://www.tarnex.example/app/x  -> failed: HTTP 500");
    EXPECT_EQ(verbose.find("by host"), std::string::npos) << verbose;
    EXPECT_EQ(verbose.find("s3cret"), std::string::npos) << verbose;
}

// The network line names the network in words; the app's own code for it means nothing to a
// reader.
TEST_F(LaunchSummaryTest, NetworkLineNamesTheNetworkWithoutItsCode) {
    launch();
    runFor(1);
    for (const auto& [type, name] : {std::pair{0, "Wi-Fi"}, {2, "cellular"}, {-1, "none"}}) {
        delegate->setNetworkType(type);
        const std::string text = LaunchSummary::text(*delegate, recording->records(), 1);
        const size_t at = text.find("  network:");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_TRUE(line.ends_with(std::string(" ") + name)) << line;
        EXPECT_EQ(line.find('('), std::string::npos) << line;
    }
}

// The journal says a line repeated in a row once, with how often; the same line later on, after
// another, is said again. Its steps are numbered as their pictures are.
TEST_F(LaunchSummaryTest, TheJournalMergesALineRepeatedInARow) {
    os::Locale::current().setPreferredLanguages({"en"});
    const std::string text = LaunchSummary::journalText(
        {"tapped START", "answered \"Got it\"", "answered \"Got it\"", "answered \"Got it\"",
         "tapped START", "tapped START", "saw the run end"});
    EXPECT_EQ(text,
              "What the user did:\n"
              "  1  tapped START\n"
              "  2  answered \"Got it\" (\xc3\x97"
              "3)\n"
              "  3  tapped START (\xc3\x97"
              "2)\n"
              "  4  saw the run end\n");
}

// The report's own words in every language of the app are that language's: none of the English
// ones is left in another language's report.
TEST_F(LaunchSummaryTest, EveryLanguageHasItsOwnWordsForTheReport) {
    std::vector<ScoreTable::Row> rows(3);
    rows[0] = {4, "Speaker", 100, ScoreTable::Outcome::Passed, ""};
    rows[1] = {17, "Vibration", 0, ScoreTable::Outcome::Failed, ""};
    rows[2] = {1, "Multi-Touch", -1, ScoreTable::Outcome::NotBuilt, ""};
    const char* english[] = {
        "Server requests", "answered", "failed",      "no reply yet", "cannot connect",
        "timed out",       "by host",  "One-tap run", "passed",       "not built",
        "outcome",         "reason",   "Console log", "Certificate",  "What the user did",
        "did not end"};
    for (const char* tag : kvtest::kEveryLanguage) {
        SCOPED_TRACE(tag);
        os::Locale::current().setPreferredLanguages({tag});
        const std::string text =
            LaunchSummary::requestsText(mixedRequests()) + ScoreTable::text(rows) +
            LaunchSummary::journalText({"saw the run end"}) +
            LaunchSummary::filesText({"/d/kestrelvale.log", "", "/d/c.png", ""});
        for (const char* word : english) {
            const bool found = text.find(word) != std::string::npos;
            EXPECT_EQ(found, std::string(tag) == "en") << word << "\n" << text;
        }
    }
}

// The clock line writes its seconds as the run's locale does: a German run on a German or an
// American phone with a decimal comma, an English one with a point.
TEST_F(LaunchSummaryTest, TheClockLineWritesItsSecondsAsTheLocaleDoes) {
    launch();
    runFor(2);
    struct Case {
        const char* locale;
        const char* language;
        const char* line;
    };
    const Case cases[] = {
        {"de_DE", "de", "virtuell, lief 118,9 s\n"},
        {"en_US", "de", "virtuell, lief 118,9 s\n"},
        {"en_US", "en", "virtual, ran 118.9 s\n"},
        {"fr_FR", "fr", ",9 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + std::string(" ") + c.language);
        os::Locale::current().setIdentifier(c.locale);
        os::Locale::current().chooseLanguage(c.language);
        const std::string text = LaunchSummary::text(*delegate, recording->records(), 118.94);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

// French sets a space before a label's colon, as its other texts do; the values still line up one
// column after the longest label, in French as in English.
TEST_F(LaunchSummaryTest, FrenchLabelsTakeASpaceBeforeTheirColon) {
    launch();
    runFor(2);
    for (const char* language : {"fr", "en"}) {
        SCOPED_TRACE(language);
        os::Locale::current().chooseLanguage(language);
        const std::string colon = std::string(language) == "fr" ? " :" : ":";
        const std::string text =
            LaunchSummary::text(*delegate, recording->records(), 2) +
            LaunchSummary::filesText({"/d/kestrelvale.log", "", "/d/c.png", ""});
        std::optional<size_t> valueColumn;
        for (const char* key :
             {"LOCALIZE_REPORT_DEVICE", "LOCALIZE_REPORT_LANGUAGE", "LOCALIZE_REPORT_SANDBOX",
              "LOCALIZE_REPORT_CLOCK", "LOCALIZE_REPORT_LAUNCH", "LOCALIZE_REPORT_NETWORK"}) {
            const std::string label = "\n  " + CustomUtil::langStr(key) + colon + " ";
            const size_t at = text.find(label);
            ASSERT_NE(at, std::string::npos) << label << "\n" << text;
            const size_t lineEnd = text.find('\n', at + 1);
            const std::string line = text.substr(at + 1, lineEnd - at - 1);
            const size_t column = TerminalText::columns(
                line.substr(0, line.find_first_not_of(' ', label.size() - 1)));
            if (!valueColumn) valueColumn = column;
            EXPECT_EQ(column, *valueColumn) << line;
        }
        for (const char* key : {"LOCALIZE_REPORT_FILE_LOG", "LOCALIZE_REPORT_FILE_CERTIFICATE"})
            EXPECT_NE(text.find(CustomUtil::langStr(key) + colon + " "), std::string::npos)
                << key << "\n"
                << text;
    }
}

// In Chinese the header and catalogue are Chinese, the header names the language as given, and
// the catalogue's columns line up although a letter takes two columns and three bytes.
TEST_F(LaunchSummaryTest, ReportInChineseKeepsToChineseAndItsColumnsLineUp) {
    os::Locale::current().setPreferredLanguages({"zh-Hant-TW"});
    launch();
    runFor(2);
    const std::string text = LaunchSummary::text(*delegate, recording->records(), 2);
    EXPECT_NE(text.find("\n  語言: zh-Hant-TW\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  伺服器設定: 經過 1 次請求後已套用\n"), std::string::npos) << text;
    for (const char* word :
         {"device:", "language:", "launch:", "network:", "server configuration", "Test catalogue",
          "supported", "untested", "virtual", "Server requests"})
        EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;

    // The score column starts at the same terminal column on the header and every row.
    const size_t start = text.find("測試目錄");
    ASSERT_NE(start, std::string::npos) << text;
    std::istringstream lines(text.substr(start, text.find("\n\n", start) - start));
    std::string line;
    std::getline(lines, line);  // the count
    int rowsSeen = 0;
    std::optional<size_t> scoreColumn;
    bool sawChinese = false;
    while (std::getline(lines, line)) {
        const size_t last = line.rfind(' ') + 1;
        const size_t column = TerminalText::columns(line.substr(0, last));
        if (!scoreColumn) scoreColumn = column;
        EXPECT_EQ(column, *scoreColumn) << line;
        sawChinese = sawChinese || line.size() > TerminalText::columns(line);
        ++rowsSeen;
    }
    EXPECT_GT(rowsSeen, 10);
    EXPECT_TRUE(sawChinese);
}

}  // namespace
