/*
 * Feeds Set-Cookie headers to the shared cookie store as if replies had come from given addresses,
 * then checks which cookies it would send to others. What is sent depends on host, path, scheme
 * and the clock; what is kept also depends on who sets it, since a reply may not claim a foreign
 * or public domain, nor disturb a Secure cookie over plain http. No network is involved. The store
 * is shared, so tests that run through a table empty it before each case.
 */
#include "net/CookieStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "os/Clock.h"

namespace {

class CookieStoreTest : public kvtest::EnvironmentTest {
  protected:
    net::CookieStore& store = net::CookieStore::shared();
};

TEST_F(CookieStoreTest, KeptPerHostAndPath) {
    // The theme cookie names no path and takes the directory of the replying address, /app. The
    // last two headers, one without an equals sign and one without a name, are dropped, which
    // leaves two cookies.
    store.setCookiesFromHeaders("https://api.example.test/app/login",
                                {"sid=1; Path=/app", "theme=dark", "bad", "=x"});
    EXPECT_EQ(store.cookieHeaderForURL("https://api.example.test/app/x"), "sid=1; theme=dark");
    // The path matches by whole segments: /apple starts with the letters of /app but does not lie
    // under it.
    EXPECT_EQ(store.cookieHeaderForURL("https://api.example.test/apple"), "");
    EXPECT_EQ(store.cookieHeaderForURL("https://other.example.test/app/x"), "");
    EXPECT_EQ(store.allCookies().size(), 2u);
}

TEST_F(CookieStoreTest, DomainAttributeCoversSubdomainsButNotStrangers) {
    // The leading dot makes no difference, and the bare domain is covered along with its
    // subdomains. The second cookie names a domain the replying host is not part of, so it is
    // dropped.
    store.setCookiesFromHeaders("https://www.example.test/",
                                {"a=1; Domain=.example.test", "b=2; Domain=elsewhere.test"});
    EXPECT_EQ(store.cookieHeaderForURL("https://api.example.test/"), "a=1");
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "a=1");
    EXPECT_EQ(store.cookieHeaderForURL("https://elsewhere.test/"), "");
}

TEST_F(CookieStoreTest, DomainAttributeNeverNamesAPublicSuffix) {
    struct Case {
        const char* replyFrom;
        const char* setCookie;
        const char* sentTo;  // where the cookie then goes; nullptr: refused
    };
    // Counting dots cannot settle this: example.com and co.uk have one each, yet only the first
    // may be named. A host may name itself or a parent domain below the public suffix, in either
    // letter case, but not its own subdomain. A numeric address may name only itself in full.
    const Case cases[] = {
        {"https://www.example.com/", "a=1; Domain=com", nullptr},
        {"https://www.example.com/", "a=1; Domain=.com", nullptr},
        {"https://www.example.com/", "a=1; Domain=.", nullptr},
        {"https://localhost/", "a=1; Domain=localhost", nullptr},  // no dot left
        {"https://a.b.co.uk/", "a=1; Domain=co.uk", nullptr},
        {"https://shop.example.com.tw/", "a=1; Domain=.com.tw", nullptr},
        {"https://site.github.io/", "a=1; Domain=github.io", nullptr},  // a hosting suffix
        {"https://10.0.0.1/", "a=1; Domain=0.0.1", nullptr},            // part of a numeric address
        {"https://www.example.com/", "a=1; Domain=other.com", nullptr},
        {"https://example.com/", "a=1; Domain=www.example.com", nullptr},
        {"https://www.example.com/", "a=1; Domain=example.com", "https://api.example.com/"},
        {"https://www.example.com/", "a=1; Domain=.EXAMPLE.com", "https://example.com/"},
        {"https://www.example.com/", "a=1; Domain=www.example.com", "https://www.example.com/"},
        {"https://a.b.co.uk/", "a=1; Domain=b.co.uk", "https://c.b.co.uk/"},
        {"https://10.0.0.1/", "a=1; Domain=10.0.0.1", "https://10.0.0.1/"},
        {"https://www.example.com/", "a=1", "https://www.example.com/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.replyFrom) + " " + c.setCookie);
        store.removeAll();
        store.setCookiesFromHeaders(c.replyFrom, {c.setCookie});
        // Counts the whole store, so a refused cookie must be gone altogether and not merely kept
        // for the replying host alone.
        EXPECT_EQ(store.allCookies().size(), c.sentTo ? 1u : 0u);
        if (c.sentTo) {
            EXPECT_EQ(store.cookieHeaderForURL(c.sentTo), "a=1");
        }
    }
}

TEST_F(CookieStoreTest, PlainHttpRepliesCannotTouchSecureCookies) {
    struct Case {
        const char* name;
        std::vector<std::string> overHttps;  // set first, by an https reply
        const char* httpReplyFrom;
        std::vector<std::string> overHttp;  // then a plain-http reply's headers
        const char* sentOverHttps;          // to https://www.example.com/app/x
        const char* sentOverHttp;           // to http://www.example.com/app/x
    };
    // Matching on name, domain and path alone would not protect a Secure cookie. One set by http
    // on /app would be a separate cookie beside the secure one on /, and both would go to /app/x,
    // so it is refused. The other way round, a plain cookie on / does not lie under a secure one
    // on /app; both are kept, and the longer path is sent first.
    const Case cases[] = {
        {"http sets a Secure cookie", {}, "http://www.example.com/", {"sid=evil; Secure"}, "", ""},
        {"http overwrites a Secure cookie",
         {"sid=good; Secure"},
         "http://www.example.com/",
         {"sid=evil"},
         "sid=good",
         ""},
        {"http deletes a Secure cookie",
         {"sid=good; Secure"},
         "http://www.example.com/",
         {"sid=gone; Max-Age=0"},
         "sid=good",
         ""},
        {"http shadows it on a deeper path",
         {"sid=good; Secure"},
         "http://www.example.com/",
         {"sid=evil; Path=/app"},
         "sid=good",
         ""},
        {"http shadows it from a sibling host",
         {"sid=good; Secure; Domain=example.com"},
         "http://other.example.com/",
         {"sid=evil; Domain=example.com"},
         "sid=good",
         ""},
        {"http sets its own names",
         {"sid=good; Secure"},
         "http://www.example.com/",
         {"theme=dark"},
         "sid=good; theme=dark",
         "theme=dark"},
        {"a wider path than the secure one is no overwrite",
         {"sid=good; Secure; Path=/app"},
         "http://www.example.com/",
         {"sid=plain; Path=/"},
         "sid=good; sid=plain",
         "sid=plain"},
        {"https may replace its own",
         {"sid=good; Secure", "sid=new"},
         nullptr,
         {},
         "sid=new",
         "sid=new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.removeAll();
        store.setCookiesFromHeaders("https://www.example.com/", c.overHttps);
        // The last case has no http reply: it shows that https may replace a Secure cookie, even
        // with one that is not Secure and so goes over http too.
        if (c.httpReplyFrom) store.setCookiesFromHeaders(c.httpReplyFrom, c.overHttp);
        EXPECT_EQ(store.cookieHeaderForURL("https://www.example.com/app/x"), c.sentOverHttps);
        EXPECT_EQ(store.cookieHeaderForURL("http://www.example.com/app/x"), c.sentOverHttp);
    }
}

TEST_F(CookieStoreTest, SecureCookiesOnlyOverHttps) {
    store.setCookiesFromHeaders("https://example.test/", {"s=1; Secure", "p=2"});
    EXPECT_EQ(store.cookieHeaderForURL("http://example.test/"), "p=2");
    // Cookies with equal paths go out in the order they were set.
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "s=1; p=2");
}

TEST_F(CookieStoreTest, ExpiryFollowsTheClock) {
    store.setCookiesFromHeaders(
        "https://example.test/",
        {"short=1; Max-Age=60", "dated=2; Expires=Wed, 01 Jan 2098 00:00:00 GMT",
         "old=3; Expires=Thu, 01 Jan 1998 00:00:00 GMT"});
    // The third cookie had expired before it arrived, so it is never sent.
    EXPECT_EQ(store.cookieHeaderForURL("https://example.test/"), "short=1; dated=2");
    // One second past the Max-Age of 60. No new reply comes in between, so expiry has to be judged
    // when the header is built.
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
    // Takes a cookie as the store handed it out; the other one for the same address must stay.
    store.deleteCookie(cookies[0]);
    EXPECT_EQ(store.cookiesForURL("https://example.test/").size(), 1u);
}

}  // namespace
