#pragma once
// The action links of the app's own pages, read without acting: the home page's table
// ("tarnex://?action=exam", "tarnex://?url=...", ...) and the promotion pages' decision-tree and
// mail links. Pages are outside input: the home page's links are obeyed only from the partner
// server's own pages (or a page trusted with actions), the promotion pages' only from their own
// HTML.
#include <optional>
#include <string>

struct HomePageAction {
    enum class Kind {
        Exam,
        Repair,
        Insurance,
        Logout,
        Register,
        Login,
        Url,
        Store,
        ATMRecycle,
        Other
    };
    Kind kind = Kind::Other;
    // Url and Store: the text after "tarnex://?url=" or "tarnex://?store=", unchanged.
    std::string rest;

    // nullopt for a text that does not begin with "tarnex://?". The whole text is compared, not
    // decoded: "tarnex://?action=exam&x=1" is Other.
    static std::optional<HomePageAction> match(const std::string& text);
};

struct RepairPageAction {
    enum class Kind { Mail, TreeNext, TreeLeave, TreeDetail, Other };
    Kind kind = Kind::Other;
    // The `url` pair as split (not decoded); nullopt when the link has none.
    std::optional<std::string> url;
    // TreeNext with a `url` pair: the rest of the query after its first "url=", percent escapes
    // decoded as UTF-8 and every "'" removed. nullopt when the escapes are malformed or do not
    // decode to UTF-8: such a path is refused rather than passed on.
    std::optional<std::string> activityPath;

    // nullopt for a text that does not begin with "tarnex://?".
    static std::optional<RepairPageAction> parse(const std::string& text);
};

class PartnerPages {
  public:
    PartnerPages() = delete;
    // Pages of the partner server itself: the scheme, host and port of its configured address.
    static bool isPartnerPage(const std::string& pageURL);
    // Whether a page may make the home page act: a partner page or one trusted with actions.
    static bool mayCarryOutHomeActions(const std::string& pageURL);
};
