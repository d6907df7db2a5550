#include "net/CookieStore.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "os/Clock.h"

namespace {

class CookieStoreTest : public kvtest::EnvironmentTest {
  protected:
    net::CookieStore& store = net::CookieStore::shared();
};

TEST_F(CookieStoreTest, KeptPerHostAndPath) {
    store.setCookiesFromHeaders("https://api.example.test/app/login",
                                {"sid=1; Path=/app", "theme=dark", "bad", "=x"});
    EXPECT_EQ(store.cookieHeaderForURL("https://api.example.test/app/x"), "sid=1; theme=dark");
    EXPECT_EQ(store.cookieHeaderForURL("https://api.example.test/apple"), "");
    EXPECT_EQ(store.cookieHeaderForURL("https://other.example.test/app/x"), "");
    EXPECT_EQ(store.allCookies().size(), 2u);
}

TEST_F(CookieStoreTest, DomainAttributeCoversSubdomainsButNotStrangers) {
    store.setCookiesFromHeaders("https://www.example.test/",
                                {"a=1; Domain=.example.test", "b=2; Domain=elsewhere.test"});
    EXPECT_EQ(store.cookieHeaderForURL("https://api.example.test/"), "a=1");
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "a=1");
    EXPECT_EQ(store.cookieHeaderForURL("https://elsewhere.test/"), "");
}

TEST_F(CookieStoreTest, SecureCookiesOnlyOverHttps) {
    store.setCookiesFromHeaders("https://example.test/", {"s=1; Secure", "p=2"});
    EXPECT_EQ(store.cookieHeaderForURL("http://example.test/"), "p=2");
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "s=1; p=2");
}

TEST_F(CookieStoreTest, ExpiryFollowsTheClock) {
    store.setCookiesFromHeaders(
        "https://example.test/",
        {"short=1; Max-Age=60", "dated=2; Expires=Wed, 01 Jan 2098 00:00:00 GMT",
         "old=3; Expires=Thu, 01 Jan 1998 00:00:00 GMT"});
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "short=1; dated=2");
    os::Clock::shared().advance(61);
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "dated=2");
    // An expiry in the past deletes a kept cookie.
    store.setCookiesFromHeaders("https://example.test/", {"dated=2; Max-Age=0"});
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "");
}

TEST_F(CookieStoreTest, DeleteByIdentity) {
    store.setCookiesFromHeaders("https://example.test/", {"a=1", "b=2"});
    auto cookies = store.cookiesForURL("https://example.test/");
    ASSERT_EQ(cookies.size(), 2u);
    store.deleteCookie(cookies[0]);
    EXPECT_EQ(store.cookiesForURL("https://example.test/").size(), 1u);
}

}  // namespace
