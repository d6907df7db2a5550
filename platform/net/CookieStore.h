#pragma once
// The shared cookie storage: cookies set by servers are kept per host and sent back to it. Expiry
// follows os::Clock.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;    // host it came from, or the Domain attribute without its leading "."
    bool hostOnly = true;  // no Domain attribute: only that exact host
    std::string path = "/";
    bool secure = false;  // https only
    bool httpOnly = false;
    std::optional<double> expires;  // seconds since 1970; nullopt for a session cookie
};

class CookieStore {
  public:
    static CookieStore& shared();
    CookieStore() = default;  // made by the environment

    // Takes the Set-Cookie header values of a reply from `url`. Cookies for another domain than
    // the host's own (or a parent of it), or for a public suffix, are refused; an expiry in the
    // past deletes the cookie. A reply over plain http cannot set, replace or delete a Secure
    // cookie.
    void setCookiesFromHeaders(const std::string& url, const std::vector<std::string>& setCookies);
    void setCookie(const Cookie& cookie);

    // Cookies that a request to `url` carries, longest path first.
    std::vector<Cookie> cookiesForURL(const std::string& url) const;
    // The Cookie header value for `url` ("a=1; b=2"), empty when none.
    std::string cookieHeaderForURL(const std::string& url) const;

    std::vector<Cookie> allCookies() const;
    void deleteCookie(const Cookie& cookie);  // by name, domain and path
    void removeAll();

  private:
    void setCookieLocked(const Cookie& cookie);
    void purgeExpiredLocked(double now) const;
    mutable std::mutex mutex_;
    mutable std::vector<Cookie> cookies_;
};

}  // namespace net
