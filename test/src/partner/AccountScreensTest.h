#pragma once
// Shared set-up of the account screen tests: a loopback server answering as the partner server
// and the maker's API server, the Tester on the key window, and helpers to reach the screens.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "PartnerTest.h"
#include "core/CustomUtil.h"
#include "os/Locale.h"
#include "os/UserDefaults.h"
#include "partner/TarnexLoginController.h"
#include "ui/NavigationController.h"
#include "ui/TextField.h"

namespace kvtest {

class AccountScreensTest : public PartnerTest {
  protected:
    AccountScreensTest() {
        net::Transport::setShared(nullptr);
        os::Locale::current().setPreferredLanguages({"en-US"});
        settings().setTarnexURL(server.url("/"));
        settings().setApiServerURL(server.url("/"));
        setReply("/api/login/config",
                 R"({"LOGIN_METHOD":{"APPLE":true,"FACEBOOK":true,"GOOGLE":true}})");
        server.route("GET", "/api/login/config", [this](const LoopbackServer::Request&) {
            return LoopbackServer::Reply::with(200, *reply("/api/login/config"));
        });
        for (const char* path :
             {"/app/phone/app_login", "/app/phone/app_create", "/app/phone/app_3rd_login",
              "/users/reset/mail/json", "/app/phone/check/app/token.json", "/app/api/user_activate",
              "/app/api/resend_activation_mail"}) {
            server.route("POST", path, [this, path](const LoopbackServer::Request&) {
                const auto found = reply(path);
                if (!found) return LoopbackServer::Reply::with(200, R"({"result":0})");
                if (*found == "500") return LoopbackServer::Reply::with(500, "");
                return LoopbackServer::Reply::with(200, *found);
            });
        }
    }

    // The server's reply for a path ("500" answers with that status); the server thread reads it.
    void setReply(const std::string& path, const std::string& body) {
        std::lock_guard lock(repliesMutex);
        replies[path] = body;
    }
    std::optional<std::string> reply(const std::string& path) {
        std::lock_guard lock(repliesMutex);
        auto found = replies.find(path);
        if (found == replies.end()) return std::nullopt;
        return found->second;
    }

    // The navigation controller of the presented account flow, or null.
    std::shared_ptr<ui::NavigationController> flow() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    }
    template <typename T>
    std::shared_ptr<T> top() const {
        auto navigation = flow();
        return navigation ? std::dynamic_pointer_cast<T>(navigation->topViewController()) : nullptr;
    }
    // Waits until the flow shows a screen of type T with its content built.
    template <typename T>
    std::shared_ptr<T> waitForScreen() {
        std::shared_ptr<T> screen;
        runUntil([&] {
            screen = top<T>();
            return screen && screen->mainScrollView() && !(flow() && flow()->isTransitioning());
        });
        runFor(0.5);
        return screen;
    }
    std::shared_ptr<ui::TextField> field(const std::string& identifier) const {
        return std::dynamic_pointer_cast<ui::TextField>(tester.findByIdentifier(identifier));
    }
    // Taps the field and types, as a person would.
    void type(const std::string& identifier, const std::string& text) {
        auto f = field(identifier);
        ASSERT_TRUE(f) << identifier;
        ASSERT_TRUE(tester.enterText(*f, text)) << identifier;
    }
    void tapIdentifier(const std::string& identifier) {
        auto v = tester.findByIdentifier(identifier);
        ASSERT_TRUE(v) << identifier;
        tester.dismissKeyboard();
        tester.tap(*v);
    }
    bool waitForAlert(const std::string& title) {
        return runUntil([&] { return tester.isAlertShowing() && tester.alertTitle() == title; },
                        30);
    }
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server.requests())
            if (r.path == path) ++n;
        return n;
    }
    std::vector<os::Value> bodiesTo(const std::string& path) const {
        std::vector<os::Value> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(os::parseJSON(r.body));
        return out;
    }
    // The stop item of the flow's bar.
    void tapStopItem() {
        auto navigation = flow();
        ASSERT_TRUE(navigation);
        const auto& items = navigation->navigationBar()->rightItemViews();
        ASSERT_FALSE(items.empty());
        tester.tap(*items.front());
    }
    static bool signedIn() {
        return os::UserDefaults::standard().boolForKey(kUserDefaultTarnexMemberLoginStatus);
    }

    // Before the server, so that they outlive its thread.
    std::mutex repliesMutex;
    std::map<std::string, std::string> replies;
    LoopbackServer server;
    ui::Tester tester{nullptr};
};

}  // namespace kvtest
