#pragma once
// The links that pages embed to make the app act: the partner's basic action links
// ("tarnex://?action=call|browser|tab&...") and the recycle kiosk's commands ("atm://?action=..."),
// read without acting, and which pages may send them. Pages are outside input: a link is obeyed
// only from a page the app trusts with it.
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kActionLinkPrefix = "tarnex://?";
inline constexpr const char* kKioskCommandPrefix = "atm://?";

struct BasicActionLink {
    enum class Action { Call, Browser, Tab };
    Action action = Action::Call;
    // The `tel` (call) or `url` (browser, tab) parameter, when given.
    std::optional<std::string> target;

    // nullopt for a text that is no action link or whose action is not a basic one. The query is
    // split as CustomUtil::parseQueryString splits it: no decoding, a later duplicate wins.
    static std::optional<BasicActionLink> parse(const std::string& text);
    // Whether a parameter value can be opened as an address: it parses, and holds no blank,
    // backslash or control character.
    static bool formsURL(std::string_view text);
};

struct KioskCommand {
    enum class Action { AdClose, End, Finish, Other };
    Action action = Action::Other;
    // Finish: the text after the first "&token=" (not decoded); empty when there is none.
    std::string token;

    // nullopt for a text that does not begin with "atm://?".
    static std::optional<KioskCommand> parse(std::string_view text);
};

class ActionLinkPages {
  public:
    ActionLinkPages() = delete;
    // Pages that may make the app act: https pages on the domains of the app's own servers and of
    // the partner service (as the launch judges pushed links), and the app's own promotion page
    // file.
    static bool mayCarryOutActions(const std::string& pageURL);
    // Pages of the recycle kiosk's own server (its scheme, host and port).
    static bool isKioskPage(const std::string& pageURL);
    // "file://" address of the promotion pages' HTML ("temporary.html" in Documents).
    static std::string temporaryHTMLURL();
};
