#include "services/SecureStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DeviceFixture.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"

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

}  // namespace
