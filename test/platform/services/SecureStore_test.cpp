#include "services/SecureStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "DeviceFixture.h"
#include "os/EnvironmentSlot.h"
#include "os/LogSecrets.h"
#include "os/LogText.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "services/Crypto.h"

namespace {

class SecureStoreTest : public kvtest::DeviceTest {
  protected:
    services::SecureStore& store = services::SecureStore::shared();

    static unsigned mode(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }
};

TEST_F(SecureStoreTest, KeepsSecretsEncryptedInAnOwnerOnlyFile) {
    EXPECT_FALSE(store.get("userToken"));
    ASSERT_TRUE(store.set("userToken", "tok-3f9a1c77e2"));
    ASSERT_TRUE(store.set("password", std::string("p\0ss", 4)));
    EXPECT_EQ(store.get("userToken"), "tok-3f9a1c77e2");
    EXPECT_EQ(store.get("password"), std::string("p\0ss", 4));
    EXPECT_EQ(mode(store.filePath()), 0600u);
    EXPECT_EQ(mode(store.keyPath()), 0600u);
    auto raw = os::file::read(store.filePath()).value();
    EXPECT_EQ(raw.find("tok-3f9a1c77e2"), std::string::npos);
    EXPECT_EQ(raw.find("userToken"), std::string::npos);
    // It lives on the device, outside the app's sandbox.
    EXPECT_EQ(store.filePath().string().rfind(env.deviceRoot().string(), 0), 0u);
    for (const auto& line : os::SystemLog::shared().captured())
        EXPECT_EQ(line.find("tok-3f9a1c77e2"), std::string::npos);
}

// What the store keeps, and the device key it is sealed under, are the app's own secrets: however
// many values replies name afterwards, no log text shows them, in plain or in base64; also when a
// later run has only read the store (any of its secrets, whichever was asked for).
TEST_F(SecureStoreTest, WhatItKeepsAndItsKeyNeverReachALog) {
    ASSERT_TRUE(store.set("userToken", "tok-3f9a1c77e2"));
    ASSERT_TRUE(store.set("mailToken", "mt-5c0ffee5"));
    const std::string key = os::file::read(store.keyPath()).value();
    const std::string keyInBase64 = services::Crypto::base64Encode(key);
    const auto expectHidden = [&] {
        for (int i = 0; i < 1000; ++i) os::LogSecrets::shared().add("sig-" + std::to_string(i));
        EXPECT_EQ(os::redactSecrets("echo tok-3f9a1c77e2;"), "echo <redacted>;");
        EXPECT_EQ(os::redactSecrets("echo mt-5c0ffee5;"), "echo <redacted>;");
        EXPECT_EQ(os::redactSecrets("key " + keyInBase64 + ";"), "key <redacted>;");
    };
    expectHidden();
    os::EnvironmentSlot<os::LogSecrets> laterRun;
    EXPECT_EQ(os::redactSecrets("echo tok-3f9a1c77e2;"), "echo tok-3f9a1c77e2;");
    EXPECT_FALSE(store.get("missing"));
    expectHidden();
}

TEST_F(SecureStoreTest, ReplaceRemoveAndRemoveAll) {
    store.set("a", "1");
    store.set("a", "2");
    store.set("b", "3");
    EXPECT_EQ(store.get("a"), "2");
    EXPECT_TRUE(store.remove("a"));
    EXPECT_FALSE(store.get("a"));
    EXPECT_EQ(store.get("b"), "3");
    EXPECT_TRUE(store.remove("missing"));
    EXPECT_TRUE(store.removeAll());
    EXPECT_FALSE(store.get("b"));
}

TEST_F(SecureStoreTest, OutlastsAReinstallOfTheApp) {
    store.set("userToken", "kept");
    os::Sandbox::shared().setHome(env.root() / "reinstalled");
    EXPECT_EQ(store.get("userToken"), "kept");
}

TEST_F(SecureStoreTest, TamperedOrKeylessStoreReadsAsNothing) {
    store.set("userToken", "secret-1");
    auto raw = os::file::read(store.filePath()).value();
    raw[raw.size() - 1] ^= 0x01;
    ASSERT_TRUE(os::file::writeAtomically(store.filePath(), raw));
    EXPECT_FALSE(store.get("userToken"));
    EXPECT_FALSE(store.remove("userToken"));
    // A new secret starts a fresh store rather than failing for ever.
    EXPECT_TRUE(store.set("userToken", "secret-2"));
    EXPECT_EQ(store.get("userToken"), "secret-2");

    std::filesystem::remove(store.keyPath());
    EXPECT_FALSE(store.get("userToken"));
}

// A store or key far larger than the store writes (a sparse file of 300 MB) is not read: the
// log says so, and the store goes on as with one it cannot read.
TEST_F(SecureStoreTest, AHugeStoreOrKeyIsNotRead) {
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "key" : "store");
        ASSERT_TRUE(store.set("userToken", "old-secret"));
        const auto path = key ? store.keyPath() : store.filePath();
        ASSERT_EQ(::truncate(path.c_str(), 300L * 1024 * 1024), 0);
        os::SystemLog::shared().startCapture();
        EXPECT_FALSE(store.get("userToken"));
        const auto lines = os::SystemLog::shared().captured();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), path.filename().string() +
                                     " holds 314572800 bytes, more than the " +
                                     (key ? "32" : "1048576") + " it may: not read");
        ASSERT_TRUE(store.set("userToken", "new-secret"));
        EXPECT_EQ(store.get("userToken"), "new-secret");
    }
}

// A key cut short used to make every later write fail.
TEST_F(SecureStoreTest, UnusableKeyIsKeptAsideAndANewOneMade) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        size_t keptBytes;  // of the 32-byte key
        bool withSecrets;
    } cases[] = {
        {"cut to 16 bytes", 16, true},
        {"emptied", 0, true},
        {"cut short with no secrets stored", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store.keyPath().parent_path());
        os::SystemLog::shared().startCapture();
        ASSERT_TRUE(store.set("userToken", "old-secret"));
        if (!c.withSecrets) {
            ASSERT_TRUE(store.removeAll());
        }
        const std::string sealed = os::file::read(store.filePath()).value_or("");
        const std::string key = os::file::read(store.keyPath()).value().substr(0, c.keptBytes);
        ASSERT_TRUE(os::file::writeAtomically(store.keyPath(), key));
        EXPECT_FALSE(store.get("userToken"));

        ASSERT_TRUE(store.set("userToken", "new-secret"));
        EXPECT_EQ(store.get("userToken"), "new-secret");
        EXPECT_EQ(os::file::read(store.keyPath()).value().size(), 32u);
        EXPECT_EQ(mode(store.keyPath()), 0600u);
        // The old files are kept as they were.
        fs::path keptKey = store.keyPath(), keptSecrets = store.filePath();
        keptKey += ".unusable";
        keptSecrets += ".unreadable";
        EXPECT_EQ(os::file::read(keptKey), key);
        if (c.withSecrets) {
            EXPECT_EQ(os::file::read(keptSecrets), sealed);
        } else {
            EXPECT_FALSE(fs::exists(keptSecrets));
        }
        bool logged = false;
        for (const auto& line : os::SystemLog::shared().captured()) {
            logged = logged || line.find("device key is unusable") != std::string::npos;
            EXPECT_EQ(line.find("old-secret"), std::string::npos) << line;
            EXPECT_EQ(line.find("new-secret"), std::string::npos) << line;
        }
        EXPECT_TRUE(logged);
    }
}

}  // namespace
