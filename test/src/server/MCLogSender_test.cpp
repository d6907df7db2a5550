// The log sender: batches on the virtual clock, their contents and order, retries and giving up,
// the settings object's veto and upload, and the counters' state line.
#include "server/MCLogSender.h"

#include <gtest/gtest.h>

#include <regex>

#include "ServerTestSupport.h"
#include "core/CustomUtil.h"
#include "net/Reachability.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "server/CustomSettingLogSenderDelegate.h"

namespace {

using net::FakeTransport;

// A delegate whose upload the test answers by hand.
class ScriptedDelegate : public MCLogSenderDelegate {
  public:
    // The constant base record of a batch. The sender adds its own "UUID" and "DATA" to it, so a
    // test can find "TYPE" beside them in what was sent.
    os::Value mcLogSenderGetParameterForAPI(MCLogSender&) override { return {{"TYPE", "T"}}; }
    void mcLogSender_callAPIWithParam_method(MCLogSender&, const os::Value& batch,
                                             const ReplyMethod& method) override {
        batches.push_back(batch);
        // Only the newest reply callback is kept. It is stored rather than called, so the sender
        // stays in its sending state until the test calls `reply` itself, after any clock change
        // it wants.
        reply = method;
    }
    // The messages of batch `i`, in order.
    std::vector<std::string> messages(size_t i) const {
        // An index past the last batch makes at() throw, so tests check the number of batches
        // before they ask for messages.
        std::vector<std::string> out;
        for (const auto& record : batches.at(i)["DATA"]) out.push_back(record["MESSAGE"]);
        return out;
    }
    std::vector<os::Value> batches;
    ReplyMethod reply;
};

class LogSenderTest : public kvtest::ServerTest {
  protected:
    void add(const std::vector<std::string>& lines) {
        for (const auto& line : lines) sender->addLog(line);
    }

    // A sender made for this fixture rather than the shared instance: its counters start at zero
    // in each test, and it does not tick by itself until it is started.
    std::shared_ptr<MCLogSender> sender = MCLogSender::create();
    std::shared_ptr<ScriptedDelegate> scripted = std::make_shared<ScriptedDelegate>();
};

// --- The sender on its own ---

TEST_F(LogSenderTest, TickWithNothingQueuedSendsNothing) {
    sender->setDelegate(scripted);
    sender->checkLogs();
    EXPECT_TRUE(scripted->batches.empty());
    EXPECT_FALSE(sender->isSending());
    EXPECT_TRUE(sender->uuid().has_value()) << "the run identifier is made at the first tick";
}

TEST_F(LogSenderTest, BatchCarriesTheQueuedLinesInOrderWithTimeAndLevel) {
    // Tokyo is nine hours ahead of UTC, so 09:00 UTC must be written as 18:00 in "TIME".
    os::Clock::shared().setTimeZone("Asia/Tokyo");
    sender->setDelegate(scripted);
    const double start = os::Clock::shared().now();  // 2026-03-02 09:00:00 UTC
    // The offsets trace to the expected times: 0.25 s gives 18:00:00.250, and 61 s gives
    // 18:01:01.000 on the next line. A line added without a level gets level 0.
    sender->addLog_date_level("one", start + 0.25, 3);
    sender->addLog_date("two", start + 61);
    // No date is given, so the line takes the clock's current time, which is still `start`. That
    // is earlier than "two", yet the line stays third: the batch keeps the order of adding, not of
    // time.
    sender->addLog_level("three", 4);
    sender->checkLogs();
    ASSERT_EQ(scripted->batches.size(), 1u);
    const os::Value& batch = scripted->batches[0];
    EXPECT_EQ(batch["TYPE"], "T");
    EXPECT_EQ(batch["DATA"], os::Value::parse(R"([
        {"TIME": "2026-03-02 18:00:00.250", "MESSAGE": "one", "LEVEL": 3},
        {"TIME": "2026-03-02 18:01:01.000", "MESSAGE": "two", "LEVEL": 0},
        {"TIME": "2026-03-02 18:00:00.000", "MESSAGE": "three", "LEVEL": 4}])"));
    // The pattern is an upper-case version 4 UUID: the third group starts with the version digit 4
    // and the fourth with one of the variant digits 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(
        batch["UUID"].get<std::string>(),
        std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    // The lines leave the queue at the tick, not at the reply, so the queue is already empty while
    // the batch is still unanswered.
    EXPECT_EQ(sender->queuedLogCount(), 0u);
    EXPECT_TRUE(sender->isSending());
}

// The four rounds send {0}, {0, 1}, {0, 1, 2} and {3}. The third failure in a row drops three
// lines. Giving up does not restart the failure count, so the fourth failure drops its single line
// at once.
TEST_F(LogSenderTest, FailuresKeepTheBatchTwiceThenGiveItUp) {
    sender->setDelegate(scripted);
    // A reply that is null, lacks "RESULT" or holds a non-zero value is a failure.
    const std::pair<os::Value, bool> failures[] = {{nullptr, false},
                                                   {{{"RESULT", 1}}, false},
                                                   {{{"RESULT", -1}}, true},
                                                   {{{"OTHER", 0}}, true}};
    // Each round adds a line, sends and fails; `gaveUp` says whether the batch was dropped.
    std::vector<std::string> expected;
    size_t round = 0;
    for (const auto& [reply, gaveUp] : failures) {
        const std::string line = "line " + std::to_string(round);
        add({line});
        expected.push_back(line);
        sender->checkLogs();
        // This must be a fatal check: messages(round) below reads the batch that this round should
        // have added.
        ASSERT_EQ(scripted->batches.size(), round + 1);
        EXPECT_EQ(scripted->messages(round), expected) << "kept lines go first, once each";
        scripted->reply(reply);
        if (gaveUp) expected.clear();
        // After a failure the kept lines stay in sendingData(), not in the queue. Its size runs 1,
        // 2, 0, 0 over the rounds.
        EXPECT_EQ(sender->sendingData().size(), expected.size()) << round;
        ++round;
    }
    const auto c = sender->counters();
    EXPECT_EQ(c.sendingTimes, 4u);
    EXPECT_EQ(c.failedSendingTimes, 4u);
    EXPECT_EQ(c.abandonedSendingTimes, 2u);
    EXPECT_EQ(c.abandoned, 4u) << "three lines at the third failure, one at the fourth";
    EXPECT_EQ(c.sent, 0u);
}

TEST_F(LogSenderTest, SuccessAfterTwoFailuresSendsTheKeptLinesOnce) {
    sender->setDelegate(scripted);
    add({"a"});
    sender->checkLogs();
    scripted->reply(nullptr);
    add({"b"});
    sender->checkLogs();
    // A non-zero "RESULT" is the second failure in a row, the last one that still keeps the batch.
    scripted->reply({{"RESULT", 7}});
    EXPECT_EQ(sender->counters().failedSendingTimes, 2u);
    add({"c"});
    sender->checkLogs();
    EXPECT_EQ(scripted->messages(2), (std::vector<std::string>{"a", "b", "c"}));
    // The string "0" counts as success just like the number 0.
    scripted->reply({{"RESULT", "0"}});
    auto c = sender->counters();
    EXPECT_EQ(c.sent, 3u);
    EXPECT_EQ(c.succeededSendingTimes, 1u);
    EXPECT_TRUE(sender->sendingData().empty());

    // The failure count started again: the next two failures keep their batch.
    add({"d"});
    // Had the two earlier failures still counted, the first of these would be the third in a row
    // and would drop "d".
    sender->checkLogs();
    scripted->reply(nullptr);
    // Nothing new is queued here; the kept line "d" is all there is to send.
    sender->checkLogs();
    scripted->reply(nullptr);
    EXPECT_EQ(sender->sendingData().size(), 1u);
    EXPECT_EQ(sender->counters().abandonedSendingTimes, 0u);
    EXPECT_EQ(scripted->batches[3]["UUID"], scripted->batches[0]["UUID"])
        << "one run identifier per run";
}

TEST_F(LogSenderTest, StateLineReportsCountersAndAverageTimes) {
    sender->setDelegate(scripted);
    add({"a", "b", "c"});
    const std::string before = sender->logStateMessage();
    // rfind with position 0 matches only at the start of the string, so this tests a prefix. The
    // time part is left out because it holds the NaN that the next check looks for.
    EXPECT_EQ(before.rfind("Log state: 3/0/0, API: 0/0/0/0, AT: ", 0), 0u) << before;
    EXPECT_NE(before.find("nan"), std::string::npos) << "no attempt yet: 0 / 0";

    sender->checkLogs();
    // The clock moves between the send and the reply, and that gap is the attempt's time: 2 s for
    // the success here and 1 s for the failure below.
    os::Clock::shared().advance(2);
    scripted->reply({{"RESULT", 0}});
    add({"d"});
    sender->checkLogs();
    os::Clock::shared().advance(1);
    scripted->reply(nullptr);
    const std::string after = sender->logStateMessage();
    // Four lines were added, three sent and none abandoned. Of two attempts one succeeded and one
    // failed. They took 2 s and 1 s, so the mean over both is 3 / 2 = 1.5. Line "d" is kept for a
    // retry and so counts as neither sent nor abandoned.
    EXPECT_EQ(after, "Log state: 4/3/0, API: 1/0/1/2, AT: 1.0/2.0/1.5") << after;
}

// A tick during an unanswered send does nothing, so "b" and "c" wait in the queue through two more
// ticks. A delegate that accepts a batch therefore has to call its reply method at some point, or
// no later line goes out.
TEST_F(LogSenderTest, DelegateThatNeverRepliesHoldsTheSenderInItsSendingState) {
    sender->setDelegate(scripted);
    add({"a"});
    sender->checkLogs();
    add({"b", "c"});
    sender->checkLogs();
    sender->checkLogs();
    EXPECT_EQ(scripted->batches.size(), 1u);
    EXPECT_EQ(sender->queuedLogCount(), 2u);
    EXPECT_TRUE(sender->isSending());
}

// The queue keeps the 10 000 newest lines: one more drops the oldest.
TEST_F(LogSenderTest, QueueIsBoundedDroppingTheOldestLines) {
    sender->setDelegate(scripted);
    constexpr size_t kNewest = 10000;
    const size_t extra = 5;
    for (size_t i = 0; i < kNewest; ++i) sender->addLog("line " + std::to_string(i));
    EXPECT_EQ(sender->queuedLogCount(), kNewest);
    EXPECT_EQ(sender->counters().abandoned, 0u);
    for (size_t i = kNewest; i < kNewest + extra; ++i) sender->addLog("line " + std::to_string(i));
    EXPECT_EQ(sender->queuedLogCount(), kNewest);
    // Dropped lines still count as added: 10005 added, of which 5 were abandoned and 10000 remain
    // queued.
    EXPECT_EQ(sender->counters().added, kNewest + extra);
    EXPECT_EQ(sender->counters().abandoned, extra);
    sender->checkLogs();
    EXPECT_EQ(scripted->messages(0).front(), "line 5");
    EXPECT_EQ(sender->logStateMessage().find("ILB"), std::string::npos)
        << "the counts stay consistent";
}

TEST_F(LogSenderTest, TimerTicksEveryFiveSecondsUntilStopped) {
    sender->setDelegate(scripted);
    sender->start();
    EXPECT_TRUE(sender->isChecking());
    add({"a"});
    // The two runs end at 4.9 s and 5.1 s, on either side of the first tick at 5 s.
    os::RunLoop::main().runFor(4.9);
    EXPECT_TRUE(scripted->batches.empty());
    os::RunLoop::main().runFor(0.2);
    ASSERT_EQ(scripted->batches.size(), 1u);
    // The batch is answered before the stop. Otherwise the silence below could come from a sender
    // still waiting for its reply and would prove nothing about stop().
    scripted->reply({{"RESULT", 0}});
    add({"b"});
    sender->stop();
    EXPECT_FALSE(sender->isChecking());
    // Time for six ticks, with "b" queued and no send pending: only the stopped timer keeps it
    // from going out.
    os::RunLoop::main().runFor(30);
    EXPECT_EQ(scripted->batches.size(), 1u);
}

// --- With the settings object as delegate, uploading through the request layer ---

class LogUploadTest : public LogSenderTest {
  protected:
    LogUploadTest() {
        uploadURL = CustomSettingLogSenderDelegate::uploadURL();
        // The function reads the member when it is called, so a test can change `networkType`
        // between two ticks.
        delegate->setNetworkTypeProvider([this] { return networkType; });
        // The delegate has to be in place before the next call, which starts the ticking.
        sender->setDelegate(delegate);
        settings().setLogSenderLink(sender);  // starts the sender; monitor lines now go to it
    }
    // Holds every request made to the upload address, failed attempts included, each body parsed
    // back from JSON.
    std::vector<os::Value> uploads() const {
        std::vector<os::Value> out;
        for (const auto& request : transport->requestsTo(uploadURL))
            out.push_back(os::parseJSON(request.body));
        return out;
    }
    static std::vector<std::string> messages(const os::Value& batch) {
        std::vector<std::string> out;
        for (const auto& record : batch["DATA"]) out.push_back(record["MESSAGE"]);
        return out;
    }

    std::shared_ptr<CustomSettingLogSenderDelegate> delegate =
        std::make_shared<CustomSettingLogSenderDelegate>();
    std::string uploadURL;
    // In these tests -1 holds uploads back, while 0 and 2 let them through.
    int networkType = 0;
};

TEST_F(LogUploadTest, UploadsEachBatchOnceAndNeverLogsItself) {
    ASSERT_FALSE(uploadURL.empty());
    settings().setIsAdministrator(true);
    transport->reply("POST", uploadURL, FakeTransport::Reply::json({{"RESULT", 0}}, 200, 0.5));
    CustomSetting::showInfoOnMonitor("first");
    CustomSetting::showInfoOnMonitorWithType_info(5, "second");
    os::RunLoop::main().runFor(5.1);
    ASSERT_EQ(uploads().size(), 1u);
    const os::Value batch = uploads()[0];
    EXPECT_EQ(batch["TYPE"], "KVQ");
    EXPECT_EQ(batch["OS"], "iOS");
    EXPECT_EQ(batch["MODEL"], CustomUtil::getMachRawName());
    EXPECT_EQ(batch["BUNDLE_ID"], "com.kestrelvale.app");
    // The identifier exists only from the first tick on, so it may be dereferenced here but not
    // before the run loop has run.
    EXPECT_EQ(batch["UUID"], *sender->uuid());
    const auto lines = messages(batch);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    // The state line is worded before it is itself counted and before the attempt is: it says two
    // lines added and no API call, though the batch holds three lines and `sent` ends at 3.
    EXPECT_EQ(lines[2].rfind("Log state: 2/0/0, API: 0/0/0/0", 0), 0u)
        << "the veto's state line joins the batch";
    EXPECT_EQ(batch["DATA"][1]["LEVEL"], CustomSetting::logLevelForInfoType(5));

    const auto request = transport->requestsTo(uploadURL)[0];
    EXPECT_EQ(net::headerValue(request.headers, "Content-Type"), "application/json");

    // Nothing was logged by the upload, so the next ticks find nothing to send.
    os::RunLoop::main().runFor(30);
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(sender->counters().sent, 3u);
    EXPECT_FALSE(sender->isSending());
}

TEST_F(LogUploadTest, FailedUploadGoesAgainAheadOfNewerLines) {
    int calls = 0;
    // Status 500 makes the attempt a failure even though the body says "RESULT" 0. Two failures
    // are the most a batch survives, so the third call has to succeed for nothing to be abandoned.
    transport->replyWith("POST", uploadURL, [&](const net::Request&) {
        return ++calls <= 2 ? FakeTransport::Reply::json({{"RESULT", 0}}, 500)
                            : FakeTransport::Reply::json({{"RESULT", 0}});
    });
    CustomSetting::showInfoOnMonitor("a");
    // The ticks fall at 5, 10 and 15 s. "b" is added at 6 s, between the first and the second, and
    // the second run ends at 16 s.
    os::RunLoop::main().runFor(6);
    CustomSetting::showInfoOnMonitor("b");
    os::RunLoop::main().runFor(10);
    const auto batches = uploads();
    ASSERT_EQ(batches.size(), 3u);
    const auto first = messages(batches[0]);
    const auto second = messages(batches[1]);
    const auto third = messages(batches[2]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "a");
    // The two kept lines, then "b", then a new state line.
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 2), first);
    EXPECT_EQ(second[2], "b");
    // No new line was waiting at this tick, yet the four kept lines go again, joined by one more
    // state line.
    ASSERT_EQ(third.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(third.begin(), third.begin() + 4), second);
    const auto c = sender->counters();
    EXPECT_EQ(c.failedSendingTimes, 2u);
    EXPECT_EQ(c.succeededSendingTimes, 1u);
    // "a", "b" and the three state lines, each counted once although some were uploaded three
    // times.
    EXPECT_EQ(c.sent, 5u);
    EXPECT_EQ(c.abandoned, 0u);
}

TEST_F(LogUploadTest, UnreachableServerCountsAsAFailedAttempt) {
    transport->reply("POST", uploadURL, FakeTransport::Reply::silence());
    CustomSetting::showInfoOnMonitor("a");
    // The batch goes out at 5 s, and the remaining 10.1 s have to be enough for the unanswered
    // request to end as a failure. The tick at 10 s finds the sender still sending and uploads
    // nothing.
    os::RunLoop::main().runFor(5.1 + 10);
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(sender->counters().failedSendingTimes, 1u);
    EXPECT_FALSE(sender->isSending()) << "a reply always comes, so sending goes on";
}

TEST_F(LogUploadTest, NoNetworkOrNoBundleIdentifierKeepsLinesQueued) {
    transport->reply("POST", uploadURL, FakeTransport::Reply::json({{"RESULT", 0}}));
    // An empty dictionary leaves the bundle without an identifier, which is the first reason to
    // hold back.
    os::Bundle::main().setInfoDictionary(os::Value::object());
    CustomSetting::showInfoOnMonitor("a");
    os::RunLoop::main().runFor(5.1);
    EXPECT_TRUE(uploads().empty());
    // Just "a": a tick that is held back does not leave a state line in the queue.
    EXPECT_EQ(sender->queuedLogCount(), 1u);

    os::Bundle::main().reset();
    // The identifier is back, so from here the missing network is the only thing that holds the
    // tick at 10 s back.
    networkType = -1;
    os::RunLoop::main().runFor(5);
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(settings().appBundleID(), "com.kestrelvale.app") << "kept once read";

    networkType = 2;
    os::RunLoop::main().runFor(5);
    ASSERT_EQ(uploads().size(), 1u);
    // The line survived two refused ticks and goes out at the third, at 15 s.
    EXPECT_EQ(messages(uploads()[0]).front(), "a");
}

TEST_F(LogUploadTest, NetworkTypeFollowsReachabilityByDefault) {
    // This delegate has no network type function set, so it falls back on Reachability. It
    // replaces the one that the fixture gave the sender.
    auto plain = std::make_shared<CustomSettingLogSenderDelegate>();
    sender->setDelegate(plain);
    transport->reply("POST", uploadURL, FakeTransport::Reply::json({{"RESULT", 0}}));
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    CustomSetting::showInfoOnMonitor("a");
    os::RunLoop::main().runFor(5.1);
    EXPECT_TRUE(uploads().empty());
    // The change alone sends nothing; the held line goes out at the next tick, at 10 s.
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    os::RunLoop::main().runFor(5);
    EXPECT_EQ(uploads().size(), 1u);
}

}  // namespace
