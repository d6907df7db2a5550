// The command line of kestrelvale, in process: which arguments are refused, with what status and
// reason, and that nothing is written while checking them. test/e2e runs the executable itself.
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "TestEnvironment.h"
#include "app/TerminalText.h"
#include "core/CustomUtil.h"
#include "os/Bundle.h"
#include "os/Sandbox.h"
#include "os/Value.h"

namespace fs = std::filesystem;

namespace {

// Runs the parser and the checks inside the test process. The helpers give a test its own output
// streams, files under its own root, and options whose data folder does not exist yet, so that a
// check which creates something can be noticed.
class CommandLineCheckTest : public kvtest::EnvironmentTest {
  protected:
    // What one call to the parser left behind. A status of nullopt means that the arguments were
    // taken and the run may go on; Success and Usage both end it. The two streams are kept apart
    // because the tests check which of them a message goes to.
    struct Parsed {
        std::optional<ExitStatus> status;
        CommandLine::Options options;
        std::string out, err;
    };
    // Puts the program's name in front, as main() would receive it, then collects pointers into
    // the strings: {"--lang", "en"} becomes an argc of 3. The name must be inserted before the
    // pointers are taken, since changing the vector later could leave them dangling.
    static Parsed parse(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "kestrelvale");
        std::vector<const char*> argv;
        for (const auto& argument : arguments) argv.push_back(argument.c_str());
        Parsed parsed;
        std::ostringstream out, err;
        parsed.status = CommandLine::parse(static_cast<int>(argv.size()), argv.data(),
                                           parsed.options, out, err);
        parsed.out = out.str();
        parsed.err = err.str();
        return parsed;
    }

    // Writes a file under the test's root and returns its path. A second call with the same name
    // replaces the first text. A failed write marks the test as failed but does not stop it.
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path path = env.root() / name;
        EXPECT_TRUE(os::file::writeAtomically(path, text));
        return path;
    }
    // Options of a run whose data folder would be made inside the test's folder.
    CommandLine::Options options() const {
        CommandLine::Options options;
        options.data = (env.root() / "data").string();
        return options;
    }
};

// Tells whether the text holds the part. An empty part is found in whatever text is given, so a
// case whose expected error is "" puts no demand on the message.
bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CommandLineCheckTest, ArgumentsAreReadOrRefusedAsUsageErrors) {
    // One command line without the program's name, the status expected from the parser, with
    // nullopt for arguments that are taken, and a piece of the message. The piece may be the
    // start, the middle or the end of it, so rows can share arguments and check different parts.
    struct Case {
        std::vector<std::string> arguments;
        std::optional<ExitStatus> status;
        const char* error;  // part of what goes to standard error
    };
    // Refused rows stand beside accepted ones that differ in one respect. For --seconds the whole
    // text must be a finite number, which rules out "10s", "nan" and "inf", and it must lie in the
    // range, which rules out -1 and 2e9. A missing --config file passes here because the parser
    // does not look at the disk.
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"--seconds", "2.5", "--lang", "zh-Hant-TW", "--real-time"}, std::nullopt, ""},
        {{"--seconds", "abc"}, ExitStatus::Usage, "--seconds: \"abc\" is not a number"},
        {{"--seconds", "10s"}, ExitStatus::Usage, "is not a number"},
        {{"--seconds", ""}, ExitStatus::Usage, "is not a number"},
        {{"--seconds", "nan"}, ExitStatus::Usage, "is not a number"},
        {{"--seconds", "inf"}, ExitStatus::Usage, "is not a number"},
        {{"--seconds", "-1"}, ExitStatus::Usage, "is not from 0 to 1e9"},
        {{"--seconds", "2e9"}, ExitStatus::Usage, "is not from 0 to 1e9"},
        {{"--lang", "xx"}, ExitStatus::Usage, "twelve languages: en, de, es, fr, it, ja, ko"},
        {{"--lang", "xx"},
         ExitStatus::Usage,
         "--lang: \"xx\" is not one of the app's languages. The"},
        {{"--lang", "zh"}, ExitStatus::Usage, "zh-Hans, zh-Hant"},
        {{"--bogus"}, ExitStatus::Usage, "--bogus"},
        {{"--seconds"}, ExitStatus::Usage, "--seconds"},
        {{"stray"}, ExitStatus::Usage, "stray"},
        // A missing file is for the checks, with a status of its own.
        {{"--config", "/no/such/file.json"}, std::nullopt, ""},
        {{"--help"}, ExitStatus::Success, ""},
        {{"--device", "iphone-8", "--help"}, ExitStatus::Success, ""},
        // The parser alone would read the next option as the value.
        {{"--device"}, ExitStatus::Usage, "--device: its value is missing; give a profile name"},
        {{"--device", "--one-tap"}, ExitStatus::Usage, "--device: its value is missing"},
        {{"--data", "--seconds", "3"}, ExitStatus::Usage, "--data: its value is missing"},
        {{"--one-tap", "--lang"}, ExitStatus::Usage, "--lang: its value is missing"},
        {{"--device=--odd-name.json"}, std::nullopt, ""},
        {{"--decline-permissions"},
         ExitStatus::Usage,
         "--decline-permissions: only with --one-tap"},
        {{"--decline-permissions", "--tab", "check"}, ExitStatus::Usage, "only with --one-tap"},
        {{"--one-tap", "--tab", "web", "--certificate", "cert.png", "--decline-permissions"},
         std::nullopt,
         ""},
        {{"--tab", "3"}, std::nullopt, ""},
        {{"--tab", "Share"}, std::nullopt, ""},
        {{"--tab", "Webb"},
         ExitStatus::Usage,
         "--tab: \"Webb\" is not a tab: web (Trade-In), status, check"},
        {{"--lang", "en_US"}, std::nullopt, ""},
        {{"--lang", "en_XX_"}, ExitStatus::Usage, "--lang: \"en_XX_\" is not one of"},
        {{"--tab", "4"}, ExitStatus::Usage, "is not a tab"},
        {{"--tab", ""}, ExitStatus::Usage, "is not a tab"},
        {{"--certificate"}, ExitStatus::Usage, "--certificate"},
        {{"--test", "Speaker, 25 ,,gps", "--decline-permissions"}, std::nullopt, ""},
        {{"--test"}, ExitStatus::Usage, "--test: its value is missing; give test names"},
        {{"--test", " , "},
         ExitStatus::Usage,
         "--test: \" , \" holds no test name nor id; give test names or ids, separated by commas "
         "(--test Speaker,17)"},
        {{"--test", ","}, ExitStatus::Usage, "--test: \",\" holds no test name nor id"},
        {{"--test", "speaker", "--one-tap"}, ExitStatus::Usage, "--test: not with --one-tap"},
        // The scripted runs end when they end.
        {{"--one-tap", "--seconds", "30"}, ExitStatus::Usage, "--seconds: not with --one-tap"},
        {{"--professional", "--seconds", "30"}, ExitStatus::Usage, "--seconds: not with"},
        {{"--test", "gps", "--seconds=5"}, ExitStatus::Usage, "--seconds: not with"},
        {{"--seconds", "30", "--tab", "check"}, std::nullopt, ""},
        // The web tab as the tab bar spells it.
        {{"--tab", "Trade-In"}, std::nullopt, ""},
        {{"--tab", "member"}, std::nullopt, ""},
        // The tab bar's own titles, in any of the app's languages and in any case.
        {{"--tab", "Prüfen"}, std::nullopt, ""},
        {{"--tab", "KONTO"}, std::nullopt, ""},
        {{"--tab", "проверка"}, std::nullopt, ""},
        {{"--tab", "État", "--open", "Batterie"}, std::nullopt, ""},
        {{"--tab", "Prufen"}, ExitStatus::Usage, "did you mean \"Prüfen\"?"},
        {{"--tab", "Konto", "--open", "Akku"}, ExitStatus::Usage, "--open: only with --tab status"},
        {{"--lang", "zh"}, ExitStatus::Usage, "did you mean zh-Hans (simplified"},
        {{"--lang", "ZH_mo"}, ExitStatus::Usage, "or zh-Hant (traditional"},
        // A status tile, on the status tab only.
        {{"--tab", "status", "--open", "Battery"}, std::nullopt, ""},
        {{"--tab", "1", "--open", "network"}, std::nullopt, ""},
        {{"--tab", "check", "--open", "Battery"},
         ExitStatus::Usage,
         "--open: only with --tab status"},
        {{"--open", "Battery"}, ExitStatus::Usage, "--open: only with --tab status"},
        {{"--tab", "status", "--open", ""}, ExitStatus::Usage, "--open: no tile named"},
        {{"--tab", "status", "--open"}, ExitStatus::Usage, "--open: its value is missing"},
        // A picture per step needs someone whose steps they are.
        {{"--one-tap", "--screenshots", "shots"}, std::nullopt, ""},
        {{"--tab", "web", "--screenshots", "shots"}, std::nullopt, ""},
        {{"--screenshots", "shots"}, ExitStatus::Usage, "--screenshots: only with --one-tap"},
        // The recycle kiosk is a run of its own, pictured like the others.
        {{"--recycle", "--screenshots", "shots"}, std::nullopt, ""},
        {{"--recycle", "--one-tap"}, ExitStatus::Usage, "--recycle: not with --one-tap"},
        {{"--recycle", "--professional"}, ExitStatus::Usage, "--recycle: not with"},
        {{"--recycle", "--seconds", "30"}, ExitStatus::Usage, "--seconds: not with"},
        {{"--recycle", "--decline-permissions"},
         ExitStatus::Usage,
         "--decline-permissions: only with"},
        {{"--one-tap", "--screenshots"}, ExitStatus::Usage, "--screenshots: its value is missing"},
        // A mistyped option is named first, with the one meant.
        {{"--tset", "Speaker"},
         ExitStatus::Usage,
         "kestrelvale: --tset: no such option; did you mean --test?"},
        {{"--langg", "en"}, ExitStatus::Usage, "--langg: no such option; did you mean --lang?"},
        {{"-test", "gps"}, ExitStatus::Usage, "did you mean --test?"},
        {{"--ONE-TAP"}, ExitStatus::Usage, "did you mean --one-tap?"},
        {{"--decline"}, ExitStatus::Usage, "did you mean --decline-permissions?"},
        {{"--screen", "x.png"}, ExitStatus::Usage, "did you mean --screenshot or --screenshots?"},
        {{"--bogus"}, ExitStatus::Usage, "--bogus: no such option; see --help"},
        {{"--lang", "en", "stray"}, ExitStatus::Usage, "\"stray\" is not an option nor the value"},
        // A switch takes no value: "--one-tap=no" would turn the run off without a word.
        {{"--one-tap=no"}, ExitStatus::Usage, "--one-tap: takes no value"},
        {{"--help=all"}, ExitStatus::Usage, "--help: takes no value"},
        {{"--verbose=false", "--tab", "web"}, ExitStatus::Usage, "give --verbose alone"},
        {{"--one-tap", "no"},
         ExitStatus::Usage,
         "--one-tap: takes no value (it is on when given), but \"no\" follows it"},
        {{"--lang", "en", "--lang", "de"}, ExitStatus::Usage, "--lang: given twice"},
        {{"--test=", "--one-tap"}, ExitStatus::Usage, "--test: \"\" holds no test name nor id"},
        // A language the app has, for a country's code, a name or a slip.
        {{"--lang", "jp"},
         ExitStatus::Usage,
         "--lang: \"jp\" is not one of the app's languages; did you mean \"ja\"?"},
        {{"--lang", "jp-JP"}, ExitStatus::Usage, "did you mean \"ja-JP\"?"},
        {{"--lang", "cn"}, ExitStatus::Usage, "did you mean \"zh-Hans\"?"},
        {{"--lang", "German"}, ExitStatus::Usage, "did you mean \"de\"?"},
        {{"--lang", "ed"}, ExitStatus::Usage, "did you mean \"en\"?"},
        {{"--lang", "deu"}, ExitStatus::Usage, "did you mean \"de\"?"},
        {{"--lang", "jpn-JP"}, ExitStatus::Usage, "did you mean \"ja-JP\"?"},
        {{"--lang", "zho"}, ExitStatus::Usage, "does not say which Chinese"},
        {{"--lang", "fre"}, ExitStatus::Usage, "did you mean \"fr\"?"},
        {{"--lang", "ger"}, ExitStatus::Usage, "did you mean \"de\"?"},
        {{"--lang", "chi"}, ExitStatus::Usage, "does not say which Chinese"},
        {{"--lang", "iw"}, ExitStatus::Usage, "is Hebrew, which the app does not offer"},
        // A language the app lacks is said to be one, with those it offers; never taken for a slip.
        {{"--lang", "ar"},
         ExitStatus::Usage,
         "--lang: \"ar\" is Arabic, which the app does not offer. The app's twelve languages: en, "
         "de, es"},
        {{"--lang", "he"}, ExitStatus::Usage, "\"he\" is Hebrew, which the app does not offer."},
        {{"--lang", "AR-sa"}, ExitStatus::Usage, "is Arabic, which the app does not offer"},
        {{"--lang", "ne"}, ExitStatus::Usage, "is Nepali, which the app does not offer"},
    };
    for (const auto& c : cases) {
        // The arguments are joined just for the failure message, so that a failing row can be
        // recognised among the many.
        std::string joined;
        for (const auto& argument : c.arguments) joined += argument + " ";
        SCOPED_TRACE(joined);
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ(parsed.status, c.status) << parsed.err;
        EXPECT_TRUE(mentions(parsed.err, c.error)) << parsed.err;
        // A usage error says who is speaking at the very start of standard error and leaves
        // standard output empty, so a script that captures the output is not handed an error text.
        // The --help rows end with Success and skip this.
        if (c.status == ExitStatus::Usage) {
            EXPECT_EQ(parsed.err.rfind("kestrelvale: ", 0), 0u) << parsed.err;
            EXPECT_TRUE(parsed.out.empty());
        }
    }
    // The table above looks at statuses and messages; from here on the values stored in the
    // options are checked. The exponent form counts as a number too, so "1e3" is 1000 seconds.
    EXPECT_EQ(parse({"--seconds", "2.5"}).options.seconds, 2.5);
    EXPECT_EQ(parse({"--seconds", "1e3"}).options.seconds, 1000);
    // The profile's own spellings are taken in the form the run uses.
    EXPECT_EQ(parse({"--tab", "Share"}).options.tab, "share");
    // The tab's word is put in lower case but not reduced to one name per tab: "Trade-In" stays
    // "trade-in" and "Konto" below becomes "member", although the help gives both as other words
    // for web.
    EXPECT_EQ(parse({"--tab", "Trade-In"}).options.tab, "trade-in");
    // A title in another language is taken as the English word of its tab.
    EXPECT_EQ(parse({"--tab", "prüfen"}).options.tab, "check");
    EXPECT_EQ(parse({"--tab", "Konto"}).options.tab, "member");
    // Upper case is folded beyond ASCII as well: "ÉTAT" has to match the French title "État",
    // which a byte by byte lower-casing of plain letters would miss.
    EXPECT_EQ(parse({"--tab", "ÉTAT"}).options.tab, "status");
    EXPECT_EQ(parse({"--tab", "査定"}).options.tab, "trade-in");
    // The tile's name is kept as typed, capital included, unlike the tab's word.
    EXPECT_EQ(parse({"--tab", "status", "--open", "Battery"}).options.open, "Battery");
    EXPECT_EQ(parse({"--lang", "en_US"}).options.lang, "en-US");
    // With "=", a value may begin with dashes. As a separate word, such a value is taken for the
    // next option, and --device is refused as missing its value.
    EXPECT_EQ(parse({"--device=--odd-name.json"}).options.device, "--odd-name.json");
    // The text is split at the commas, blanks around each piece are trimmed and empty pieces are
    // dropped: "Speaker", " 25 ", "" and "gps" leave three entries. Names and ids both stay text,
    // in the order and spelling given.
    EXPECT_EQ(parse({"--test", "Speaker, 25 ,,gps"}).options.tests,
              (std::vector<std::string>{"Speaker", "25", "gps"}));
    // A tag near none of the app's, or a language of its own, gets no suggestion.
    for (const char* tag : {"xx", "ar", "he", "ne", "Arabic"})
        EXPECT_FALSE(mentions(parse({"--lang", tag}).err, "did you mean"))
            << parse({"--lang", tag}).err;
    EXPECT_TRUE(parse({"--verbose"}).options.verbose);
    EXPECT_FALSE(parse({}).options.verbose);
}

TEST_F(CommandLineCheckTest, HelpListsEveryExitStatus) {
    const Parsed help = parse({"--help"});
    EXPECT_TRUE(help.err.empty());
    // The numbers are looked for with the blanks around them, as they stand in a right-aligned
    // column: "  9  " has one blank more in front than " 10  ". Changing the layout of the list
    // therefore changes these strings too.
    for (const char* line :
         {"Exit status:", "  0  ", "  1  ", "  2  usage", "  3  ", "  4  ", "  5  ", "  6  ",
          "  7  ", "  8  ", "  9  --one-tap, --recycle or --professional",
          " 10  the --config file does not exist", " 14  --recycle: the kiosk",
          " 15  --recycle: not every check", "--verbose"}) {
        EXPECT_TRUE(mentions(help.out, line)) << line << "\n" << help.out;
    }
    // The help text names the statuses by number while the code uses the enumerators. These lines
    // tie the two together for five of them, so that renumbering the enumeration cannot silently
    // part it from the text.
    EXPECT_EQ(static_cast<int>(ExitStatus::MalformedJSON), 4);
    EXPECT_EQ(static_cast<int>(ExitStatus::DataFolder), 8);
    EXPECT_EQ(static_cast<int>(ExitStatus::MissingConfig), 10);
    EXPECT_EQ(static_cast<int>(ExitStatus::KioskStopped), 14);
    EXPECT_EQ(static_cast<int>(ExitStatus::KioskNotPassed), 15);
    // ./run.sh prints this copy without building: it must be what the program prints.
    const auto copy = os::file::read(fs::path(KV_SOURCE_DIR) / "src/app/kestrelvale-help.txt");
    // An unreadable copy stops the test here, because the next line dereferences it. That
    // comparison covers the whole text, so a change to one option's description also requires the
    // stored file to be written again.
    ASSERT_TRUE(copy);
    EXPECT_EQ(help.out, *copy) << "write the file again from `kestrelvale --help`";
    // What the README and the run allow, the help says (read with its descriptions unwrapped).
    std::string unwrapped = help.out;
    // A description goes on under itself after a newline and 30 blanks. Each round turns one such
    // break into a single space, which holds no newline, so the loop ends when no break is left.
    // Phrases that the help splits over two lines can then be found whole.
    const std::string goesOn = "\n" + std::string(30, ' ');
    for (size_t at = unwrapped.find(goesOn); at != std::string::npos; at = unwrapped.find(goesOn))
        unwrapped.replace(at, goesOn.size(), " ");
    EXPECT_TRUE(mentions(unwrapped,
                         "With --one-tap, --test or --professional only: the user "
                         "refuses every permission prompt"))
        << help.out;
    EXPECT_TRUE(mentions(unwrapped, "web (also trade-in or member)")) << help.out;
    // The search starts at the line of status 2, so an explanation given earlier, among the
    // options, does not count for it.
    for (const char* usage : {"a --tab that names no tab", "(--one-tap=no)", "given twice"})
        EXPECT_TRUE(mentions(help.out.substr(help.out.find("  2  usage")), usage)) << usage;
    // The options' lines are no wider than the exit status list's: a description goes on under
    // itself, beside no name.
    const size_t statuses = help.out.find("Exit status:");
    ASSERT_NE(statuses, std::string::npos);
    // Gives the width of the longest line in terminal columns, not bytes. The last line may lack a
    // newline: find() then gives npos and min() turns it into the text's size. For "ab\nabcd" the
    // lines measure 2 and 4, the start moves past the end, and the result is 4.
    const auto widest = [](const std::string& text) {
        size_t columns = 0;
        for (size_t start = 0, end = 0; start < text.size(); start = end + 1) {
            end = std::min(text.find('\n', start), text.size());
            columns = std::max(columns, TerminalText::columns(text.substr(start, end - start)));
        }
        return columns;
    };
    const size_t first = help.out.find("Options:");
    // Takes the part between the two headings, so that the options can be measured against
    // everything from the exit status list on.
    const std::string options = help.out.substr(first, statuses - first);
    EXPECT_LE(widest(options), widest(help.out.substr(statuses))) << options;
    // Name and padding fill 30 columns: 2 blanks, 12 characters of "--test NAMES" and 16 blanks.
    // The description starts after them, and its next line is checked below to begin with the same
    // 30 blanks.
    EXPECT_TRUE(mentions(options, "  --test NAMES                Run single tests: the simulated"))
        << options;
    EXPECT_TRUE(mentions(options, "\n" + std::string(30, ' ') + "opens the check tab's list"))
        << options;
}

// Every tag taken gets its own string table, never the English fallback by accident. A profile's
// locale ("en_US") and loose case are taken once written as tags, and reach their table; as given
// they are refused.
TEST_F(CommandLineCheckTest, TheTwelveLanguagesAndNoOthers) {
    // The canonical form is given for refused tags as well, since rewriting a tag and accepting it
    // are separate steps: "pt_BR" becomes "pt-BR" and is still not one of the app's languages.
    struct Case {
        const char* given;
        const char* tag;    // its canonical form
        const char* table;  // what the app makes of the tag; null: refused
    };
    // Rewriting turns underscores into hyphens and sets the case of each part: language lower,
    // script capitalised, region upper, so "ZH-HANS-cn" becomes "zh-Hans-CN". It repairs nothing
    // else: "en__US" keeps its empty part as "en--US" and is refused. Plain "zh" is refused
    // because it does not say which of the two Chinese tables is meant.
    const Case cases[] = {
        {"en", "en", "en"},
        {"en-GB", "en-GB", "en"},
        {"de", "de", "de"},
        {"de-AT", "de-AT", "de"},
        {"es", "es", "es"},
        {"es-419", "es-419", "es"},
        {"fr-CA", "fr-CA", "fr"},
        {"it", "it", "it"},
        {"ja", "ja", "ja"},
        {"ja-JP", "ja-JP", "ja"},
        {"ko", "ko", "ko"},
        {"ru", "ru", "ru"},
        {"tr", "tr", "tr"},
        {"vi", "vi", "vi"},
        {"zh-Hans", "zh-Hans", "hans"},
        {"zh-CN", "zh-CN", "hans"},
        {"zh-Hant", "zh-Hant", "hant"},
        {"zh-Hant-TW", "zh-Hant-TW", "hant"},
        {"zh-TW", "zh-TW", "hant"},
        {"zh-HK", "zh-HK", "hant"},
        {"zh", "zh", nullptr},
        {"pt", "pt", nullptr},
        {"english", "english", nullptr},
        {"en-", "en-", nullptr},
        {"en-toolongsubtag", "en-toolongsubtag", nullptr},
        // As profiles spell them.
        {"en_US", "en-US", "en"},
        {"EN", "en", "en"},
        {"zh-hant", "zh-Hant", "hant"},
        {"zh_Hant_TW", "zh-Hant-TW", "hant"},
        {"ZH-HANS-cn", "zh-Hans-CN", "hans"},
        {"zh_tw", "zh-TW", "hant"},
        {"de_at", "de-AT", "de"},
        {"en__US", "en--US", nullptr},
        {"pt_BR", "pt-BR", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string tag = CommandLine::canonicalLanguage(c.given);
        EXPECT_EQ(tag, c.tag);
        // A spelling is known just when it already equals its canonical form. "en_US" fails this
        // line but its tag "en-US" passes the next one, so a caller has to rewrite a profile's
        // locale before asking.
        EXPECT_EQ(CommandLine::isKnownLanguage(c.given), c.table != nullptr && tag == c.given);
        EXPECT_EQ(CommandLine::isKnownLanguage(tag), c.table != nullptr);
        // Refused tags are not looked up, as the lookup may fall back to a table and so say
        // nothing about them. For the others it must find the right one: "zh-HK" names no script
        // but has to reach "hant", and "zh-CN" has to reach "hans".
        if (c.table) {
            EXPECT_EQ(CustomUtil::languageCodeForPreferredLanguages({tag}), c.table);
        }
    }
}

TEST_F(CommandLineCheckTest, EachLaunchIsMarkedWithItsTimeAndArguments) {
    // Seven entries that cover both ways of quoting: "/tmp/my data" needs quotes for its blank,
    // and "it's" for its apostrophe, while "iphone-8" and the option names go out bare.
    const char* const argv[] = {"kestrelvale",  "--device", "iphone-8", "--data",
                                "/tmp/my data", "--lang",   "it's"};
    // 2026-12-13 17:45:01 UTC.
    EXPECT_EQ(CommandLine::launchMark(7, argv, 1797183901),
              "==== kestrelvale launched 2026-12-13 17:45:01 UTC: --device iphone-8 --data "
              "'/tmp/my data' --lang 'it'\\''s' ====");
    // The count decides, not the array: with 1, the six further entries of the same array are
    // ignored and the mark says that there were no options. Time 0 is a valid time, the start of
    // 1970.
    EXPECT_EQ(CommandLine::launchMark(1, argv, 0),
              "==== kestrelvale launched 1970-01-01 00:00:00 UTC: (no options) ====");
    // Control characters are written out as the shell reads them back: the log's line stays one.
    const char* const odd[] = {"kestrelvale", "--lang", "\x1b[31mred\nnext", "--data", "a'b\\\t"};
    // A value with a control character is written in the $'...' form, in which a shell reads \x
    // with at most two hex digits. "\x0anext" is therefore a newline followed by "next". In this
    // form the apostrophe and the backslash need a backslash of their own, as in a\'b\\.
    EXPECT_EQ(CommandLine::launchMark(5, odd, 0),
              "==== kestrelvale launched 1970-01-01 00:00:00 UTC: --lang $'\\x1b[31mred\\x0anext' "
              "--data $'a\\'b\\\\\\x09' ====");
}

// A value given on the command line reaches standard error with its control characters written
// out: it can neither colour the terminal nor start a line of its own.
TEST_F(CommandLineCheckTest, ControlCharactersInValuesAreShownWrittenOut) {
    // Some literals are split in two because a C++ hex escape takes in as many hex digits as
    // follow: "\x9b2Jy" written in one piece would run the 2 into the escape. Splitting after \x9b
    // ends it there. "\x1b[31m" needs no split, as '[' is not a hex digit.
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        {"plain text, Prüfen", "plain text, Prüfen"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009b31m"},
        // A lone C1 byte, not UTF-8 (a terminal in an 8-bit mode reads it as a control), also
        // at the end, after a lead byte that it does not complete, and inside a letter cut short.
        {"x\x9b"
         "2Jy",
         "x\\x9b2Jy"},
        {"end \x85", "end \\x85"},
        {"\xc3\x9b"
         "2J \xe2\x82\xac \xe2\x82",
         "\xc3\x9b"
         "2J \xe2\x82\xac \xe2\\x82"},
        {"Latin-1 \xfc", "Latin-1 \xfc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(CommandLine::shown(c.given), c.shown);
    }
    // The first entry spells out std::tuple and so fixes the type of the list; the other two are
    // plain braces converted to it. Both options that quote their value are tried, and --lang also
    // with a lone C1 byte.
    for (const auto& [option, value, written] :
         {std::tuple{"--lang", "\x1b[2J\nxx", "\\x1b[2J\\nxx"},
          {"--tab", "\x1b[2J\nxx", "\\x1b[2J\\nxx"},
          {"--lang",
           "\x9b"
           "2J\nxx",
           "\\x9b2J\\nxx"}}) {
        const Parsed parsed = parse({option, value});
        EXPECT_EQ(parsed.status, ExitStatus::Usage);
        EXPECT_TRUE(mentions(parsed.err, written)) << parsed.err;
        EXPECT_FALSE(mentions(parsed.err, "\x1b")) << parsed.err;
        EXPECT_FALSE(mentions(parsed.err, "\x9b")) << parsed.err;
        // One line of its own, and the hint.
        EXPECT_EQ(std::count(parsed.err.begin(), parsed.err.end(), '\n'), 2) << parsed.err;
    }
}

TEST_F(CommandLineCheckTest, ChecksFindBadFilesBeforeAnythingIsWritten) {
    fs::create_directories(env.root() / "shots");
    // The path that profile() writes to, though no file is there yet. The row "a data folder that
    // is a file" uses it and relies on an earlier row having written the profile, so it must stay
    // behind one that does.
    const std::string device = (env.root() / "phone.json").string();
    // The change is applied to options that are otherwise in order, so the one thing it spoils is
    // what the check has to report, with a status that says which kind of input was at fault.
    struct Case {
        const char* name;
        std::function<void(CommandLine::Options&)> change;
        ExitStatus status;
        const char* error;
    };
    // Writes the profile when the row's change runs, not when the table is built. The rows share
    // one file name, so what is on the disk is the text of the latest row that wrote it.
    const auto profile = [&](const std::string& text) {
        return write("phone.json", text).string();
    };
    const auto config = [&](const std::string& text) {
        return write("config.json", text).string();
    };
    // A profile that ships with the app is the base of the spoilt ones. With everything else in it
    // valid, the message must come from the field that the row changed.
    const std::string shipped =
        *os::file::read(os::Sandbox::shared().resourceDir() / "devices" / "ipad-air-wifi.json");
    os::Value giant = os::parseJSON(shipped);
    giant["screen"]["bounds"] = {100000, 100000};
    // Names the picture may not take: a link (to a file and to nothing) and a pipe.
    ASSERT_TRUE(os::file::writeAtomically(env.root() / "kept.png", "kept"));
    // Three names that exist, or seem to, without being regular files. The dangling link is the
    // least obvious: following it finds nothing, which would look like a free name, so the link
    // itself has to be examined.
    fs::create_symlink(env.root() / "kept.png", env.root() / "shots" / "link.png");
    fs::create_symlink(env.root() / "nowhere.png", env.root() / "shots" / "dangling.png");
    ASSERT_EQ(::mkfifo((env.root() / "shots" / "pipe.png").c_str(), 0600), 0);
    const Case cases[] = {
        {"a mistyped profile name", [](auto& o) { o.device = "iphone-15-pr"; },
         ExitStatus::BadDevice, "no device profile named \"iphone-15-pr\""},
        {"a profile name without its hyphen", [](auto& o) { o.device = "iphone8"; },
         ExitStatus::BadDevice,
         "no device profile named \"iphone8\" and no such file; did you mean \"iphone-8\"?"},
        {"a misspelt fault field",
         [&](auto& o) {
             os::Value typo = os::parseJSON(shipped);
             // Replaces the faults with a single misspelt one. The message must give the whole
             // path to the field and suggest the near name, "dead" for "ded".
             typo["faults"] = {{"speaker", {{"ded", true}}}};
             o.device = profile(typo.dump());
         },
         ExitStatus::BadDevice, "faults.speaker.ded: unknown field; did you mean 'dead'?"},
        {"a missing profile file", [](auto& o) { o.device = "profiles/phone.json"; },
         ExitStatus::BadDevice, "no such file profiles/phone.json"},
        {"a folder as the profile", [&](auto& o) { o.device = (env.root() / "shots").string(); },
         ExitStatus::BadDevice, "shots is a folder; give a profile name or its JSON file"},
        {"a missing configuration file",
         [&](auto& o) { o.config = (env.root() / "no-such" / "config.json").string(); },
         ExitStatus::MissingConfig, "--config: no such file"},
        {"a folder as the configuration",
         [&](auto& o) { o.config = (env.root() / "shots").string(); }, ExitStatus::MissingConfig,
         "shots is a folder; give the JSON file of settings"},
        {"a profile cut short", [&](auto& o) { o.device = profile("{\"modelIdentifier\": "); },
         ExitStatus::MalformedJSON, "is not valid JSON: line 1, column 21 (byte 20)"},
        {"a profile on two lines", [&](auto& o) { o.device = profile("{\n  \"a\": tru\n}"); },
         ExitStatus::MalformedJSON, "line 2, column 11"},
        {"a screen that cannot be drawn", [&](auto& o) { o.device = profile(giant.dump()); },
         ExitStatus::BadDevice, "screen.bounds: cannot be drawn"},
        // The parser would keep the last value without a word.
        {"a profile with a name given twice",
         [&](auto& o) { o.device = profile("{\"modelIdentifier\": \"x\", " + shipped.substr(1)); },
         ExitStatus::BadDevice, "is refused: modelIdentifier: is given twice"},
        {"a profile with a screen half a point wide",
         [&](auto& o) {
             os::Value narrow = os::parseJSON(shipped);
             // Half a point is above zero, so a test for a positive size would let it through; the
             // profile is refused for the minimum of 320 by 480 points.
             narrow["screen"]["bounds"][0] = 0.5;
             o.device = profile(narrow.dump());
         },
         ExitStatus::BadDevice, "screen.bounds: must be at least 320 by 480 points"},
        {"a configuration with an address given twice",
         [&](auto& o) {
             // Written as text, since an object built in memory would hold a single value for the
             // name and the repetition would be gone before the check saw it.
             o.config = config(R"({"deployment": {"apiServerURL": "http://127.0.0.1:1/",
                                                  "apiServerURL": "http://127.0.0.1:2/"}})");
         },
         ExitStatus::BadConfiguration, "\"deployment.apiServerURL\" is given twice"},
        {"a configuration with a syntax error",
         [&](auto& o) { o.config = config("{\"deployment\": {\"apiServerURL\" \"x\"}}"); },
         ExitStatus::MalformedJSON, "line 1, column 34 (byte 33)"},
        {"a configuration nested too deep",
         [&](auto& o) {
             // The brackets are balanced, 200 opened and 200 closed, so the text is well formed
             // and depth alone is the reason to refuse it. The result is counted as malformed
             // JSON, not as a bad configuration.
             o.config =
                 config("{\"deployment\":" + std::string(200, '[') + std::string(200, ']') + "}");
         },
         ExitStatus::MalformedJSON, "nested deeper than 128"},
        {"a configuration that is a list", [&](auto& o) { o.config = config("[]"); },
         ExitStatus::BadConfiguration, "must be a JSON object keyed by configuration name"},
        {"a configuration that is not an object",
         [&](auto& o) { o.config = config(R"({"servers": "http://127.0.0.1/"})"); },
         ExitStatus::BadConfiguration, "\"servers\" must be an object"},
        {"a server address without its scheme",
         [&](auto& o) {
             // The text before the colon is an address and not a scheme, so the message has to
             // name the two schemes that are taken.
             o.config = config(R"({"deployment": {"apiServerURL": "127.0.0.1:8080/"}})");
         },
         ExitStatus::BadConfiguration,
         "deployment.apiServerURL: \"127.0.0.1:8080/\" is not an http:// or https://"},
        {"a server address with a query",
         [&](auto& o) {
             // A server address is a base to which paths are added; a path put after "?x=1" would
             // become part of the query.
             o.config =
                 config(R"({"servers": {"generalHosts": {"logger": "http://127.0.0.1/?x=1"}}})");
         },
         ExitStatus::BadConfiguration,
         "servers.generalHosts.logger: \"http://127.0.0.1/?x=1\" has a query or a fragment"},
        // The line names the field and the reason; a secret in the address is hidden as the log
        // hides it.
        {"a server address of another scheme with a token in its query",
         [&](auto& o) {
             // The address is quoted back to the user with the value of its token replaced. Host,
             // path and the token's name stay readable, so the line still shows which address is
             // meant.
             o.config = config(
                 R"({"servers": {"generalHosts": {"logger": "ftp://h.example/x?token=MKcfgq2secretzz"}}})");
         },
         ExitStatus::BadConfiguration,
         "--config: servers.generalHosts.logger: \"ftp://h.example/x?token=<redacted>\" is not an "
         "http:// or https:// server address; give one such as \""},
        {"a server address that is a number",
         [&](auto& o) { o.config = config(R"({"deployment": {"tarnexURL": 8080}})"); },
         ExitStatus::BadConfiguration, "deployment.tarnexURL must be a server address"},
        {"a certificate into a missing folder",
         [&](auto& o) { o.certificate = (env.root() / "no-such" / "cert.png").string(); },
         ExitStatus::Screenshot, "--certificate: the folder"},
        {"a certificate onto a folder",
         [&](auto& o) { o.certificate = (env.root() / "shots").string(); }, ExitStatus::Screenshot,
         "is a folder; name the PNG file to write"},
        {"a screenshot into a missing folder",
         [&](auto& o) { o.screenshot = (env.root() / "no-such" / "shot.png").string(); },
         ExitStatus::Screenshot, "no-such does not exist"},
        {"a screenshot onto a folder",
         [&](auto& o) { o.screenshot = (env.root() / "shots").string(); }, ExitStatus::Screenshot,
         "is a folder"},
        {"a data folder that is a file", [&](auto& o) { o.data = device; }, ExitStatus::DataFolder,
         "is not a folder"},
        {"a certificate onto a link",
         [&](auto& o) { o.certificate = (env.root() / "shots" / "link.png").string(); },
         ExitStatus::Screenshot, "link.png is not a regular file"},
        {"a certificate onto a link to nothing",
         [&](auto& o) { o.certificate = (env.root() / "shots" / "dangling.png").string(); },
         ExitStatus::Screenshot, "dangling.png is not a regular file"},
        {"a certificate onto a pipe",
         [&](auto& o) { o.certificate = (env.root() / "shots" / "pipe.png").string(); },
         ExitStatus::Screenshot, "pipe.png is not a regular file"},
        {"a screenshot onto a link",
         [&](auto& o) { o.screenshot = (env.root() / "shots" / "link.png").string(); },
         ExitStatus::Screenshot, "is not a regular file"},
        {"pictures kept in a missing folder",
         [&](auto& o) { o.screenshots = (env.root() / "no-such").string(); },
         ExitStatus::Screenshot, "--screenshots: the folder"},
        {"pictures kept in a file",
         [&](auto& o) { o.screenshots = (env.root() / "shots" / "link.png").string(); },
         ExitStatus::Screenshot, "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from fresh options, so one row's change does not carry over into the
        // next; what carries over is the files on the disk.
        CommandLine::Options o = options();
        c.change(o);
        const auto checked = CommandLine::check(o);
        // The check returns either an error or its result. get_if gives null for the latter, and
        // the ASSERT below then stops the test before the pointer is used.
        const auto* error = std::get_if<CommandLine::Error>(&checked);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, c.status) << error->message;
        EXPECT_TRUE(mentions(error->message, c.error)) << error->message;
        // The check has to leave the disk as it was: neither the data folder of the run nor the
        // missing folder that some rows name may have been created in passing.
        EXPECT_FALSE(fs::exists(env.root() / "data"));
        EXPECT_FALSE(fs::exists(env.root() / "no-such"));
    }
}

// The files the options name are read only when they are regular files of a sane size: a pipe
// or a device is never read or waited on, a larger file never held whole.
TEST_F(CommandLineCheckTest, OptionFilesAreReadOnlyWhenRegularAndSmall) {
    // Nothing ever writes to this pipe. Opening it for reading in the ordinary way would wait for
    // a writer, so a check that opened the file before asking what it is would hang the test
    // instead of failing it.
    const fs::path pipe = env.root() / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A name without a folder is looked for in the working folder.
    struct PipeHere {
        // The process id in the name keeps test processes that share a working folder apart. The
        // destructor removes the pipe also when an ASSERT leaves the test early, which matters
        // because this folder is not the test's own.
        fs::path path = fs::current_path() / ("kv-pipe-" + std::to_string(::getpid()));
        PipeHere() { ::mkfifo(path.c_str(), 0600); }
        ~PipeHere() { fs::remove(path); }
    } const pipeHere;
    // The constructor does not look at the result of mkfifo(), so this line makes sure that the
    // pipe is there before a row relies on it.
    ASSERT_EQ(fs::status(pipeHere.path).type(), fs::file_type::fifo);
    // Valid JSON padded with blanks to `bytes`.
    const auto padded = [&](const std::string& name, std::string json, size_t bytes) {
        // The blanks go in behind the opening brace, where JSON allows them. For "{}" and 1048577
        // bytes, 1048575 blanks are inserted. The text must not already be longer than the size
        // asked for, as the unsigned subtraction would wrap round to a huge number.
        json.insert(1, bytes - json.size(), ' ');
        return write(name, json).string();
    };
    const std::string profile =
        *os::file::read(os::Sandbox::shared().resourceDir() / "devices" / "ipad-air-wifi.json");
    const std::string account = R"({"email":"a@example.com","password":"pw-123456"})";
    struct Case {
        const char* name;
        std::function<void(CommandLine::Options&)> change;
        std::optional<ExitStatus> status;  // nullopt: taken
        const char* error;
    };
    // Both bounds are tried on the last size taken and the first one refused: 1048576 and 1048577
    // bytes for a configuration or a profile, 65536 and 65537 for an account. The texts are
    // otherwise valid, so size alone decides.
    const Case cases[] = {
        {"a device as the configuration", [](auto& o) { o.config = "/dev/null"; },
         ExitStatus::MissingConfig, "/dev/null is not a regular file but a device"},
        {"a pipe as the configuration", [&](auto& o) { o.config = pipe.string(); },
         ExitStatus::MissingConfig, "pipe.json is not a regular file but a pipe"},
        {"a configuration over 1 MB",
         [&](auto& o) { o.config = padded("config.json", "{}", (1 << 20) + 1); },
         ExitStatus::MissingConfig, "config.json is larger than 1 MB"},
        {"a configuration of 1 MB",
         [&](auto& o) { o.config = padded("config.json", "{}", 1 << 20); }, std::nullopt, ""},
        {"a device as the profile", [](auto& o) { o.device = "/dev/null"; }, ExitStatus::BadDevice,
         "/dev/null is not a regular file"},
        {"a pipe as the profile", [&](auto& o) { o.device = pipe.string(); }, ExitStatus::BadDevice,
         "pipe.json is not a regular file but a pipe"},
        // Named as a profile is, without a folder: still the pipe, not "no such file".
        {"a pipe in the working folder as the profile",
         [&](auto& o) { o.device = pipeHere.path.filename().string(); }, ExitStatus::BadDevice,
         "is not a regular file but a pipe"},
        {"a profile over 1 MB",
         [&](auto& o) { o.device = padded("phone.json", profile, (1 << 20) + 1); },
         ExitStatus::BadDevice, "phone.json is larger than 1 MB"},
        {"a profile of 1 MB", [&](auto& o) { o.device = padded("phone.json", profile, 1 << 20); },
         std::nullopt, ""},
        {"a device as the account",
         [](auto& o) {
             // The account rows turn the professional run on as well, because --account without it
             // is refused for that reason and the file's own fault would go untested.
             o.professional = true;
             o.account = "/dev/null";
         },
         ExitStatus::BadAccount, "/dev/null is not a regular file"},
        {"an account over 64 KB",
         [&](auto& o) {
             o.professional = true;
             o.account = padded("account.json", account, (64 << 10) + 1);
         },
         ExitStatus::BadAccount, "account.json is larger than 64 KB"},
        {"an account of 64 KB",
         [&](auto& o) {
             o.professional = true;
             o.account = padded("account.json", account, 64 << 10);
         },
         std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine::Options o = options();
        c.change(o);
        const auto checked = CommandLine::check(o);
        const auto* error = std::get_if<CommandLine::Error>(&checked);
        // A row that is taken has no error to look at, so it leaves the loop before the pointer is
        // used. The message in the EXPECT is evaluated just when the expectation fails, that is,
        // when there is an error.
        if (!c.status) {
            EXPECT_FALSE(error) << error->message;
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, *c.status) << error->message;
        EXPECT_TRUE(mentions(error->message, c.error)) << error->message;
        EXPECT_FALSE(fs::exists(env.root() / "data"));
    }
}

TEST_F(CommandLineCheckTest,
       ConfigurationKeysTheAppDoesNotReadAreWarnedAboutAndAddressesGetTheirSlash) {
    CommandLine::Options o = options();
    // One file with the cases that bring a warning and not a refusal: addresses without their
    // final slash, two misspelt keys and an unknown top-level name. "deploy" holds a number, which
    // a known name such as "servers" is refused for; as an unknown name it is reported and left
    // out.
    o.config = write("config.json", R"({
        "deployment": {"apiServerURL": "http://127.0.0.1:8080", "apiServerUrl": "typo",
                       "tarnexURL": "http://127.0.0.1:8080/partner/"},
        "servers": {"generalHosts": {"logger": "http://[::1]:8080", "loger": "typo"},
                    "serverAddresses": {"40": "http://127.0.0.1:8080/"}},
        "deploy": 5,
        "Info": {"CFBundleShortVersionString": "4.1", "makerBundleVersion": "7"}})")
                   .string();
    o.screenshot = (env.root() / "data" / "shot.png").string();  // the run makes that folder
    const auto checked = CommandLine::check(o);
    // The text after the ASSERT is evaluated on failure alone, when the result does hold an error,
    // so std::get does not throw on the normal path.
    ASSERT_TRUE(std::holds_alternative<CommandLine::Checked>(checked))
        << std::get<CommandLine::Error>(checked).message;
    const auto& result = std::get<CommandLine::Checked>(checked);

    // Five warnings. "tarnexURL" and the address under "40" already end in a slash and bring none,
    // and the two keys under "Info" are taken without a word.
    const std::vector<std::string> expected = {
        "unknown configuration \"deploy\"",
        "deployment.apiServerURL: \"http://127.0.0.1:8080\" taken as \"http://127.0.0.1:8080/\"",
        "unknown key \"deployment.apiServerUrl\", which the app does not read; did you mean "
        "\"deployment.apiServerURL\"?",
        "servers.generalHosts.logger: \"http://[::1]:8080\" taken as \"http://[::1]:8080/\"",
        "unknown key \"servers.generalHosts.loger\", which the app does not read; did you mean "
        "\"servers.generalHosts.logger\"?",
    };
    // The equal count together with the search below means that the expected warnings are there
    // and no others, while their order is left open.
    ASSERT_EQ(result.warnings.size(), expected.size());
    for (const auto& part : expected) {
        EXPECT_TRUE(std::any_of(result.warnings.begin(), result.warnings.end(),
                                [&](const std::string& w) { return mentions(w, part); }))
            << part;
    }
    ASSERT_TRUE(result.configurationOverrides);
    const os::Value& overrides = *result.configurationOverrides;
    // The overrides carry the address with its slash added, so the bundle receives the completed
    // form and not what the user typed.
    EXPECT_EQ(overrides["deployment"]["apiServerURL"], "http://127.0.0.1:8080/");
    EXPECT_EQ(overrides["deployment"]["tarnexURL"], "http://127.0.0.1:8080/partner/");
    EXPECT_EQ(overrides["servers"]["generalHosts"]["logger"], "http://[::1]:8080/");
    EXPECT_EQ(overrides["servers"]["serverAddresses"]["40"], "http://127.0.0.1:8080/");
    EXPECT_EQ(overrides["Info"]["makerBundleVersion"], "7");
    // The unknown name is left out of the overrides altogether, and the bundle then has to accept
    // what remains.
    EXPECT_FALSE(overrides.contains("deploy"));
    EXPECT_TRUE(os::Bundle::main().setConfigurationOverrides(overrides));

    // No device was named in the options, so this also fixes the default profile.
    EXPECT_EQ(result.deviceFile,
              os::Sandbox::shared().resourceDir() / "devices" / "iphone-15-pro.json");
    // The screenshot goes into the data folder, which does not exist. That is taken here, while
    // another missing folder is refused, and the check still does not create it.
    EXPECT_FALSE(fs::exists(env.root() / "data"));
}

}  // namespace

namespace {

// The account comes from its file, else from the variable; a wrong one is refused before the run
// with a message that never quotes the password.
TEST_F(CommandLineCheckTest, TheProfessionalRunsAccountComesFromItsFileOrTheVariable) {
    ::unsetenv("KESTRELVALE_ACCOUNT");
    // The password that most rows use. It has an unusual text so that finding it in a message can
    // mean one thing only: the message quotes it.
    const std::string secret = "hidden-Pw-42";
    // Builds an account around the given email. The rows that need a missing field, a wrong type
    // or a repeated key write their text by hand instead.
    const auto json = [&](const std::string& email) {
        return R"({"email":")" + email + R"(","password":")" + secret + "\"}";
    };
    // Where the account could come from and what should become of it. Since an empty text stands
    // for "not given" in both sources, a row cannot describe an empty file or an empty variable.
    struct Case {
        const char* name;
        std::string file;      // the --account file's text; empty: no --account
        std::string variable;  // KESTRELVALE_ACCOUNT; empty: unset
        bool professional;
        std::optional<ExitStatus> status;  // nullopt: taken
        std::string email;                 // of the account taken; empty: none
        bool singleTests = false;          // --test instead, which may open professional tests
    };
    // Having no account at all is taken, with none in the result. The variable "{" is not valid
    // JSON but does no harm in a run that does not read it. For the size rows, the account text is
    // 53 bytes: with 65536 blanks it passes the 64 KB bound, with 65436 it comes to 65489 and
    // fits.
    const Case cases[] = {
        {"from the file", json("file@example.com"), "", true, std::nullopt, "file@example.com"},
        {"the file before the variable", json("file@example.com"), json("var@example.com"), true,
         std::nullopt, "file@example.com"},
        {"from the variable", "", json("var@example.com"), true, std::nullopt, "var@example.com"},
        {"none at all", "", "", true, std::nullopt, ""},
        {"the variable is only read for the professional run", "", "{", false, std::nullopt, ""},
        {"a file that is not JSON", "{\"password\":\"" + secret, "", true, ExitStatus::BadAccount,
         ""},
        {"a password that is not a string", R"({"email":"a@example.com","password":5})", "", true,
         ExitStatus::BadAccount, ""},
        {"no email", R"({"password":")" + secret + "\"}", "", true, ExitStatus::BadAccount, ""},
        {"a variable that is not JSON", "", secret, true, ExitStatus::BadAccount, ""},
        // The file's bound holds for the variable too.
        {"a variable larger than 64 KB", "", json("var@example.com") + std::string(64 * 1024, ' '),
         true, ExitStatus::BadAccount, ""},
        {"a variable of 64 KB", "", json("var@example.com") + std::string(64 * 1024 - 100, ' '),
         true, std::nullopt, "var@example.com"},
        // Each field at its edges: empty, of the wrong type, or missing.
        {"an empty email", R"({"email":"","password":")" + secret + "\"}", "", true,
         ExitStatus::BadAccount, ""},
        {"an empty password", R"({"email":"a@example.com","password":""})", "", true,
         ExitStatus::BadAccount, ""},
        {"an email that is not a string",
         R"({"email":["a@example.com"],"password":")" + secret + "\"}", "", true,
         ExitStatus::BadAccount, ""},
        {"no password in the variable", "", R"({"email":"var@example.com"})", true,
         ExitStatus::BadAccount, ""},
        {"a variable that is a list", "", "[" + json("var@example.com") + "]", true,
         ExitStatus::BadAccount, ""},
        {"a variable that is a JSON string", "", "\"" + secret + "\"", true, ExitStatus::BadAccount,
         ""},
        // One character is enough, and a field as long as the file allows is taken whole.
        {"a one-character email", json("a"), "", true, std::nullopt, "a"},
        {"a long email", json(std::string(60 * 1024, 'e') + "@example.com"), "", true, std::nullopt,
         std::string(60 * 1024, 'e') + "@example.com"},
        // A key given twice is refused, not left to the last one given.
        {"a password given twice in the file",
         R"({"email":"a@example.com","password":"first","password":")" + secret + "\"}", "", true,
         ExitStatus::BadAccount, ""},
        {"an email given twice in the variable", "",
         R"({"email":"a@example.com","email":"b@example.com","password":")" + secret + "\"}", true,
         ExitStatus::BadAccount, ""},
        {"--account without --professional", json("file@example.com"), "", false,
         ExitStatus::BadAccount, ""},
        {"with --test", json("file@example.com"), "", false, std::nullopt, "file@example.com",
         true},
        {"the variable with --test", "", json("var@example.com"), false, std::nullopt,
         "var@example.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine::Options o = options();
        o.professional = c.professional;
        // A run of single tests reads the account like a professional one, from either source,
        // although the professional option itself is off.
        if (c.singleTests) o.tests = {"520"};
        if (!c.file.empty()) o.account = write("account.json", c.file).string();
        // The variable belongs to the whole process, so it is set or cleared for this row before
        // the check and cleared again right after it. Neither the next row nor a later test then
        // finds a value left over.
        if (c.variable.empty())
            ::unsetenv("KESTRELVALE_ACCOUNT");
        else
            ::setenv("KESTRELVALE_ACCOUNT", c.variable.c_str(), 1);
        const auto checked = CommandLine::check(o);
        ::unsetenv("KESTRELVALE_ACCOUNT");
        // For refused rows the message must not hold the password, wherever the text broke: also
        // when the account is not valid JSON, where an error that quoted its surroundings would
        // show it.
        if (c.status) {
            const auto* error = std::get_if<CommandLine::Error>(&checked);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->status, *c.status) << error->message;
            EXPECT_FALSE(mentions(error->message, secret)) << error->message;
            EXPECT_FALSE(fs::exists(env.root() / "data"));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CommandLine::Checked>(checked))
            << std::get<CommandLine::Error>(checked).message;
        const auto& account = std::get<CommandLine::Checked>(checked).account;
        // Rows without an expected email are taken but must yield no account, so a run without one
        // is told apart from a run with empty fields.
        if (c.email.empty()) {
            EXPECT_FALSE(account);
        } else {
            ASSERT_TRUE(account);
            // The email tells which source won, as the file and the variable use different ones.
            // It is compared whole, so the 61452 characters of the long one must arrive uncut.
            EXPECT_EQ(account->email, c.email);
            EXPECT_EQ(account->password, secret);
        }
    }
}

}  // namespace
