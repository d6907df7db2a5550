/*
 * Turns the argument vector into options, then checks what those options name before a run starts.
 * In parse, missingValue and misusedOption scan the raw arguments first, CLI11 then fills Options,
 * and the rules on values and combinations come last; a refusal is printed and becomes a usage
 * status. check takes the parsed Options, reads the account, device and configuration files, looks
 * at the output paths, and returns a Checked or the first Error with its exit status. Both scans
 * and the suggestions work from kValueOptions and kFlags, so an option added to the parser has to
 * be entered there too, or misusedOption refuses it.
 */
#include "app/CommandLine.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <system_error>

#include "app/AnyLanguage.h"
#include "app/HelpFormatter.h"
#include "app/NearestName.h"
#include "hw/Profile.h"
#include "net/Url.h"
#include "os/DateFormatter.h"
#include "os/JsonKeys.h"
#include "os/Locale.h"
#include "os/LogText.h"
#include "os/Sandbox.h"
#include "os/TextCase.h"
#include "os/Utf8.h"
#include "simuser/SimulatedUser.h"

namespace fs = std::filesystem;

namespace {

// Inclusive upper bound for --seconds. The option's help and the refusal in parse both spell it
// out as 1e9, so the three change together.
constexpr double kMaxSeconds = 1.0e9;

// The app's string tables and the tags that choose them; CustomUtil::getLang maps each to its
// table. Chinese needs its script (or a region that implies one).
constexpr std::string_view kLanguages[] = {"en", "de", "es", "fr", "it",      "ja",
                                           "ko", "ru", "tr", "vi", "zh-Hans", "zh-Hant"};
// The beginnings isKnownLanguage accepts for Chinese. A bare "zh" is not among them, which is what
// leads parse to ask which script was meant.
constexpr std::string_view kChineseTags[] = {"zh-Hans", "zh-Hant", "zh-CN",
                                             "zh-SG",   "zh-TW",   "zh-HK"};

// The tab bar's titles, and the English word --tab takes for each.
constexpr std::pair<const char*, const char*> kTabTitles[] = {
    {"LOCALIZE_TAB_MARKET", "trade-in"}, {"LOCALIZE_TAB_MEMBER", "member"},
    {"LOCALIZE_TAB_STATUS", "status"},   {"LOCALIZE_TAB_CHECK", "check"},
    {"LOCALIZE_TAB_SHARE", "share"},
};

// The keys keep the order of kTabTitles. Both tabWord and nearestTab hand them to a lookup over
// the app's languages, so a tab added to the table is accepted and suggested without further
// change.
std::vector<std::string> tabTitleKeys() {
    // Built anew at each call; it is needed only while a --tab value is being judged.
    std::vector<std::string> keys;
    for (const auto& [key, word] : kTabTitles) keys.emplace_back(key);
    return keys;
}

// What --tab takes, for a near miss: the English words and the titles in every language.
std::optional<std::string> nearestTab(const std::string& given) {
    // The numbers 0 to 3 are left out although --tab takes them, so a mistyped tab is answered
    // with a word or a title and not with a bare digit.
    std::vector<std::string> names = {"web", "status", "check", "share", "trade-in", "member"};
    // The returned list lives until the loop ends and belongs to nobody else, so its titles can be
    // moved out instead of copied.
    for (auto& [key, title] : textsInEveryLanguage(tabTitleKeys()))
        names.push_back(std::move(title));
    return nearestName(given, names);
}

// These names serve twice: as the top-level keys a --config file may have, and as the file names
// bundledConfiguration looks up under config/. The messages in checkConfiguration list them by
// hand, so a new name goes there as well.
constexpr const char* kConfigurationNames[] = {"deployment", "servers", "console", "Info"};

// Printed below the options by --help. The limits in it are plain text: the 1 MB of a
// configuration and the 64 KB of an account repeat kMaxConfigBytes and kMaxAccountBytes and do not
// follow them when they change.
constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  the run ended as asked\n"
    "  1  the app did not launch\n"
    "  2  usage: an unknown option (the one meant is named when near), a missing value, a value\n"
    "     given to an option that takes none (--one-tap=no), an option given twice, --seconds\n"
    "     not a number, a --lang the app does not have, a --tab that names no tab,\n"
    "     --decline-permissions or --screenshots without --one-tap, --test, --professional\n"
    "     (or --tab or --recycle, for --screenshots), two of --one-tap, --test, --professional\n"
    "     and --recycle, --seconds with one of them (they run until they end), --open without\n"
    "     --tab status\n"
    "  3  the data folder is in use by another run of kestrelvale (one run per data folder),\n"
    "     or its database stays locked by another program\n"
    "  4  a --config or --device file is not valid JSON (the error names its line and column)\n"
    "  5  the --config file is refused: not an object of objects, or a server address that is\n"
    "     not an http:// or https:// address (one without its trailing slash gets one), or\n"
    "     a key given twice\n"
    "  6  no such --device profile, a profile that is not a regular file or is larger than\n"
    "     1 MB, or the profile is refused (such as a screen that cannot be drawn or a field\n"
    "     given twice)\n"
    "  7  the --screenshot or --certificate cannot be written: its folder is missing or\n"
    "     read-only (folders are never created for them), or it names a link, pipe or device\n"
    "     (only a new or regular file is written); the --screenshots folder is missing or\n"
    "     read-only, this run's folder cannot be made in it, or a picture could not be written\n"
    "  8  the --data folder cannot be made or written, or its database cannot be made from\n"
    "     the app's copy or used (the system's reason is given, such as a full disk, too many\n"
    "     open files or a file where a folder goes)\n"
    "  9  --one-tap, --recycle or --professional: the run could not be started or did not\n"
    "     end in time (600, 600 and 9120 virtual seconds); --test: a test did not end in time\n"
    "     (3660 virtual seconds), or the list did not show a test the model has\n"
    " 10  the --config file does not exist, is a folder or not a regular file (a pipe or\n"
    "     device), is larger than 1 MB or cannot be read\n"
    " 11  --test names a test the app does not have in any of its languages (the tests are\n"
    "     listed, the professional ones marked), or --open a tile the status tab does not show\n"
    " 12  --professional, or --test of a professional test: the member gate asked for an\n"
    "     account and none was given, or the sign-in did not go through\n"
    " 13  the --account file or the KESTRELVALE_ACCOUNT variable cannot be read (the file is\n"
    "     not a regular file or is larger than 64 KB), is not a JSON object with \"email\" and\n"
    "     \"password\" strings, or --account without --professional or --test\n"
    " 14  --recycle: the kiosk stopped before its code: the Trade-In page showed no link to\n"
    "     recycle the phone, a kiosk page showed nothing to go on with, the kiosk server did\n"
    "     not take the results, or its code could not be made (the code screen showed none;\n"
    "     standard error says which, and the request that failed)\n"
    " 15  --recycle: not every check of the kiosk's one-tap run passed, so the kiosk did not\n"
    "     go on to the grading\n"
    " 16  --one-tap, --professional, --test or --recycle could not be operated: a control\n"
    "     the run needed did not respond to touch, the list of tests did not move when\n"
    "     dragged, or two fingers tapped together on a colour of Dead Pixels or Screen\n"
    "     Display did not bring the next colour anywhere on the screen, so the run could not\n"
    "     be started or a test not opened or taken further (the journal and standard error\n"
    "     name the control and where it lies)\n"
    " 17  --one-tap, --professional or --test: the run is complete and stored, but a later\n"
    "     step could not be done: a control it needed did not respond to touch (the Trade-In\n"
    "     tab the scores are reported with, the check tab shown at the end); standard error\n"
    "     names the control and where it lies\n"
    " 18  the report (or this help) could not be written to standard output: it is closed,\n"
    "     a pipe whose reader has gone, or its disk is full; standard error says so, the\n"
    "     files are written as always\n"
    " 19  the host's limits: the address-space limit (ulimit -v) is under the 1048576 KB a\n"
    "     run needs, the open-file limit (ulimit -n) under 64 or, for a user other than root,\n"
    "     the process limit (ulimit -u) under 32 besides the user's other processes and\n"
    "     threads (found before the run starts); or memory or a thread ran out during the\n"
    "     run (the scores stored by then are kept)\n"
    "130  interrupted (Ctrl-C): what the app had stored stays in the data folder; no report,\n"
    "     score table, certificate or screenshot is written\n"
    "143  terminated (SIGTERM, as timeout sends it): as 130, and said the same way\n"
    "2, 4 to 7, 10, 13 and 19 (the limit) are found before the app runs or its data folder\n"
    "is made.\n"
    "Unknown --config keys are named on standard error and the run goes on.";

// The options that take a value, and what the value is.
constexpr std::pair<std::string_view, std::string_view> kValueOptions[] = {
    {"--device", "a profile name or a JSON file"},
    {"--data", "the data folder"},
    {"--lang", "a language such as en or zh-Hant"},
    {"--seconds", "a number of seconds"},
    {"--screenshot", "the PNG file to write"},
    {"--config", "a JSON file"},
    {"--certificate", "the PNG file to write"},
    {"--tab", "web, status, check, share or 0 to 3"},
    {"--open", "a tile's name as the status tab shows it"},
    {"--screenshots", "the folder for the pictures"},
    {"--test", "test names or ids, separated by commas"},
    {"--account", "a JSON file with the account's email and password"},
};

// The parser would take the next option as the value ("--device --one-tap" reads a profile named
// "--one-tap"), or report a missing value in its own terms: an option whose value is missing is
// named here, with what it takes. A value that starts with "--" can be given as --device=--x.
std::optional<std::string> missingValue(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program. Whole arguments are compared, so "--data=out"
    // matches no name and passes. For "--data out --lang", --data finds "out", the index steps
    // over it, and --lang, being last, is the one reported.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        for (const auto& [name, takes] : kValueOptions) {
            if (argument != name) continue;
            // The bounds test comes first, as argv[i + 1] may only be read as text when it exists.
            // A single dash does not count as a missing value, apart from -h: in "--seconds -5"
            // the -5 is taken as the value, and the range check in parse refuses it later.
            const bool missing = i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--") ||
                                 std::string_view(argv[i + 1]) == "-h";
            if (missing)
                return std::string(name) + ": its value is missing; give " + std::string(takes);
            // Steps over the value, so a value that happens to look like an option name is not
            // examined as one. The inner loop runs on, but argument still holds the option and no
            // two names in the table are equal, so this happens once per option.
            ++i;
        }
    }
    return std::nullopt;
}

// The options that take no value: each is on when given.
constexpr std::string_view kFlags[] = {"--real-time",           "--one-tap",
                                       "--professional",        "--recycle",
                                       "--decline-permissions", "--verbose"};

// Both lookups compare the whole name, dashes included. A caller holding "--data=out" has to cut
// it at the "=" first.
bool isValueOption(std::string_view name) {
    return std::any_of(std::begin(kValueOptions), std::end(kValueOptions),
                       [name](const auto& option) { return option.first == name; });
}
bool isFlag(std::string_view name) {
    return std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags);
}

// The option a mistyped `name` most likely meant: a letter or two off, or the options it is the
// start of ("--screenshot or --screenshots").
std::optional<std::string> nearestOption(std::string_view name) {
    // Drops every leading dash, so "-device", "--device" and "device" are compared alike and a
    // wrong number of dashes does not count as a difference in spelling.
    const auto bare = [](std::string_view text) {
        while (text.starts_with('-')) text.remove_prefix(1);
        return std::string(text);
    };
    std::vector<std::string> names;
    for (const auto& [option, takes] : kValueOptions) names.emplace_back(option);
    for (std::string_view flag : kFlags) names.emplace_back(flag);
    // --help is in neither table, as the parser supplies it, so it is added by hand to be
    // suggested too.
    names.emplace_back("--help");
    std::vector<std::string> bareNames;
    for (const auto& option : names) bareNames.push_back(bare(option));
    const std::string given = bare(name);
    // An argument such as "---" or "--=x" has nothing left once its dashes are gone. The empty
    // text is the start of every option, so it gets no suggestion.
    if (given.empty()) return std::nullopt;
    // The names compared carry no dashes; they are put back for the message.
    if (const auto near = nearestName(given, bareNames)) return "--" + *near;
    // The start of a few: each may be meant.
    std::vector<std::string> started;
    // Reached when no single name is near. The typed text is folded to match the option names,
    // which are all in lower case.
    for (const auto& option : bareNames)
        if (option.starts_with(os::foldCase(given))) started.push_back("--" + option);
    // With more than three candidates the text typed says too little to be worth a list, and the
    // caller points to --help instead.
    if (started.empty() || started.size() > 3) return std::nullopt;
    std::string text = started.front();
    // Puts " or " before the last name and ", " before those in between. The three options that
    // begin with "s" read "--seconds, --screenshot or --screenshots".
    for (size_t i = 1; i < started.size(); ++i)
        text += (i + 1 == started.size() ? " or " : ", ") + started[i];
    return text;
}

// What the parser would refuse in its own words, said first in ours, the option before its value:
// an option the program does not have (with the nearest one), a value given to an option that
// takes none ("--one-tap=no" would turn it off), and a word that belongs to no option.
std::optional<std::string> misusedOption(int argc, const char* const* argv) {
    // The name of the last option seen, without any "=value". It tells the two messages for a
    // stray word apart: in "--one-tap no" it is a flag, so the word is called a value that flag
    // does not take; in "--data out extra" it is --data, so "extra" is called no option at all.
    std::string_view previous;
    // Names already seen, as views into argv, which outlives the scan.
    std::vector<std::string_view> given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // What follows a bare "--" is not judged here but left to the parser.
        if (argument == "--") break;
        // A lone "-" counts as a word and not as an option, since it names nothing.
        if (!argument.starts_with('-') || argument == "-") {
            if (isFlag(previous))
                return std::string(previous) + ": takes no value (it is on when given), but \"" +
                       std::string(argument) + "\" follows it";
            return "\"" + std::string(argument) +
                   "\" is not an option nor the value of one; options begin with \"--\"";
        }
        // Without an "=" the position is npos and substr returns the whole argument, so
        // "--seconds" and "--seconds=5" give the same name.
        const size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        previous = name;
        // Because only the name is compared, "--data=a --data b" is caught as well. Unknown names
        // are not tested, so they reach the more useful "no such option"; --help is in neither
        // table and may be repeated.
        if ((isValueOption(name) || isFlag(name)) &&
            std::find(given.begin(), given.end(), name) != given.end())
            return std::string(name) + ": given twice; give it once";
        given.push_back(name);
        // In the form "--data out" the next argument belongs to the option and is skipped without
        // a look; in the form "--data=out" nothing more is consumed. If the value is missing at
        // the end of the line, the index merely passes argc and the loop ends.
        if (isValueOption(name)) {
            if (equals == std::string_view::npos) ++i;  // its value, found by missingValue
            continue;
        }
        // -h has no case here and would run on to the unknown options. That does no harm, as parse
        // drops this function's result when -h or --help is on the line.
        if (isFlag(name) || name == "--help") {
            if (equals != std::string_view::npos)
                return std::string(name) + ": takes no value (it is on when given, off when left " +
                       "out): give " + std::string(name) + " alone, not " + std::string(argument);
            continue;
        }
        // Only a name in neither table and other than --help comes this far, so the first unknown
        // option ends the scan.
        const auto near = nearestOption(name);
        return std::string(name) + ": no such option" +
               (near ? "; did you mean " + *near + "?" : std::string("; see --help"));
    }
    return std::nullopt;
}

CommandLine::Error error(ExitStatus status, std::string message) {
    return {status, std::move(message)};
}

// The files the options name are read whole: only regular files, and none larger than these.
constexpr size_t kMaxConfigBytes = 1024 * 1024;
// Applies to the --account file and to the KESTRELVALE_ACCOUNT variable alike. The messages get
// their figure by shifting right, so this should remain a whole number of KB.
constexpr size_t kMaxAccountBytes = 64 * 1024;

// What a file that is not a regular one is, in a person's words.
std::string notRegularKind(const std::string& file) {
    // status follows links, so a link to a pipe is called a pipe. The overload with an error code
    // does not throw; if the file has vanished since it was read, the type matches no case and the
    // default wording is used.
    std::error_code ec;
    switch (fs::status(file, ec).type()) {
        case fs::file_type::fifo:
            return "a pipe";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        default:
            return "something else";
    }
}

// Why a file named by `option` was not read, or nullopt when it was.
std::optional<std::string> fileProblem(const char* option, const std::string& file,
                                       const os::file::BoundedRead& read, size_t maxBytes) {
    using Problem = os::file::BoundedRead::Problem;
    // The start shared by the cases that read as a sentence about the file. The two that put the
    // file name at the end build their own.
    const std::string name = std::string(option) + ": " + file;
    switch (read.problem) {
        case Problem::None:
            return std::nullopt;
        case Problem::Missing:
            return std::string(option) + ": no such file " + file;
        case Problem::Folder:
            return name + " is a folder";
        case Problem::NotRegular:
            return name + " is not a regular file but " + notRegularKind(file) +
                   " (a pipe, device or socket is never read)";
        case Problem::TooLarge:
            // A limit that is a whole number of MB is shown in MB, others in KB: 1048576 leaves no
            // remainder and gives "1 MB", while 65536 does and gives "64 KB".
            return name + " is larger than " +
                   (maxBytes % (1024 * 1024) == 0 ? std::to_string(maxBytes >> 20) + " MB"
                                                  : std::to_string(maxBytes >> 10) + " KB");
        // Leaves the switch for the return below it, which also serves a problem value that no
        // case names.
        case Problem::Unreadable:
            break;
    }
    // An error number of 0 would be described as success, so a read that failed without giving a
    // number is reported as a general input/output error.
    return std::string(option) + ": cannot read " + file + ": " +
           std::error_code(read.error ? read.error : EIO, std::generic_category()).message();
}

// Adds the quotes and escapes nothing. For usage errors the finished message goes through shown,
// which writes control characters out.
std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Compares ASCII ranges by hand because std::isalnum depends on the C locale and is undefined for
// a negative char. The bytes of a letter such as "ü" are therefore not alphanumeric here, which
// profile names, language tags and launchMark rely on.
bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// True for an empty text, as all_of is, so isSubtags checks the length itself. The lambda is
// needed to pick the overload that takes a single character.
bool isAlphanumeric(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isAlphanumeric(c); });
}

// "-GB", "-Hant-TW": subtags of 1 to 8 letters and digits, each after a "-".
bool isSubtags(std::string_view rest) {
    // Empty text is accepted and stands for a tag with no region. "-GB" loses its dash, then its
    // two letters, and passes; "GB" fails at the missing dash, which is how isKnownLanguage tells
    // "en-GB" from a longer word that merely starts with "en".
    while (!rest.empty()) {
        if (rest.front() != '-') return false;
        rest.remove_prefix(1);
        const size_t end = std::min(rest.find('-'), rest.size());
        // A length of 0 means two dashes in a row or one at the end, as in "en--GB" or "en-".
        if (end == 0 || end > 8 || !isAlphanumeric(rest.substr(0, end))) return false;
        rest.remove_prefix(end);
    }
    return true;
}

// The language subtag of a tag, in lower case: "ar" of "AR-sa".
std::string languageSubtag(std::string_view tag) {
    return os::foldCase(tag.substr(0, std::min(tag.find('-'), tag.size())));
}

// The app's language nearest to a tag it does not have: a country's code given for its
// language ("jp" for ja), a language's English name or three-letter code ("deu"), or a code a
// letter off that names no language of its own; a region given stays. A language the app lacks
// ("ar") is near none of the app's, however few letters apart.
std::optional<std::string> nearestLanguage(std::string_view tag) {
    // Consulted before any lookup by code, and compared in lower case, as languageSubtag returns
    // it.
    constexpr std::pair<std::string_view, std::string_view> kMeant[] = {
        {"jp", "ja"},      {"kr", "ko"},      {"cn", "zh-Hans"},    {"tw", "zh-Hant"},
        {"hk", "zh-Hant"}, {"vn", "vi"},      {"gb", "en"},         {"us", "en"},
        {"english", "en"}, {"german", "de"},  {"deutsch", "de"},    {"spanish", "es"},
        {"french", "fr"},  {"italian", "it"}, {"japanese", "ja"},   {"korean", "ko"},
        {"russian", "ru"}, {"turkish", "tr"}, {"vietnamese", "vi"},
    };
    // Where the language ends and the region, dash included, begins; the whole length when there
    // is no dash.
    const size_t end = std::min(tag.find('-'), tag.size());
    const std::string language = languageSubtag(tag);
    // A region that is no region is left out of the suggestion.
    const std::string_view region = isSubtags(tag.substr(end)) ? tag.substr(end) : "";
    // This has to come before languageOfCode, because some country codes are also language codes:
    // "kr" is Kanuri and "tw" is Twi in ISO 639. "jp-JP" leaves here as "ja-JP".
    for (const auto& [given, meant] : kMeant)
        if (language == given) return std::string(meant) + std::string(region);
    // Chinese is left out because its two codes carry a script and a bare "zh" would be no valid
    // suggestion. parse has dealt with Chinese before it calls this function.
    std::vector<std::string> codes;
    for (std::string_view code : kLanguages)
        if (!code.starts_with("zh")) codes.emplace_back(code);
    // A code that names a real language is settled here, one way or the other. "deu" leads to
    // "de", which the app has; for "ar" nothing is suggested, and returning at once keeps it from
    // being compared by spelling below.
    if (const auto named = os::Locale::languageOfCode(language)) {
        if (std::find(codes.begin(), codes.end(), named->code) != codes.end())
            return named->code + std::string(region);
        return std::nullopt;
    }
    // Language codes have two or three letters, so a longer text is not treated as a code with a
    // slip in it.
    if (language.size() > 3) return std::nullopt;
    if (const auto near = nearestName(language, codes)) return *near + std::string(region);
    return std::nullopt;
}

// Gives nullopt unless the whole text is one finite number. Negative numbers pass, as the range is
// the caller's concern.
std::optional<double> parseSeconds(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and takes neither leading blanks nor a plus sign.
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Each test refuses something else: ec an empty text or an overflow such as "1e999", stop
    // trailing characters as in "10s", and isfinite the words "inf" and "nan", which from_chars
    // reads as numbers.
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// ---- the device ----

bool isProfileName(std::string_view name) {
    // The name becomes part of a path under devices/. With no ".." and, by the character set
    // below, no "/", it cannot lead out of that folder.
    if (name.empty() || name.size() > 100 || name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isAlphanumeric(c) || c == '-' || c == '_' || c == '.';
    });
}

// Names without their extension, as --device takes them. A folder that cannot be opened yields an
// empty list, since the error code keeps the iterator's constructor from throwing.
std::vector<std::string> profileList() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry :
         fs::directory_iterator(os::Sandbox::shared().resourceDir() / "devices", ec)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    // The order of a directory listing is unspecified; sorting keeps the message the same from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string profileNames() {
    const std::vector<std::string> names = profileList();
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Finds the profile's file, then reads and parses it once to see whether it is accepted. The path
// is returned through file, which may already be set when an error is returned, so it counts only
// on nullopt.
std::optional<CommandLine::Error> checkDevice(const std::string& device, fs::path& file) {
    std::error_code ec;
    const auto folder = [&] {
        return error(ExitStatus::BadDevice,
                     "--device: " + device + " is a folder; give a profile name or its JSON file");
    };
    // A regular file at the given path wins over a bundled profile, even when its name is that of
    // a profile.
    if (fs::is_regular_file(device, ec)) {
        file = device;
    } else if (device.find('/') != std::string::npos) {
        // Anything with a "/" is meant as a path and is not looked up among the profiles.
        if (fs::is_directory(device, ec)) return folder();
        if (!fs::exists(device, ec))
            return error(ExitStatus::BadDevice, "--device: no such file " + device);
        file = device;  // a pipe or a device: refused below, unread
    } else {
        // The ending is optional for a bundled profile: "name.json" and "name" both lead to
        // devices/name.json.
        std::string name = device;
        if (name.ends_with(".json")) name.resize(name.size() - 5);
        const auto path = isProfileName(name)
                              ? os::Sandbox::shared().resourcePath("devices/" + name + ".json")
                              : std::nullopt;
        // Asked only when there is no such profile, so a folder in the working directory that
        // shares a profile's name does not hide the profile.
        if (!path && fs::is_directory(device, ec)) return folder();
        if (!path && fs::exists(device, ec)) {
            file = device;  // a pipe or a device here: refused below, unread
        } else if (!path) {
            // Compares the name without ".json", as the profile list has none, while the message
            // quotes what was typed.
            const auto near = nearestName(name, profileList());
            return error(ExitStatus::BadDevice,
                         "--device: no device profile named " + inQuotes(device) +
                             " and no such file" +
                             (near ? "; did you mean " + inQuotes(*near) + "?" : std::string()) +
                             " (the profiles: " + profileNames() + ")");
        } else {
            file = *path;
        }
    }
    // The checks below all work on this one reading, in order: readable, valid JSON, no key given
    // twice, and at last the profile's own rules. Each assumes that the one before it has passed.
    const auto read = os::file::readRegularFile(file, hw::kMaxProfileBytes);
    if (auto problem = fileProblem("--device", file.string(), read, hw::kMaxProfileBytes))
        return error(ExitStatus::BadDevice, *problem);
    if (const auto problem = os::findJSONError(read.text)) {
        return error(ExitStatus::MalformedJSON,
                     "--device: " + file.string() + " is not valid JSON: " + problem->describe());
    }
    // Has to look at the text, because a parsed object holds one value per key and no longer shows
    // the repetition.
    if (const auto twice = os::findDuplicateKey(read.text)) {
        return error(ExitStatus::BadDevice, "--device: the profile " + file.string() +
                                                " is refused: " + *twice + ": is given twice");
    }
    // The parsed profile is thrown away. Only the exception matters here, whose text says what was
    // refused; the caller keeps the path.
    try {
        hw::Profile::parse(os::parseJSON(read.text), file.stem().string());
    } catch (const hw::ProfileError& e) {
        return error(ExitStatus::BadDevice,
                     "--device: the profile " + file.string() + " is refused: " + e.what());
    }
    return std::nullopt;
}

// ---- the configuration ----

bool isConfigurationName(const std::string& name) {
    return std::find(std::begin(kConfigurationNames), std::end(kConfigurationNames), name) !=
           std::end(kConfigurationNames);
}

// Returns an object in every case, so checkSettings can search it freely. A missing or unreadable
// file gives an empty one, beside which every override counts as unknown.
os::Value bundledConfiguration(const std::string& name) {
    const auto path = os::Sandbox::shared().resourcePath("config/" + name + ".json");
    const auto text = path ? os::file::read(*path) : std::nullopt;
    os::Value value = text ? os::parseJSON(*text) : os::Value();
    return value.is_object() ? value : os::Value::object();
}

// A list keyed by number (the numbered server addresses) takes new numbers.
bool isNumbered(const os::Value& object) {
    // An empty object is not a numbered list, so overrides of a configuration without known keys
    // still bring a warning.
    if (!object.is_object() || object.empty()) return false;
    for (const auto& [key, value] : object.items()) {
        if (key.empty() ||
            !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    return true;
}

// Asked of the bundled value, to decide whether its override must be an address too. The start of
// the text is enough for that; the override itself goes through the stricter addressProblem.
bool isAddress(const os::Value& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return text.starts_with("http://") || text.starts_with("https://");
}

// A given address as a line shows it: a password or a query's secret hidden as the log hides it.
std::string shownAddress(const std::string& text) {
    return inQuotes(os::redactSecrets(text));
}

// Why an address is no server address the app can add paths to, if it is not.
std::optional<std::string> addressProblem(const std::string& text) {
    // Each text returned continues the sentence checkAddress begins with the address, so it starts
    // with a verb and has no full stop.
    const auto url = net::Url::parse(text);
    if (!url || (url->scheme != "http" && url->scheme != "https"))
        return std::string("is not an http:// or https:// server address");
    if (url->host.empty()) return std::string("names no host");
    // Searches the text as given, so even a "?" or "#" with nothing after it is refused.
    if (text.find_first_of("?#") != std::string::npos)
        return std::string(
            "has a query or a fragment, after which the app could not add its paths");
    if (text.find_first_of(" \t\r\n\\") != std::string::npos)
        return std::string("holds a blank, a line break or a backslash");
    return std::nullopt;
}

// The app appends paths to a server address ("<address>api/..."): it must be an http or https
// address without a query, and one whose bundled value ends with "/" gets its own.
std::optional<CommandLine::Error> checkAddress(os::Value& value, const os::Value& bundled,
                                               const std::string& where,
                                               std::vector<std::string>& warnings) {
    // The bundled value must be text, which checkSettings ensures by calling isAddress first. It
    // is both the example in the messages and the model for the trailing slash.
    const std::string example = bundled.get<std::string>();
    if (!value.is_string()) {
        return error(
            ExitStatus::BadConfiguration,
            "--config: " + where + " must be a server address such as " + inQuotes(example));
    }
    // A copy, as value is replaced below while the warning still shows the address as it was
    // given.
    const std::string text = value.get<std::string>();
    if (const auto problem = addressProblem(text)) {
        return error(ExitStatus::BadConfiguration, "--config: " + where + ": " +
                                                       shownAddress(text) + " " + *problem +
                                                       "; give one such as " + inQuotes(example));
    }
    if (example.ends_with('/') && !text.ends_with('/')) {
        value = text + "/";
        warnings.push_back("--config: " + where + ": " + shownAddress(text) + " taken as " +
                           shownAddress(text + "/") + " (the app adds paths after the slash)");
    }
    return std::nullopt;
}

// Walks a configuration's overrides beside the bundle's own values.
std::optional<CommandLine::Error> checkSettings(os::Value& patch, const os::Value& bundled,
                                                const std::string& path, bool namesKnown,
                                                std::vector<std::string>& warnings) {
    // Goes through the overrides and not the bundle, so settings left out are not touched. The
    // path grows by one key per level, giving messages a place such as "deployment.apiServerURL".
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const std::string where = path + "." + it.key();
        const auto known = bundled.find(it.key());
        if (known == bundled.end()) {
            // Silent where new keys are expected: throughout Info, for which the caller passes
            // namesKnown as false, and in a list keyed by number.
            if (namesKnown && !isNumbered(bundled)) {
                std::vector<std::string> keys;
                for (const auto& [key, value] : bundled.items()) keys.push_back(key);
                const auto near = nearestName(it.key(), keys);
                warnings.push_back("--config: unknown key " + inQuotes(where) +
                                   ", which the app does not read" +
                                   (near ? "; did you mean " + inQuotes(path + "." + *near) + "?"
                                         : std::string()));
            }
            // The unknown key stays in the patch. There is no bundled value to compare it with, so
            // its value is not examined.
            continue;
        }
        // Descends only where both sides are objects, handing namesKnown down unchanged. Of the
        // other values just the addresses are checked; the rest are taken as given.
        if (known->is_object() && it->is_object()) {
            if (auto problem = checkSettings(*it, *known, where, namesKnown, warnings))
                return problem;
        } else if (isAddress(*known)) {
            if (auto problem = checkAddress(*it, *known, where, warnings)) return problem;
        }
    }
    return std::nullopt;
}

std::optional<CommandLine::Error> checkConfiguration(const std::string& file,
                                                     CommandLine::Checked& checked) {
    // Runs from the file to its text to its content, and the first error ends it. Warnings go into
    // checked along the way, but check returns the error alone, so they are dropped with it.
    std::error_code ec;
    // fileProblem would report a folder too; asking first allows a message that says what to give
    // instead.
    if (fs::is_directory(file, ec)) {
        return error(ExitStatus::MissingConfig,
                     "--config: " + file + " is a folder; give the JSON file of settings");
    }
    const auto read = os::file::readRegularFile(file, kMaxConfigBytes);
    if (auto problem = fileProblem("--config", file, read, kMaxConfigBytes))
        return error(ExitStatus::MissingConfig, *problem);
    if (const auto problem = os::findJSONError(read.text)) {
        return error(ExitStatus::MalformedJSON,
                     "--config: " + file + " is not valid JSON: " + problem->describe());
    }
    if (const auto twice = os::findDuplicateKey(read.text)) {
        return error(ExitStatus::BadConfiguration,
                     "--config: " + file + " is refused: " + inQuotes(*twice) + " is given twice");
    }
    const os::Value given = os::parseJSON(read.text);
    if (!given.is_object()) {
        return error(ExitStatus::BadConfiguration,
                     "--config: " + file +
                         " must be a JSON object keyed by configuration name (deployment, "
                         "servers, console, Info)");
    }
    // Collects only the configurations the app has. An unknown configuration is therefore left out
    // altogether, unlike an unknown key inside a known one, which is kept.
    os::Value overrides = os::Value::object();
    for (const auto& [name, patch] : given.items()) {
        if (!isConfigurationName(name)) {
            const auto near =
                nearestName(name, std::vector<std::string>(std::begin(kConfigurationNames),
                                                           std::end(kConfigurationNames)));
            checked.warnings.push_back(
                "--config: unknown configuration " + inQuotes(name) +
                " (there are deployment, servers, console and Info), "
                "which the app does not read" +
                (near ? "; did you mean " + inQuotes(*near) + "?" : std::string()));
            continue;
        }
        if (!patch.is_object()) {
            return error(ExitStatus::BadConfiguration,
                         "--config: " + inQuotes(name) + " must be an object of settings");
        }
        // A copy, because given is const and checkSettings may add a slash to an address.
        os::Value settings = patch;
        // The information dictionary is open: it may carry keys the bundle's has not.
        if (auto problem = checkSettings(settings, bundledConfiguration(name), name, name != "Info",
                                         checked.warnings))
            return problem;
        overrides[name] = std::move(settings);
    }
    // Assigned once every configuration has passed, so checked does not hold a part of the
    // overrides after an error.
    checked.configurationOverrides = std::move(overrides);
    return std::nullopt;
}

// ---- files the run writes ----

// A PNG the run writes at its end (--screenshot, --certificate).
std::optional<CommandLine::Error> checkPicture(const char* option, const std::string& screenshot,
                                               const fs::path& data) {
    // Serves both picture options and uses the same exit status for both; option only changes the
    // start of the messages. Nothing is created or opened here.
    std::error_code ec;
    const fs::path file = screenshot;
    const std::string name = option;
    if (fs::is_directory(file, ec)) {
        return error(ExitStatus::Screenshot,
                     name + ": " + screenshot + " is a folder; name the PNG file to write");
    }
    // Written through a new file and a rename, which would put a file where a link, pipe or
    // device was: only a new or regular file is taken.
    const auto type = fs::symlink_status(file, ec).type();
    // symlink_status does not follow a link, so a link is seen as one even when it leads to a
    // regular file. A path where nothing exists yet is the usual case and passes.
    if (type != fs::file_type::not_found && type != fs::file_type::regular) {
        return error(ExitStatus::Screenshot,
                     name + ": " + screenshot +
                         " is not a regular file (a link, pipe or device is never replaced); "
                         "name a new file or a regular one");
    }
    // A bare "shot.png" has no parent path, so the working directory stands in for it. The
    // comparison with the data folder below works on the paths' text, because that folder need not
    // exist yet.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The data folder is made by the run itself, so a screenshot may go there.
    if (fs::absolute(folder, ec).lexically_normal() == fs::absolute(data, ec).lexically_normal())
        return std::nullopt;
    if (!fs::is_directory(folder, ec)) {
        return error(ExitStatus::Screenshot, name + ": the folder " + folder.string() +
                                                 " does not exist (it is not made for it)");
    }
    // Asks about the folder and not the file, since the rename that puts the picture in place
    // needs the right to write in the folder.
    if (::access(folder.c_str(), W_OK) != 0) {
        return error(ExitStatus::Screenshot,
                     name + ": cannot write in the folder " + folder.string());
    }
    return std::nullopt;
}

// The folder --screenshots keeps its pictures in: one that exists and can be written, never made.
std::optional<CommandLine::Error> checkPictureFolder(const std::string& folder) {
    // The first test tells a file of that name from a folder that is missing, so that each gets
    // its own message.
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return error(ExitStatus::Screenshot, "--screenshots: " + folder + " is not a folder");
    if (!fs::is_directory(folder, ec)) {
        return error(ExitStatus::Screenshot, "--screenshots: the folder " + folder +
                                                 " does not exist (it is not made for it)");
    }
    if (::access(folder.c_str(), W_OK) != 0)
        return error(ExitStatus::Screenshot, "--screenshots: cannot write in the folder " + folder);
    return std::nullopt;
}

std::optional<CommandLine::Error> checkDataFolder(const std::string& data) {
    // A folder that does not exist yet passes, as the run makes it. An empty path is refused on
    // its own, because it would otherwise look like just such a missing folder.
    if (data.empty()) return error(ExitStatus::DataFolder, "--data: the folder's path is empty");
    std::error_code ec;
    if (fs::exists(data, ec) && !fs::is_directory(data, ec))
        return error(ExitStatus::DataFolder, "--data: " + data + " is not a folder");
    return std::nullopt;
}

}  // namespace

bool CommandLine::isKnownTab(const std::string& name) {
    return tabWord(name).has_value();
}

// Accepts a word or number the simulated user knows, then a title in one of the app's languages.
// The result is in the first case the folded input, so "CHECK" gives "check" and "1" stays "1",
// and in the second the English word from kTabTitles.
std::optional<std::string> CommandLine::tabWord(const std::string& name) {
    simuser::SimulatedUser::Tab tab{};
    if (const std::string word = os::foldCase(name); simuser::SimulatedUser::tabNamed(word, tab))
        return word;
    // The tab bar's titles in each language, as the English word of their tab.
    const auto key = keyNamedInAnyLanguage(name, tabTitleKeys());
    // When no title matched, key equals none of the table's keys and the loop falls through to
    // nullopt.
    for (const auto& [title, word] : kTabTitles)
        if (key == title) return std::string(word);
    return std::nullopt;
}

// Writes a tag in its usual form: parts joined by "-", the language in lower case, a four-letter
// script capitalised, a two-letter region in capitals. "ZH_hant_tw" becomes "zh-Hant-TW"; a number
// such as 419 stays as it is. It does not judge whether the tag exists.
std::string CommandLine::canonicalLanguage(std::string_view tag) {
    std::string out;
    size_t index = 0;
    while (true) {
        const size_t end = std::min(tag.find_first_of("-_"), tag.size());
        std::string part(tag.substr(0, end));
        // The cast is needed because tolower is undefined for a negative char, which a byte
        // outside ASCII can be.
        for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool letters = std::all_of(part.begin(), part.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        });
        // The index test keeps the first part in lower case: the "de" of "de-DE" also has two
        // letters but is the language and not a region.
        if (index > 0 && part.size() == 4 && letters) {
            part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
        } else if (index > 0 && part.size() == 2 && letters) {
            for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        out += (index > 0 ? "-" : "") + part;
        // A separator at the end leads to one more round with an empty part, so "en-" stays "en-"
        // and isKnownLanguage refuses it.
        if (end == tag.size()) break;
        tag.remove_prefix(end + 1);
        ++index;
    }
    return out;
}

// Compares letter case exactly, so the tag has to come from canonicalLanguage.
bool CommandLine::isKnownLanguage(std::string_view tag) {
    for (std::string_view code : kLanguages) {
        // The Chinese codes are covered by kChineseTags below, which also has the regions that
        // imply a script.
        if (code.starts_with("zh")) continue;
        // starts_with alone would take "est" for Spanish. The rest of the tag must be empty or
        // begin with a dash, and "t" does neither.
        if (tag.starts_with(code) && isSubtags(tag.substr(code.size()))) return true;
    }
    for (std::string_view chinese : kChineseTags) {
        if (tag.starts_with(chinese) && isSubtags(tag.substr(chinese.size()))) return true;
    }
    return false;
}

// Goes into the help of --lang and into its refusals. Those refusals also say "twelve languages"
// in words, which has to follow the length of kLanguages.
std::string CommandLine::knownLanguagesText() {
    std::string text;
    for (std::string_view code : kLanguages) {
        if (!text.empty()) text += ", ";
        text += code;
    }
    return text + " (a region may follow, as in en-GB or zh-Hant-TW)";
}

// Returns nullopt when the run may go on, otherwise the status to exit with, the help or the error
// having been written already. After an error, options may be filled in part and should not be
// used.
std::optional<ExitStatus> CommandLine::parse(int argc, const char* const* argv, Options& options,
                                             std::ostream& out, std::ostream& err) {
    CLI::App app{"Kestrelvale: phone and tablet diagnosis, launched on a simulated device",
                 "kestrelvale"};
    // Kept as text so that parseSeconds, not the parser, decides what counts as a number and the
    // message can quote what was typed. The value here is the default shown in the help.
    std::string seconds = "10";
    app.add_option("--device", options.device,
                   "Device profile: a name under resources/devices or a JSON file")
        ->capture_default_str();
    app.add_option("--data", options.data,
                   "Sandbox folder of the app, kept across runs (a second run is a relaunch)")
        ->capture_default_str();
    app.add_option(
        "--lang", options.lang,
        "Preferred language of the device: " + knownLanguagesText() + " (default: the profile's)");
    app.add_option("--seconds", seconds,
                   "How long the app runs before it is terminated, from 0 to 1e9")
        ->type_name("SECONDS")
        ->capture_default_str();
    app.add_option("--screenshot", options.screenshot,
                   "Write a PNG of the app's window to this file at the end; its folder must "
                   "exist");
    app.add_option("--config", options.config,
                   "JSON file of settings laid over the bundle's configuration files, e.g. "
                   "{\"deployment\": {\"apiServerURL\": \"http://127.0.0.1:8080/\"}}");
    app.add_flag("--real-time", options.realTime, "Run on the real clock instead of virtual time");
    app.add_flag("--one-tap", options.oneTap,
                 "Diagnose the device: a simulated user agrees to the terms, opens the check tab, "
                 "starts a one-tap run and does what each screen asks; then the score table is "
                 "printed (it runs until it ends: not with --seconds). A line on standard error "
                 "says how each test ended as it ends, here and with --test and --professional");
    // The list arrives as one text and is split by testNames after parsing. testOption is kept for
    // its count, which tells an option given with an empty value from one not given.
    std::string tests;
    auto* testOption = app.add_option("--test", tests,
                                      "Run single tests: the simulated user agrees to the terms, "
                                      "opens the check tab's list of tests and runs each named "
                                      "test in turn (its name as the score table prints it, or "
                                      "a word of it no other test's name has, in any case and in "
                                      "any of the app's languages, or its id; "
                                      "several separated by commas), saying on standard error "
                                      "how each ended as it ends; then "
                                      "their rows are printed (not with --seconds). A "
                                      "test of the professional list is opened from the "
                                      "professional page, behind the member gate (--account)");
    testOption->type_name("NAMES");
    app.add_flag("--professional", options.professional,
                 "Run the professional tests: the simulated user agrees to the terms, switches the "
                 "check tab to its professional page, signs in when the member gate asks and "
                 "starts the run; then the score table is printed. Without an account the run "
                 "stops at the gate");
    app.add_flag("--recycle", options.recycle,
                 "Take the recycle kiosk: the simulated user agrees to the terms, opens the "
                 "Trade-In tab, taps its page's recycle link and the kiosk page's, runs the kiosk "
                 "check's one-tap run, goes on to the grading page, takes the SIM card out when "
                 "asked and shows the code for the kiosk's scanner, whose results the app posts "
                 "with the kiosk's token; then the score table is printed (not with --seconds)");
    app.add_option(
           "--account", options.account,
           "With --professional or --test: a JSON file {\"email\": ..., \"password\": ...} of the "
           "partner account to sign in with (else the KESTRELVALE_ACCOUNT variable, the "
           "same JSON); the password is never logged")
        ->type_name("FILE");
    app.add_flag(
        "--decline-permissions", options.declinePermissions,
        "With --one-tap, --test or --professional only: the user refuses every permission prompt "
        "(location, microphone, camera, motion, photos) and answers the app's alerts with "
        "Cancel or No where they offer it");
    app.add_option("--certificate", options.certificate,
                   "Write the certificate of the scores as a PNG to this file at the end; its "
                   "folder must exist (a --one-tap run writes certificate.png in the data folder "
                   "without it)");
    // Kept for its count: options.tab is empty both when --tab is absent and when it is given as
    // "--tab=", and only the second is an error.
    auto* tabOption = app.add_option(
        "--tab", options.tab,
        "The tab the user opens at the end (after agreeing to the terms): web (also trade-in or "
        "member), status, check, share, 0 to 3, or the tab's title as the tab bar shows it in any "
        "of the app's languages (Konto, Prüfen), in any case");
    auto* openOption = app.add_option(
        "--open", options.open,
        "With --tab status: the tile the user then opens, by its name as the tab shows it, in "
        "English or any of the app's languages, in any case (Battery, Storage, CPU, Memory, "
        "Specifications, Network; Akku in German); with --screenshot it is the screen pictured");
    openOption->type_name("TILE");
    auto* picturesOption = app.add_option(
        "--screenshots", options.screenshots,
        "Keep a PNG of the window at each step of the user's journal, in a new folder in this "
        "one for each run (run-001, run-002, …; nothing there is replaced), named by the step's "
        "number and words (006-plugged-in-the-headphones-as-asked.png); the folder must exist");
    picturesOption->type_name("FOLDER");
    app.add_flag("--verbose", options.verbose,
                 "List every server request in the report; without it, answered requests are "
                 "only counted and failed ones counted by host");
    app.footer(kExitStatuses);
    // The options' lines no wider than the exit status list's, their names in its first 30.
    app.formatter(std::make_shared<HelpFormatter>(90, 30));

    // Usage errors go through here. The message may quote arguments, so shown writes their control
    // characters out before they reach the terminal.
    const auto usage = [&](const std::string& message) {
        err << "kestrelvale: " << shown(message) << "\nRun with --help for more information.\n";
        return ExitStatus::Usage;
    };
    // --help is answered whatever else is on the line, as the parser does.
    const bool help = std::any_of(argv + std::min(argc, 1), argv + argc, [](const char* a) {
        return std::string_view(a) == "--help" || std::string_view(a) == "-h";
    });
    // This comes before misusedOption, which skips the argument after a value option without
    // looking at it and so relies on that argument being a value. Both scans run even with --help,
    // and their results are then ignored.
    if (const auto missing = missingValue(argc, argv); missing && !help) return usage(*missing);
    if (const auto misused = misusedOption(argc, argv); misused && !help) return usage(*misused);
    try {
        // "--test=" is an empty value, which the parser would look for in the next argument.
        std::vector<std::string> arguments;
        // CLI11's parse takes a vector in reverse order, the last argument first, so the loop runs
        // backwards.
        for (int i = argc - 1; i >= 1; --i) {
            const std::string_view argument = argv[i];
            if (argument.ends_with('=') && isValueOption(argument.substr(0, argument.size() - 1))) {
                // The empty value goes in before its option because the list is reversed: read
                // from its end, it gives "--test" and then "". Flags do not come here with an "=",
                // as misusedOption has refused them.
                arguments.emplace_back();
                arguments.emplace_back(argument.substr(0, argument.size() - 1));
            } else {
                arguments.emplace_back(argument);
            }
        }
        app.parse(std::move(arguments));
    } catch (const CLI::ParseError& e) {
        // CLI11 has a status per kind of mistake; here they are all usage errors.
        if (e.get_exit_code() == 0) {
            // CLI11 reports a request for help as an exception whose exit code is 0; exit then
            // prints the help text to out.
            app.exit(e, out, err);
            return ExitStatus::Success;
        }
        return usage(e.what());
    }

    auto* secondsOption = app.get_option("--seconds");
    // Parsed even when --seconds is absent, in which case the text is the default "10".
    const auto parsed = parseSeconds(seconds);
    if (!parsed) return usage("--seconds: " + inQuotes(seconds) + " is not a number");
    if (*parsed < 0 || *parsed > kMaxSeconds)
        return usage("--seconds: " + seconds + " is not from 0 to 1e9");
    // Both bounds are allowed, so a run of 0 seconds is valid.
    options.seconds = *parsed;
    // Given but empty is as wrong as a name the bar does not have.
    if (tabOption->count() > 0) {
        const auto word = tabWord(options.tab);
        if (!word) {
            // An empty value resembles no name, so it gets the list of tabs without a suggestion.
            const auto near = options.tab.empty() ? std::nullopt : nearestTab(options.tab);
            return usage("--tab: " + inQuotes(options.tab) +
                         " is not a tab: web (Trade-In), status, check, share or 0 to 3 (also "
                         "member, or a tab's title as the tab bar shows it in any of the app's "
                         "languages, such as Konto or Prüfen)" +
                         (near ? "; did you mean " + inQuotes(*near) + "?" : std::string()));
        }
        // From here on a tab given by its title is held as an English word, whatever the language,
        // and the --open rule below depends on that. A number stays a number.
        options.tab = *word;
    }
    // An empty value means the profile's own language, so "--lang=" has the same effect as leaving
    // the option out.
    if (!options.lang.empty()) {
        const std::string tag = canonicalLanguage(options.lang);
        if (!isKnownLanguage(tag)) {
            // Looked up once and used twice: to recognise Chinese under another of its codes, and
            // to name a language the app lacks.
            const auto named = os::Locale::languageOfCode(languageSubtag(tag));
            // Chinese is two tables: the script (or a region that implies one) chooses.
            if (tag == "zh" || tag.starts_with("zh-") || (named && named->code == "zh"))
                return usage("--lang: " + inQuotes(options.lang) +
                             " does not say which Chinese: did you mean zh-Hans (simplified, as "
                             "zh-CN or zh-SG) or zh-Hant (traditional, as zh-TW or zh-HK)? The "
                             "app's twelve languages: " +
                             knownLanguagesText());
            const auto near = nearestLanguage(tag);
            // A language of its own is named as such, never taken for a slip.
            const bool other = !near && named;
            // There are three endings: a language that exists but is not offered is called by its
            // name, a probable slip gets a suggestion, and anything else is just said to be none
            // of the app's. named is read only when other holds, which requires it to be set.
            return usage("--lang: " + inQuotes(options.lang) +
                         (other ? " is " + named->name + ", which the app does not offer"
                                : std::string(" is not one of the app's languages")) +
                         (near ? "; did you mean " + inQuotes(*near) + "?" : std::string(".")) +
                         " The app's twelve languages: " + knownLanguagesText());
        }
        // The rest of the run sees the canonical form, so "zh_tw" and "zh-TW" are the same choice.
        options.lang = tag;
    }
    if (testOption->count() > 0) {
        options.tests = testNames(tests);
        // A list such as "," was given but names nothing. It must not pass, because further down
        // an empty options.tests means that --test is absent.
        if (options.tests.empty())
            return usage("--test: " + inQuotes(tests) +
                         " holds no test name nor id; give test names or ids, separated by "
                         "commas (--test Speaker,17)");
        if (options.oneTap) return usage("--test: not with --one-tap; run one or the other");
    }
    // One of three tests that together keep --one-tap, --test, --professional and --recycle apart.
    // Each compares its option with those tested before it, one, then two, then three, which
    // covers the six possible pairs. A fifth kind of run needs a test against all four.
    if (options.professional && (options.oneTap || !options.tests.empty()))
        return usage("--professional: not with --one-tap or --test; run one or the other");
    if (options.recycle && (options.oneTap || !options.tests.empty() || options.professional))
        return usage(
            "--recycle: not with --one-tap, --test or --professional; run one or the other");
    // Uses the count because the value cannot tell: "--seconds 10" equals the default but is still
    // a request that conflicts with these runs.
    if (secondsOption->count() > 0 &&
        (options.oneTap || !options.tests.empty() || options.professional || options.recycle))
        return usage(
            "--seconds: not with --one-tap, --test, --professional or --recycle, which run "
            "until they end");
    if (openOption->count() > 0) {
        if (options.open.empty()) return usage("--open: no tile named; give a tile's name");
        // Both spellings are tested because tabWord returns a number as it was typed instead of
        // turning it into the word.
        if (options.tab != "status" && options.tab != "1")
            return usage("--open: only with --tab status, whose tiles it opens");
    }
    // --tab is enough here, unlike for --decline-permissions below, since opening a tab is already
    // something the simulated user does.
    if (picturesOption->count() > 0 && !options.oneTap && options.tests.empty() &&
        !options.professional && !options.recycle && options.tab.empty())
        return usage(
            "--screenshots: only with --one-tap, --test, --professional, --recycle or --tab, "
            "whose user keeps a journal of the steps pictured");
    // Only a run the simulated user follows has someone who answers the prompts.
    if (options.declinePermissions && !options.oneTap && options.tests.empty() &&
        !options.professional)
        return usage(
            "--decline-permissions: only with --one-tap, --test or --professional, whose user "
            "answers the prompts");
    return std::nullopt;
}

// Splits at commas and trims each piece, dropping those left empty: " Speaker, ,17" gives
// "Speaker" and "17". Blanks inside a name stay. Whether a test of that name exists is not asked
// here.
std::vector<std::string> CommandLine::testNames(std::string_view list) {
    std::vector<std::string> names;
    while (true) {
        // At the last piece there is no comma, so the position becomes the end of the list; the
        // test below takes that as the signal to stop.
        const size_t comma = std::min(list.find(','), list.size());
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
            name.remove_prefix(1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
        if (comma == list.size()) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

// Makes text fit for one line of a terminal by writing control characters as escapes. The result
// is for reading and not for turning back: a backslash passes as it is, so a typed "\n" and a real
// line break look alike. launchMark does its own quoting for that reason.
std::string CommandLine::shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Advances by whole UTF-8 letters, not bytes, so that the continuation bytes of a valid letter
    // are not mistaken for C1 controls. It relies on the length being at least 1, for an invalid
    // byte too.
    for (size_t i = 0; i < text.size();) {
        const auto letter = os::utf8LetterAt(text, i);
        const char32_t c = letter.codePoint;
        if (!letter.valid) {
            // A lone byte: one of 0x80 to 0x9f is a C1 control to a terminal in an 8-bit mode.
            const auto byte = static_cast<unsigned char>(text[i]);
            // Other invalid bytes are passed on unchanged.
            if (byte >= 0x80 && byte <= 0x9f)
                out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
            else
                out += static_cast<char>(byte);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            // Two hexadecimal digits, high half first: the escape character, 27, gives 1 and 11
            // and is written \x1b.
            out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        } else if (c >= 0x80 && c <= 0x9f) {
            out += std::string("\\u00") + kHex[c >> 4] + kHex[c & 15];
        } else {
            out.append(text, i, letter.length);
        }
        i += letter.length;
    }
    return out;
}

// Builds the line that marks a launch, with the arguments quoted so that it can be pasted into a
// shell. Each argument takes the simplest of three forms that keeps it whole: bare, in single
// quotes, or in $'...'.
std::string CommandLine::launchMark(int argc, const char* const* argv, double now) {
    os::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
    // A fixed zone and locale keep the time stamp independent of the simulated device's settings
    // and of the host's.
    formatter.setTimeZone("UTC");
    formatter.setLocale("en_US_POSIX");
    std::string line = "==== kestrelvale launched " + formatter.stringFromDate(now) + " UTC:";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Bare words hold only characters the shell gives no meaning in this place. An empty
        // argument is not plain: it would vanish from the line, so it ends up as two single
        // quotes.
        const bool plain =
            !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
                return isAlphanumeric(c) ||
                       std::string_view("-_./=:,+@").find(c) != std::string_view::npos;
            });
        if (plain) {
            line += " " + std::string(argument);
        } else if (shown(argument) != argument) {
            // Control characters written out as the shell's $'...' reads them back.
            static constexpr char kHex[] = "0123456789abcdef";
            std::string quoted = "$'";
            // Works byte by byte, so in this form letters outside ASCII become escapes too. Always
            // writing two digits keeps a following character such as "a" from being read as part
            // of the number.
            for (char c : argument) {
                const auto byte = static_cast<unsigned char>(c);
                if (c == '\'' || c == '\\')
                    quoted += std::string("\\") + c;
                else if (byte < 0x20 || byte >= 0x7f)
                    quoted += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
                else
                    quoted += c;
            }
            line += " " + quoted + "'";
        } else {
            std::string quoted = "'";
            // Nothing can be escaped inside single quotes, so a quote in the text closes them,
            // adds an escaped quote and opens them again: it's becomes 'it'\''s'.
            for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            line += " " + quoted + "'";
        }
    }
    if (argc <= 1) line += " (no options)";
    return line + " ====";
}

namespace {

// Passes on the outcome of readAccount in the form the other checks use: the account goes into
// checked, and an error is returned. where names the source at the start of its messages.
std::optional<CommandLine::Error> takeAccount(const std::string& text, const std::string& where,
                                              CommandLine::Checked& checked) {
    auto read = CommandLine::readAccount(text, where);
    if (auto* problem = std::get_if<CommandLine::Error>(&read)) return std::move(*problem);
    checked.account = std::move(std::get<CommandLine::Checked::Account>(read));
    return std::nullopt;
}

std::optional<CommandLine::Error> checkAccount(const CommandLine::Options& options,
                                               CommandLine::Checked& checked) {
    // A given file takes precedence, and the environment variable is then not looked at.
    if (!options.account.empty()) {
        if (!options.professional && options.tests.empty())
            return error(ExitStatus::BadAccount, "--account: only with --professional or --test");
        // The bounded read is also what lets fileProblem tell a missing file, a folder and one
        // that is too large apart.
        const auto read = os::file::readRegularFile(options.account, kMaxAccountBytes);
        if (auto problem = fileProblem("--account", options.account, read, kMaxAccountBytes))
            return error(ExitStatus::BadAccount, *problem);
        return takeAccount(read.text, "--account: " + options.account, checked);
    }
    // A run that does not sign in ignores the variable without a word, as it may be set for other
    // runs; --account in the same position is an error, being asked for on this very line.
    if (!options.professional && options.tests.empty()) return std::nullopt;
    const char* variable = std::getenv("KESTRELVALE_ACCOUNT");
    // Unset and empty both mean that no account is given, which is no error here. The length test
    // that follows looks one byte past the limit, so exactly 65536 bytes still pass and a longer
    // value is noticed without being read to its end.
    if (!variable || !*variable) return std::nullopt;
    // The same bound as the file's: the system lets a variable hold twice as much.
    if (::strnlen(variable, kMaxAccountBytes + 1) > kMaxAccountBytes)
        return error(ExitStatus::BadAccount, "KESTRELVALE_ACCOUNT is larger than " +
                                                 std::to_string(kMaxAccountBytes >> 10) + " KB");
    return takeAccount(variable, "KESTRELVALE_ACCOUNT", checked);
}

}  // namespace

std::variant<CommandLine::Checked::Account, CommandLine::Error> CommandLine::readAccount(
    const std::string& text, const std::string& where) {
    // The message names the source and the expected form but quotes nothing of the content, which
    // may hold the password. For the same reason a JSON error is not described, as it is for the
    // other files.
    const auto refused = [&where] {
        return error(ExitStatus::BadAccount,
                     where + " must be a JSON object with \"email\" and \"password\" strings");
    };
    if (os::findJSONError(text)) return refused();
    // As a profile or configuration: a key given twice is not left to the parser to choose.
    if (const auto twice = os::findDuplicateKey(text))
        return error(ExitStatus::BadAccount, where + " is refused: " + *twice + ": is given twice");
    const os::Value given = os::parseJSON(text);
    // contains is asked before the lookups because given is const, so a missing key cannot be
    // added and has to be ruled out first. Further keys are ignored.
    if (!given.is_object() || !given.contains("email") || !given.contains("password") ||
        !given["email"].is_string() || !given["password"].is_string())
        return refused();
    Checked::Account account{given["email"].get<std::string>(),
                             given["password"].get<std::string>()};
    // Empty strings have the right type but cannot sign anyone in, so they are refused with the
    // same message.
    if (account.email.empty() || account.password.empty()) return refused();
    return account;
}

// Expects options that parse has accepted. The first problem ends the checks, so their order
// decides which of several mistakes is reported: the account, the device, the configuration, then
// the places to write to. Nothing is created here, which leaves the data folder untouched when a
// run is refused.
std::variant<CommandLine::Checked, CommandLine::Error> CommandLine::check(const Options& options) {
    Checked checked;
    if (auto problem = checkAccount(options, checked)) return *problem;
    // Unconditional, unlike the checks of optional files, because a run needs a device and
    // options.device has a default when --device is absent.
    if (auto problem = checkDevice(options.device, checked.deviceFile)) return *problem;
    if (!options.config.empty()) {
        if (auto problem = checkConfiguration(options.config, checked)) return *problem;
    }
    // Comes before the pictures, whose check lets a file go into the data folder even though that
    // folder may not exist yet.
    if (auto problem = checkDataFolder(options.data)) return *problem;
    if (!options.screenshot.empty()) {
        if (auto problem = checkPicture("--screenshot", options.screenshot, options.data))
            return *problem;
    }
    if (!options.certificate.empty()) {
        if (auto problem = checkPicture("--certificate", options.certificate, options.data))
            return *problem;
    }
    if (!options.screenshots.empty()) {
        if (auto problem = checkPictureFolder(options.screenshots)) return *problem;
    }
    // Holds the device's file, the overrides with completed addresses, the warnings and the
    // account when there is one, so the caller need not read those files again to get them.
    return checked;
}
