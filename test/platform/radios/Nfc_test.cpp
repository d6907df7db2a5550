/*
 * Runs tag-reading sessions on a simulated device and checks what their delegate hears, when, and
 * on which thread. The fixture begins a session with a recording delegate, then drives the main
 * run loop until an end is reported or a limit is reached. Sessions report their end as an error
 * code, even after a successful read. Callbacks may come from another thread, so the delegate
 * records under a mutex and the tests read copies or take the lock.
 */
#include "radios/Nfc.h"

#include <gtest/gtest.h>

#include <mutex>

#include "DeviceFixture.h"
#include "RadioTestSupport.h"
#include "hw/Device.h"
#include "os/Clock.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using radios::NdefMessage;
using radios::NfcReader;

// Recording delegate shared by the tests. offMain starts true and drops to false for good at the
// first error or read heard on the main thread, so one check at the end covers those callbacks.
class Reader : public radios::NdefReaderSessionDelegate {
  public:
    void readerSession_didInvalidateWithError(radios::NdefReaderSession&,
                                              const radios::NfcError& error) override {
        std::lock_guard lock(mutex);
        errors.push_back(error.code);
        errorTimes.push_back(os::Clock::shared().now());
        offMain = offMain && !os::isMainThread();
    }
    void readerSession_didDetectNDEFs(radios::NdefReaderSession&,
                                      const std::vector<NdefMessage>& messages) override {
        std::lock_guard lock(mutex);
        for (const auto& m : messages) read.push_back(m);
        readTimes.push_back(os::Clock::shared().now());
        offMain = offMain && !os::isMainThread();
    }
    void readerSessionDidBecomeActive(radios::NdefReaderSession&) override {
        std::lock_guard lock(mutex);
        ++active;
    }
    // Returns a copy taken under the lock, so the run loop's condition can poll it while callbacks
    // still arrive.
    std::vector<int> errorsSeen() {
        std::lock_guard lock(mutex);
        return errors;
    }
    std::vector<NdefMessage> readSoFar() {
        std::lock_guard lock(mutex);
        return read;
    }

    // Not recursive: a test that holds it must read the fields directly, since errorsSeen() and
    // readSoFar() would lock it a second time.
    std::mutex mutex;
    std::vector<int> errors;
    std::vector<double> errorTimes, readTimes;
    std::vector<NdefMessage> read;
    int active = 0;
    bool offMain = true;
};

class NfcTest : public kvtest::DeviceTest {
  protected:
    // Uses whatever reader is set at the time of the call, so a test that wants a fresh record
    // must replace it first. The start time is taken before the session begins, which makes an
    // immediate refusal measure as 0 seconds.
    std::shared_ptr<radios::NdefReaderSession> begin(bool afterFirstRead = true) {
        start = os::Clock::shared().now();
        auto session = radios::NdefReaderSession::create(reader, nullptr, afterFirstRead);
        session->setAlertMessage("Hold the tag near the top of the phone");
        session->begin();
        return session;
    }
    // Runs until the reader has heard an end (or the limit).
    void runUntilEnded(double limit = 120) {
        // The limit has to exceed NfcReader::kSessionTimeout, or the rows with a dead reader would
        // stop before their error. The idle run afterwards gives a wrong second report the chance
        // to show up in the counts.
        os::RunLoop::main().runUntil([&] { return !reader->errorsSeen().empty(); }, limit);
        os::RunLoop::main().runUntilIdle(1);
    }
    NfcReader& nfc() { return NfcReader::current(); }

    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    double start = 0;
};

struct ProfileCase {
    const char* profile;
    // Kept apart from reads because a device can offer reading and still never read a tag.
    bool available;
    bool reads;
    int endCode;
    double endsAfter;  // seconds after begin
};

void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.profile;
}

class NfcProfileTest : public NfcTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(NfcProfileTest, TheProfileTagIsReadOnlyByAWorkingReader) {
    const ProfileCase& c = GetParam();
    loadDevice(c.profile);
    EXPECT_EQ(radios::NdefReaderSession::readingAvailable(), c.available);
    auto session = begin();
    if (c.available) {
        EXPECT_TRUE(nfc().isSheetShown());
        EXPECT_EQ(nfc().sheetMessage(), "Hold the tag near the top of the phone");
    }
    runUntilEnded();
    // Held to the end of the test, which is why the fields are used directly below.
    std::lock_guard lock(reader->mutex);
    ASSERT_EQ(reader->errors.size(), 1u);
    EXPECT_EQ(reader->errors[0], c.endCode);
    // Tolerates no more than rounding, so the clock must stand at the due time when the delegate
    // is called.
    EXPECT_DOUBLE_EQ(reader->errorTimes[0] - start, c.endsAfter);
    EXPECT_TRUE(reader->offMain);
    EXPECT_FALSE(nfc().isSheetShown());
    EXPECT_FALSE(session->isReady());
    if (c.reads) {
        ASSERT_EQ(reader->read.size(), 1u);
        EXPECT_DOUBLE_EQ(reader->readTimes[0] - start, 2.0);  // the profile's "after"
        // Byte for byte what the tag holds.
        EXPECT_EQ(radios::encodeNdefMessage(reader->read[0]), radiotest::kProfileTag);
        EXPECT_EQ(reader->read[0].records[1].wellKnownTypeTextPayload(), "Kestrelvale test tag");
    } else {
        EXPECT_TRUE(reader->read.empty());
    }
}

// In the working rows the read and the end both fall at 2.0 seconds, because the session is begun
// to stop after its first read. The unsupported device is refused at 0 and shows no sheet.
INSTANTIATE_TEST_SUITE_P(
    Profiles, NfcProfileTest,
    ::testing::Values(
        ProfileCase{"iphone-15-pro", true, true, radios::kNfcErrorFirstNDEFTagRead, 2.0},
        ProfileCase{"iphone-8", true, true, radios::kNfcErrorFirstNDEFTagRead, 2.0},
        // Dead reader: the tag is there, nothing is read and the sheet times out.
        ProfileCase{"iphone-8-worn", true, false, radios::kNfcErrorSessionTimeout,
                    NfcReader::kSessionTimeout},
        ProfileCase{"iphone-15-pro-water-damaged", true, false, radios::kNfcErrorSessionTimeout,
                    NfcReader::kSessionTimeout},
        ProfileCase{"ipad-air-wifi", false, false, radios::kNfcErrorUnsupportedFeature, 0}));

TEST_F(NfcTest, CancelAndInvalidateEndTheSessionOnce) {
    // With no tag in reach, nothing but the cancel can end the session.
    nfc().setTags({});
    auto session = begin();
    os::RunLoop::main().runFor(1);
    nfc().cancelSheet();
    session->invalidate();  // already over: no second report
    runUntilEnded();
    EXPECT_EQ(reader->errorsSeen(), std::vector<int>{radios::kNfcErrorUserCanceled});

    auto second = std::make_shared<Reader>();
    // Without this swap runUntilEnded() would see the first reader's old error and not wait for
    // the second session.
    reader = second;
    auto again = begin();
    again->invalidate();
    again->invalidate();
    runUntilEnded();
    EXPECT_EQ(second->errorsSeen(), std::vector<int>{radios::kNfcErrorUserCanceled});
    EXPECT_EQ(nfc().sessionsBegun(), 2);
    // A session never begun reports nothing when invalidated.
    auto idle = std::make_shared<Reader>();
    // Neither begun nor kept, so invalidating it must not produce a report.
    radios::NdefReaderSession::create(idle, nullptr, true)->invalidate();
    os::RunLoop::main().runUntilIdle(5);
    EXPECT_TRUE(idle->errorsSeen().empty());
}

TEST_F(NfcTest, OneSheetAtATime) {
    nfc().setTags({});
    auto first = begin();
    auto other = std::make_shared<Reader>();
    auto second = radios::NdefReaderSession::create(other, nullptr, true);
    second->begin();
    os::RunLoop::main().runUntil([&] { return !other->errorsSeen().empty(); }, 5);
    // The refusal goes to the second delegate alone; the checks below make sure the session
    // already showing its sheet is undisturbed.
    EXPECT_EQ(other->errorsSeen(), std::vector<int>{radios::kNfcErrorSystemIsBusy});
    EXPECT_TRUE(first->isReady());
    EXPECT_TRUE(reader->errorsSeen().empty());
}

TEST_F(NfcTest, UnreadableTagsAreSkippedAndReadingGoesOn) {
    // The first tag announces 9 payload bytes and holds 1. The second announces 5 and holds them
    // all: 02, "en" and "OK".
    nfc().setTags({{1, radiotest::bytesFromHex("D1 01 09 54 02")},  // cut short
                   {2, radiotest::bytesFromHex("D1 01 05 54 02 65 6E 4F 4B")},
                   {3, radiotest::kProfileTag}});
    auto session = begin(/*afterFirstRead=*/false);
    os::RunLoop::main().runFor(5);
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(nfc().unreadableTags(), 1);
    const auto read = reader->readSoFar();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].records[0].wellKnownTypeTextPayload(), "OK");
    EXPECT_EQ(radios::encodeNdefMessage(read[1]), radiotest::kProfileTag);
    // The unreadable tag is counted by the reader but neither ends the session nor reaches the
    // delegate as an error.
    EXPECT_TRUE(session->isReady());
    EXPECT_TRUE(reader->errorsSeen().empty());
    // A tag held when no sheet is up is not read.
    session->invalidate();
    runUntilEnded();
    nfc().holdTag(radiotest::kProfileTag);
    os::RunLoop::main().runUntilIdle(1);
    EXPECT_EQ(reader->readSoFar().size(), 2u);
}

TEST_F(NfcTest, DelegateHearsOnTheQueueItWasGiven) {
    std::atomic<bool> onMain{false};
    class MainReader : public Reader {
      public:
        // A local class cannot use the enclosing function's local variables, so the flag is handed
        // in by pointer.
        std::atomic<bool>* flag = nullptr;
        void readerSession_didDetectNDEFs(radios::NdefReaderSession& s,
                                          const std::vector<NdefMessage>& m) override {
            *flag = os::isMainThread();
            // The base method takes the mutex itself, so this override must not hold it when
            // calling.
            Reader::readerSession_didDetectNDEFs(s, m);
        }
    };
    auto mainReader = std::make_shared<MainReader>();
    mainReader->flag = &onMain;
    // This shared_ptr has no owner and merely points at the main queue, so dropping it never
    // deletes the queue.
    auto session = radios::NdefReaderSession::create(
        mainReader, std::shared_ptr<os::Queue>(std::shared_ptr<void>(), &os::Queue::main()), true);
    session->begin();
    // Waiting for the end is enough to cover the read too, as the session stops after its first
    // one. Had no read come, onMain would still be false and the test would fail.
    os::RunLoop::main().runUntil([&] { return !mainReader->errorsSeen().empty(); }, 10);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(mainReader->readSoFar().size(), 1u);
}

}  // namespace
