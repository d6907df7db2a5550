/*
 * Puts test doubles behind the shared transport and settings before a server test's body runs, so
 * the addresses in use are known and nothing has to be set up by hand. ServerTest does the
 * installing in its constructor and keeps the doubles as members for later checks. Replies arrive
 * through an APITarget bound to a Receiver, while monitor lines collect in the log link under a
 * lock.
 */
#pragma once
// Shared set-up of the server-link tests: a scripted transport, known server addresses and a log
// link that records every monitor line with its level.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DeviceFixture.h"
#include "core/CustomSetting.h"
#include "net/FakeTransport.h"
#include "os/Value.h"
#include "server/APITarget.h"

namespace kvtest {

class RecordingLogLink : public LogSenderLink {
  public:
    void start() override {}
    // The unnamed number is dropped, so tests can match the text and level but not the time.
    void addLog_date_level(const std::string& message, double, uint64_t level) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(message, level);
    }
    std::vector<std::pair<std::string, uint64_t>> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines that contain `text`.
    std::vector<std::string> linesContaining(const std::string& text) const {
        std::vector<std::string> out;
        // lines() hands back a copy made under the lock. Locking here as well would deadlock,
        // because std::mutex is not recursive.
        for (const auto& [line, level] : lines()) {
            if (line.find(text) != std::string::npos) out.push_back(line);
        }
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, uint64_t>> lines_;
};

// The target of a reply: records every object (and userInfo) it is handed.
class Receiver {
  public:
    void reply(const os::Value& object) { objects.push_back(object); }
    // The two lists share indexes only while every reply comes through this method, since reply()
    // adds no user info.
    void replyWithUserInfo(const os::Value& object, const os::Value& userInfo) {
        objects.push_back(object);
        userInfos.push_back(userInfo);
    }
    std::vector<os::Value> objects;
    std::vector<os::Value> userInfos;
};

inline constexpr const char* kTestAPIServer = "https://api.test.example/";
inline constexpr const char* kTestPartnerServer = "https://partner.test.example/";
inline constexpr const char* kTestKioskServer = "https://kiosk.test.example";

class ServerTest : public DeviceTest {
  protected:
    // The members declared below are initialised before this body runs, so transport and log
    // already hold their objects here.
    ServerTest() {
        net::Transport::setShared(transport);
        auto& settings = CustomSetting::sharedInstance();
        settings.setApiServerURL(kTestAPIServer);
        settings.setTarnexURL(kTestPartnerServer);
        settings.setAtmServerURL(kTestKioskServer);
        settings.setLogSenderLink(log);
    }

    static CustomSetting& settings() { return CustomSetting::sharedInstance(); }

    APITarget targetOf(const std::shared_ptr<Receiver>& receiver) {
        return {receiver, &Receiver::reply};
    }

    std::shared_ptr<net::FakeTransport> transport = std::make_shared<net::FakeTransport>();
    std::shared_ptr<RecordingLogLink> log = std::make_shared<RecordingLogLink>();
};

}  // namespace kvtest
