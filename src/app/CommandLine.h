#pragma once
// The command line of kestrelvale: its options, and every check that can be made before the app's
// data folder is touched, so that a mistyped argument leaves nothing behind. Each kind of error
// ends the program with a status of its own, which --help and the README list.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hw/Device.h"
#include "os/Value.h"

enum class ExitStatus : int {
    Success = 0,
    RunFailed = 1,          // the app did not launch
    Usage = 2,              // unknown option, missing or malformed value, a language the app lacks
    DataFolderInUse = 3,    // another run of kestrelvale has the data folder
    MalformedJSON = 4,      // a --config or --device file is not valid JSON
    BadConfiguration = 5,   // --config is not an object of objects, or an address is not one
    BadDevice = 6,          // no such device profile, or the profile is refused
    Screenshot = 7,         // the screenshot's or certificate's folder is missing or not writable
    DataFolder = 8,         // the data folder cannot be made or written
    OneTapUnfinished = 9,   // the one-tap run could not start or did not end in its time
    MissingConfig = 10,     // the --config file does not exist, is a folder or cannot be read
    UnknownTest = 11,       // --test names a test the catalogue does not have, or --open a tile
    MemberGate = 12,        // --professional: no account to sign in with, or the sign-in failed
    BadAccount = 13,        // the --account file or KESTRELVALE_ACCOUNT cannot be read or is wrong
    KioskStopped = 14,      // --recycle: a page did not come, or the kiosk did not take the results
    KioskNotPassed = 15,    // --recycle: not every check passed, so the kiosk did not go on
    NotOperable = 16,       // the screen did not respond to the person's touches: nothing could run
    StepAfterRun = 17,      // the run is complete and stored; a step after it could not be done
    OutputNotWritten = 18,  // the report or --help could not be written to standard output
    OutOfMemory = 19,       // the address-space limit is under a run's need, or memory ran out
};

class CommandLine {
  public:
    CommandLine() = delete;

    struct Options {
        std::string device = hw::Device::kDefaultProfile;
        std::string data = "data";
        std::string lang;
        double seconds = 10;
        std::string screenshot;
        std::string config;
        bool realTime = false;
        // A one-tap run by the simulated user, its score table printed at the end.
        bool oneTap = false;
        // Single tests by the simulated user, opened from the check tab's list by name or id.
        std::vector<std::string> tests;
        // The professional run by the simulated user, who signs in at the member gate with the
        // account of `account` (a JSON file) or of the KESTRELVALE_ACCOUNT variable.
        bool professional = false;
        // The recycle kiosk by the simulated user, from the Trade-In page's link to the code the
        // kiosk reads.
        bool recycle = false;
        std::string account;
        bool declinePermissions = false;  // the user refuses the prompts and holds back in alerts
        std::string certificate;          // the certificate PNG to write at the end
        std::string tab;          // the tab the user opens at the end: web, status, check, share
        std::string open;         // the status tile the user then opens, by its name as drawn
        std::string screenshots;  // the folder that keeps a picture per step of the journal
        bool verbose = false;     // the report lists every request, not failures by host
    };

    struct Error {
        ExitStatus status = ExitStatus::Usage;
        std::string message;
    };

    // What the checks found, for the launch to use.
    struct Checked {
        std::filesystem::path deviceFile;  // the profile to load
        // Laid over the bundle's configuration: only the configurations the app has, with server
        // addresses given their trailing slash.
        std::optional<os::Value> configurationOverrides;
        // The partner account for the member gate; none when neither file nor variable gives one.
        struct Account {
            std::string email;
            std::string password;
        };
        std::optional<Account> account;
        // Unknown keys, addresses changed; the run goes on.
        std::vector<std::string> warnings;
    };

    // Reads the arguments into `options`. Returns the status to end with at once: Success after
    // --help (printed to `out`), Usage with the reason on `err`; nullopt to go on.
    static std::optional<ExitStatus> parse(int argc, const char* const* argv, Options& options,
                                           std::ostream& out, std::ostream& err);

    // Every check that needs no data folder: the device profile, the configuration file, the
    // screenshot's folder, and that the data folder can be one. Reads files, writes none.
    static std::variant<Checked, Error> check(const Options& options);

    // The partner account in `text` (the --account file's or KESTRELVALE_ACCOUNT's JSON), or the
    // error that names `where`; no message quotes the text, which holds a password.
    static std::variant<Checked::Account, Error> readAccount(const std::string& text,
                                                             const std::string& where);

    // The languages --lang takes: the twelve of the app's string tables. A region may follow,
    // as in "en-GB" or "zh-Hant-TW".
    static bool isKnownLanguage(std::string_view tag);
    // A tag as a profile or a locale may spell it ("en_US", "ZH-hant") in the form above
    // ("en-US", "zh-Hant"): "_" for "-", the language in lower case, a script capitalised, a
    // region in capitals.
    static std::string canonicalLanguage(std::string_view tag);
    // The names --tab takes: web (or trade-in, member), status, check, share, the index 0 to 3,
    // or a tab's title as the tab bar shows it in any of the app's languages ("Konto", "Prüfen"),
    // in any case.
    static bool isKnownTab(const std::string& name);
    // The English word of the tab --tab names ("Prüfen": "check", "Trade-In": "trade-in"); none
    // when it names no tab.
    static std::optional<std::string> tabWord(const std::string& name);
    static std::string knownLanguagesText();
    // "a, b,c" as its names: split at commas, spaces trimmed, empty names dropped.
    static std::vector<std::string> testNames(std::string_view list);

    // The line kestrelvale.log gets at each launch, so one run's lines can be told from the
    // last's: the time (UTC) and the arguments.
    static std::string launchMark(int argc, const char* const* argv, double now);
    // `text` with its control characters written out (a newline as \n, an escape as \x1b, a C1
    // control as \u009b, and a lone byte from 0x80 to 0x9f that is not UTF-8 as \x9b), so that a
    // value given on the command line can neither colour nor move the terminal, nor split a line
    // of the log.
    static std::string shown(std::string_view text);
};
