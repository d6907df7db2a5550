/*
 * Parses Set-Cookie headers into cookies, keeps them in one list under a mutex, and picks those
 * that a request to an address should carry. Header cookies pass the domain check and, over plain
 * http, the check against stored Secure cookies before they reach setCookieLocked, which setCookie
 * uses too. Reading goes through cookiesForURL, which drops expired cookies before it matches
 * domain, path and scheme. The methods ending in Locked expect the caller to hold the mutex.
 */
#include "net/CookieStore.h"

#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "net/Url.h"
#include "os/Clock.h"
#include "os/EnvironmentSlot.h"

namespace net {

namespace {

std::string trim(std::string_view text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return std::string(text.substr(b, e - b + 1));
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool domainMatches(const std::string& host, const Cookie& cookie) {
    if (host == cookie.domain) return true;
    if (cookie.hostOnly) return false;
    return host.size() > cookie.domain.size() &&
           host.compare(host.size() - cookie.domain.size(), cookie.domain.size(), cookie.domain) ==
               0 &&
           host[host.size() - cookie.domain.size() - 1] == '.';
}

bool isIPAddress(const std::string& host) {
    // A colon can only belong to an IPv6 literal here, since the host carries no port. An empty
    // host would also count as an address, but the caller has already turned that away.
    return host.find(':') != std::string::npos ||
           std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

// Whether a reply from `host` may set a cookie for `domain` and the hosts under it. A single
// label, a public suffix ("com", "co.uk") and part of an address written as numbers never count:
// such a cookie would reach sites that are not the sender's. Without the suffix list only the
// host itself counts.
bool domainAttributeAcceptable(const std::string& host, const std::string& domain) {
    if (domain.find('.') == std::string::npos) return false;
    if (isIPAddress(host)) return domain == host;
    Cookie probe;
    probe.domain = domain;
    probe.hostOnly = false;
    // The probe is not host-only, so this accepts the host itself or a parent of it, never a
    // sibling or a child.
    if (!domainMatches(host, probe)) return false;
    const psl_ctx_t* suffixes = psl_builtin();
    if (!suffixes) return domain == host;
    return psl_is_public_suffix(suffixes, domain.c_str()) == 0;
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.rfind(cookiePath, 0) != 0) return false;
    // "/docs" covers "/docs/a" but not "/docsearch". The index is in range because equal paths
    // have returned above, so a request path with this prefix is longer. The cookie path must not
    // be empty, as back() reads its last character.
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

std::string defaultPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return "/";
    size_t last = path.rfind('/');
    // "/a/b" gives "/a", while "/a" gives "/" because its only slash is the first character.
    return last == 0 ? "/" : path.substr(0, last);
}

// Dates of the form "Wdy, DD Mon YYYY HH:MM:SS GMT" (the form servers send).
std::optional<double> parseCookieDate(const std::string& text) {
    static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    // -1 marks a field not seen yet; the tests below use it to decide what a number means and
    // whether the date is complete.
    int day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
    std::string token;
    auto flush = [&] {
        if (token.empty()) return;
        std::string t = lower(token);
        token.clear();
        // Two colons mark the time. If sscanf reads only part of it, the remaining fields stay -1
        // and the date is refused at the end.
        if (hour < 0 && std::count(t.begin(), t.end(), ':') == 2) {
            std::sscanf(t.c_str(), "%d:%d:%d", &hour, &minute, &second);
            return;
        }
        for (int m = 0; m < 12; ++m) {
            if (t.rfind(kMonths[m], 0) == 0) {
                month = m;
                return;
            }
        }
        if (std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) {
            int n = std::atoi(t.c_str());
            // The first number of one or two digits is the day and the next number is the year. A
            // two-digit year below 70 falls in the 2000s, so 69 is 2069 and 70 is 1970.
            if (day < 0 && t.size() <= 2) {
                day = n;
            } else if (year < 0) {
                year =
                    n < 70 && t.size() <= 2 ? 2000 + n : (n < 100 && t.size() <= 2 ? 1900 + n : n);
            }
        }
    };
    for (char c : text) {
        // Splitting at dashes as well lets "21-Oct-2015" give the same tokens as "21 Oct 2015".
        if (c == ' ' || c == ',' || c == '-' || c == '\t') {
            flush();
        } else {
            token += c;
        }
    }
    // The last token has no separator after it, so it is handled here.
    flush();
    if (day < 1 || month < 0 || year < 1601 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    // Days from civil date (proleptic Gregorian), UTC.
    int y = year - (month < 2 ? 1 : 0);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int mp = (month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    double days = era * 146097.0 + doe - 719468.0;
    return days * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

}  // namespace

CookieStore& CookieStore::shared() {
    return os::shared<CookieStore>();
}

void CookieStore::setCookiesFromHeaders(const std::string& url,
                                        const std::vector<std::string>& setCookies) {
    auto parsed = Url::parse(url);
    if (!parsed || parsed->host.empty()) return;
    double now = os::Clock::shared().now();
    const bool secureReply = parsed->scheme == "https";
    for (const std::string& header : setCookies) {
        Cookie cookie;
        size_t semi = header.find(';');
        std::string pair = header.substr(0, semi);
        // Only the first "=" splits the pair, so "a=b=c" is the cookie a with the value "b=c".
        size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        cookie.name = trim(std::string_view(pair).substr(0, eq));
        cookie.value = trim(std::string_view(pair).substr(eq + 1));
        if (cookie.name.empty()) continue;
        cookie.domain = parsed->host;
        cookie.path = defaultPath(parsed->path);
        std::optional<double> maxAge;
        bool rejected = false;
        while (semi != std::string::npos) {
            size_t next = header.find(';', semi + 1);
            std::string attribute = header.substr(
                semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
            semi = next;
            size_t aeq = attribute.find('=');
            // Without an "=", aeq is npos and substr takes the whole attribute, which is how a
            // bare "Secure" becomes a key.
            std::string key = lower(trim(std::string_view(attribute).substr(0, aeq)));
            std::string value = aeq == std::string::npos
                                    ? std::string()
                                    : trim(std::string_view(attribute).substr(aeq + 1));
            if (key == "domain" && !value.empty()) {
                std::string domain = lower(value[0] == '.' ? value.substr(1) : value);
                // A flag is needed because a continue here would only move on to the next
                // attribute. Once set it stays set, even if a later Domain is acceptable.
                if (!domainAttributeAcceptable(parsed->host, domain)) rejected = true;
                cookie.domain = domain;
                cookie.hostOnly = false;
            } else if (key == "path" && !value.empty() && value[0] == '/') {
                cookie.path = value;
            } else if (key == "secure") {
                cookie.secure = true;
            } else if (key == "httponly") {
                cookie.httpOnly = true;
            } else if (key == "max-age") {
                char* end = nullptr;
                double seconds = std::strtod(value.c_str(), &end);
                // strtod leaves end at the start when it finds no number, and the attribute is
                // then ignored. Max-Age=0 gives an expiry of now, which setCookieLocked treats as
                // a deletion.
                if (end != value.c_str()) maxAge = now + seconds;
            } else if (key == "expires") {
                if (auto when = parseCookieDate(value)) cookie.expires = when;
            }
        }
        if (rejected) continue;
        // Applied after the loop so that Max-Age wins over Expires in whichever order they came.
        if (maxAge) cookie.expires = maxAge;
        if (secureReply) {
            setCookie(cookie);
            continue;
        }
        // A plain-http reply could come from anyone on the path: it neither sets a Secure
        // cookie nor replaces or deletes one of the same name whose domain and path it reaches.
        if (cookie.secure) continue;
        // The check and the store share one lock, so no Secure cookie can slip in between them.
        // Calling setCookie here would lock the same mutex twice.
        std::lock_guard lock(mutex_);
        const bool shadowsSecure =
            std::any_of(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
                // Domains are compared both ways with hostOnly cleared on copies, so a parent or a
                // child domain counts as overlap. With a Secure cookie at path "/login", a new one
                // of that name at "/login/x" is dropped, but one at "/" is kept.
                if (!c.secure || c.name != cookie.name) return false;
                Cookie wider = c;
                wider.hostOnly = false;
                Cookie newer = cookie;
                newer.hostOnly = false;
                return (domainMatches(c.domain, newer) || domainMatches(cookie.domain, wider)) &&
                       pathMatches(cookie.path, c.path);
            });
        if (!shadowsSecure) setCookieLocked(cookie);
    }
}

// Stores the cookie as given, without the checks that header cookies go through.
void CookieStore::setCookie(const Cookie& cookie) {
    std::lock_guard lock(mutex_);
    setCookieLocked(cookie);
}

void CookieStore::setCookieLocked(const Cookie& cookie) {
    double now = os::Clock::shared().now();
    // Name, domain and path identify a cookie. The old one goes before the expiry test, so a
    // cookie that is already expired works as a deletion.
    std::erase_if(cookies_, [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    if (cookie.expires && *cookie.expires <= now) return;
    cookies_.push_back(cookie);
}

// Const because cookiesForURL is; the list is mutable for this purpose.
void CookieStore::purgeExpiredLocked(double now) const {
    std::erase_if(cookies_, [&](const Cookie& c) { return c.expires && *c.expires <= now; });
}

std::vector<Cookie> CookieStore::cookiesForURL(const std::string& url) const {
    auto parsed = Url::parse(url);
    if (!parsed || parsed->host.empty()) return {};
    std::lock_guard lock(mutex_);
    purgeExpiredLocked(os::Clock::shared().now());
    std::vector<Cookie> out;
    bool secure = parsed->scheme == "https";
    for (const Cookie& c : cookies_) {
        if (!domainMatches(parsed->host, c)) continue;
        if (!pathMatches(parsed->path.empty() ? "/" : parsed->path, c.path)) continue;
        if (c.secure && !secure) continue;
        out.push_back(c);
    }
    // The stable sort keeps cookies with equally long paths in stored order, where one that was
    // set again has moved to the end.
    std::stable_sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
        return a.path.size() > b.path.size();
    });
    return out;
}

std::string CookieStore::cookieHeaderForURL(const std::string& url) const {
    std::string header;
    // No lock is taken here: cookiesForURL locks for itself and returns copies.
    for (const Cookie& c : cookiesForURL(url)) {
        if (!header.empty()) header += "; ";
        header += c.name + "=" + c.value;
    }
    return header;
}

// Returns a copy without purging, so expired cookies may still be among them.
std::vector<Cookie> CookieStore::allCookies() const {
    std::lock_guard lock(mutex_);
    return cookies_;
}

void CookieStore::deleteCookie(const Cookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
}

void CookieStore::removeAll() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

}  // namespace net
