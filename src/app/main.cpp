// kestrelvale: launches the app on a simulated device, runs it for a while, and reports.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/AnyLanguage.h"
#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/CommandLine.h"
#include "app/HostLimits.h"
#include "app/Interruption.h"
#include "app/LaunchSummary.h"
#include "app/NearestName.h"
#include "app/RecorderLinks.h"
#include "app/RunStatus.h"
#include "app/ScoreTable.h"
#include "app/ScriptedSession.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "env/PlatformEnvironment.h"
#include "gfx/Image.h"
#include "gfx/LibraryThreads.h"
#include "hw/Device.h"
#include "hw/Profile.h"
#include "hw/SensorSignal.h"
#include "hwtests/speed/SpeedTestEngine.h"
#include "net/CurlTransport.h"
#include "net/RecordingTransport.h"
#include "net/Transport.h"
#include "os/Bundle.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Format.h"
#include "os/Locale.h"
#include "os/NotificationCenter.h"
#include "os/OpenFolder.h"
#include "os/Queue.h"
#include "os/Random.h"
#include "os/RunLoop.h"
#include "os/Sandbox.h"
#include "os/SandboxLock.h"
#include "os/SystemLog.h"
#include "partner/MCWebViewController.h"
#include "partner/PartnerUtil.h"
#include "partner/TarnexLoginController.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace fs = std::filesystem;

namespace {

// Before the user begins, the launch's own work settles (database, first posts, terms overlay).
constexpr double kLaunchSeconds = 3;
// Why a run stopped at the member gate when no account was given.
constexpr const char* kNoAccount =
    "no account to sign in with; give one with --account FILE or KESTRELVALE_ACCOUNT";
// What standard error says when none of the person's touches was felt.
constexpr const char* kScreenFeltNothing =
    "the screen did not respond to touch, wherever the person tapped it";

// Why a run could not be operated: the control it needed that did not respond, and where it lies.
std::string notOperable(const simuser::SimulatedUser::Unresponsive& at) {
    if (at.screenFeltNothing) return kScreenFeltNothing;
    const auto point = [](double v) { return static_cast<long>(std::lround(v)); };
    if (at.inTheWay)
        return os::format(
            "\"%@\", which a drag opened, stayed in front of the list of tests: nothing on it took "
            "it away",
            at.name);
    if (at.endNotReached)
        return os::format(
            "%@ moved only a little with each drag, and its end was not reached (it lies at x %@ "
            "to %@, y %@ to %@ on the screen, in points)",
            at.name, point(at.frame.minX()), point(at.frame.maxX()), point(at.frame.minY()),
            point(at.frame.maxY()));
    if (at.dragged)
        return os::format(
            "%@ did not move, wherever on it the person dragged it (it lies at x %@ to %@, y %@ to "
            "%@ on the screen, in points)",
            at.name, point(at.frame.minX()), point(at.frame.maxX()), point(at.frame.minY()),
            point(at.frame.maxY()));
    if (at.twoFingers)
        return os::format(
            "the next colour did not come, wherever on \"%@\" the person tapped two fingers "
            "together (it lies at x %@ to %@, y %@ to %@ on the screen, in points)",
            at.name, point(at.frame.minX()), point(at.frame.maxX()), point(at.frame.minY()),
            point(at.frame.maxY()));
    return os::format(
        "the screen did not respond to touch on \"%@\", wherever on it the person tapped (it lies "
        "at x %@ to %@, y %@ to %@ on the screen, in points)",
        at.name.empty() ? std::string("a control without words") : at.name, point(at.frame.minX()),
        point(at.frame.maxX()), point(at.frame.minY()), point(at.frame.maxY()));
}
// A one-tap run's stages time out after 10 s each; sixty of them fit.
constexpr double kOneTapLimitSeconds = 600;
// The longest a page of the partner or the kiosk waits for its server (its request's time-out).
constexpr double kPageSeconds = 120;
// The charge-rate test waits up to 600 s for each of the two points it needs before it calls the
// charging unable: a slow charger takes it far past a stage.
constexpr double kChargePointLimitSeconds = 600;
// A speed test tries each of its sites for up to a minute, three times when an attempt fails: with
// every site slow it takes an hour, and a minute to set up, and then fails on its own.
constexpr double kSpeedTestLimitSeconds =
    SpeedTestEngine::kMaxSites * (SpeedTestEngine::kMaxRetries + 1) * SpeedTestEngine::kTimeout +
    60;
// The professional run has both speed tests besides the charge-rate test.
constexpr double kProfessionalLimitSeconds =
    kOneTapLimitSeconds + 2 * kChargePointLimitSeconds + 2 * kSpeedTestLimitSeconds;
// A single test ends within a few minutes; the charge-rate test, opened alone, may need both of its
// waits and a minute to set up, and a speed test all of its sites.
constexpr double kSingleTestLimitSeconds =
    std::max(2 * kChargePointLimitSeconds + 60, kSpeedTestLimitSeconds);

int fail(ExitStatus status, const std::string& message) {
    std::cerr << "kestrelvale: " << CommandLine::shown(message) << "\n";
    return static_cast<int>(status);
}

// Says the line of what a run reached, if it has one, and gives its status.
int sayStatus(const RunStatus& reached) {
    if (!reached.line.empty()) std::cerr << "kestrelvale: " << reached.line << "\n";
    return static_cast<int>(reached.status);
}

// The tiles of the status tab, as the run's language names them.
std::string statusTileNames() {
    std::string names;
    for (const auto& key : ScriptedSession::statusTileKeys())
        names += (names.empty() ? "" : ", ") + CustomUtil::langStr(key);
    return names;
}

// Why the sign-in at the member gate did not go through, as far as the run can tell.
std::string signInFailure(const std::string& alert, bool sent) {
    // Typing that did not show in a field, or no sign-in screen: nothing went to the partner.
    if (!sent)
        return "no sign-in was sent: the person found no way to sign in on the sign-in screen";
    if (!alert.empty())
        return "the sign-in did not go through; the app said \"" + CommandLine::shown(alert) + "\"";
    return "the sign-in did not go through: no answer from the partner server " +
           TarnexLoginController::partnerServerName() + " in time";
}

// The system's words for the last failed call.
std::string systemReason() {
    // A failure the system gave no number for is not a "Success".
    if (errno == 0) return "the system gave no reason";
    return std::error_code(errno, std::generic_category()).message();
}

// Ends the process for a library's thread that could not start, with the line and status of the
// app's own threads' (main()): the scores are committed as they are stored, so they stay.
[[noreturn]] void endForLibraryThread(const std::string& thread, const std::string& reason,
                                      bool began) {
    const std::string why = "(" + thread + ": " + reason + "; is `ulimit -u` too small?)";
    const std::string line =
        "kestrelvale: " +
        CommandLine::shown(began ? "the run stopped: a thread could not be started " + why +
                                       "; the scores stored before then are kept in the data "
                                       "folder"
                                 : "a thread could not be started before the run began " + why +
                                       "; nothing was run") +
        "\n";
    os::SystemLog::shared().write(line.substr(0, line.size() - 1));
    for (size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + at, line.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    ::_exit(static_cast<int>(ExitStatus::OutOfMemory));
}

// Why the log cannot be opened: what stands at its name, or the system's reason.
std::string logRefusal(const fs::path& log) {
    const int why = errno;
    const auto what = os::file::notRegular(log);
    if (!what) {
        errno = why;
        return systemReason();
    }
    return "it is " + *what +
           (*what == "a link" ? ", which the app never writes through"
                              : ", where the app writes only to a regular file");
}

// What Ctrl-C or SIGTERM leaves once the data folder is in use.
Interruption::Message interruptedText(const fs::path& home, const std::string& pictures) {
    return [home = CommandLine::shown(home.string()),
            pictures = pictures.empty() ? std::string() : CommandLine::shown(pictures)](
               const Interruption::Stop& stop) {
        return "\nkestrelvale: " + std::string(stop.how) +
               ": the run stopped before its end, so no report, score table, certificate or "
               "screenshot was written (exit status " +
               std::to_string(stop.status) + "). Kept: the data folder " + home +
               " with what the app had stored (its database with the scores saved so far, its "
               "settings and kestrelvale.log)" +
               (pictures.empty() ? std::string()
                                 : ", and the pictures of the steps so far in " + pictures) +
               ". The next run on that folder relaunches the app on it.\n";
    };
}

// A standard stream the run was started without is held by /dev/null, so that no file the run
// opens takes its number: the report would land in the log or the database. Standard output is
// held read-only, so the report's write fails and is said. True when standard output was closed.
bool holdClosedStandardStreams() {
    bool outputClosed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        os::FileDescriptor held =
            os::file::openNullDevice(fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (held && held.get() != fd) {
            ::dup2(held.get(), fd);
        } else {
            held.release();  // it took the closed stream's own number, which it now holds
        }
        outputClosed = outputClosed || fd == STDOUT_FILENO;
    }
    return outputClosed;
}

// Writes all of `text` to standard output; the system's reason when it could not.
std::optional<std::string> writeOut(const std::string& text, bool outputClosed) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
        if (n > 0) {
            at += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // An output another program left non-blocking: wait until it takes more.
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (outputClosed) return std::string("standard output is closed");
        if (n == 0) errno = 0;
        return systemReason();
    }
    return std::nullopt;
}

// What became of the last request to a server's `path`, for standard error: "; the request to
// <address> failed (cannot connect to host)"; empty when it was answered with success.
std::string requestTrouble(const std::vector<net::RecordingTransport::Record>& records,
                           const std::string& path) {
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const std::string address = it->url.substr(0, it->url.find('?'));
        if (!address.ends_with(path)) continue;
        // Still going when the run stopped: what came of it so far is not known here.
        if (!it->finished) return "; the request to " + address + " had not ended";
        if (it->error != net::TransportError::None)
            return "; the request to " + address + " failed (" +
                   std::string(net::errorName(it->error)) + ")";
        if (it->status >= 300)
            return "; " + address + " answered with status " + std::to_string(it->status);
        return {};
    }
    return "; no request was sent to " + path;
}

// The status of a visit to the recycle kiosk, with standard error's word on where it stopped.
// `refusedFrom`: the page whose kiosk command was not carried out, if any.
int recycleStatus(const ScriptedSession::RecycleResult& result,
                  const std::vector<net::RecordingTransport::Record>& records,
                  const std::string& refusedFrom) {
    using Kiosk = simuser::SimulatedUser::Kiosk;
    const std::string said = result.said.empty() ? "" : ", saying \"" + result.said + "\"";
    const auto stopped = [](const std::string& why) {
        return fail(ExitStatus::KioskStopped,
                    "--recycle: the kiosk stopped before its code: " + why);
    };
    switch (result.reached) {
        case Kiosk::CodeShown:
            return 0;
        case Kiosk::AtOneTapPage:
            return sayStatus(RunStatus::of({.name = "--recycle: the kiosk check's one-tap run",
                                            .started = result.runStarted,
                                            .ended = result.runEnded}));
        case Kiosk::NoRecycleLink:
            return stopped(
                "the Trade-In page showed no link to recycle the phone" + said +
                requestTrouble(records, CustomSetting::sharedInstance().tarnexHomeURLPath()));
        case Kiosk::PageNotShown:
        case Kiosk::NoKioskCheck:
            if (!refusedFrom.empty())
                return stopped(
                    "a kiosk command was not carried out: it came from a page the app "
                    "does not trust (" +
                    refusedFrom + "), not from the kiosk's own server");
            return stopped("a page of the kiosk showed nothing to go on with" +
                           requestTrouble(records, result.runEnded ? "/webview/app/cosmetic"
                                                                   : "/webview/app/ad"));
        case Kiosk::NotAllPassed:
            return fail(ExitStatus::KioskNotPassed,
                        "--recycle: not every check passed, so the kiosk did not go on to the "
                        "grading" +
                            said);
        case Kiosk::ResultsNotTaken:
            return stopped("the kiosk server did not take the results" + said +
                           requestTrouble(records, "/api/app/send/exams"));
        case Kiosk::NoCode:
            return stopped(
                "the kiosk took the results, but the code for its scanner could not be made: "
                "the code screen showed no code");
    }
    return 0;
}

// Of the names given to --test, those that name no test of the catalogue, each with the nearest
// name or the tests it is a word of, as the refusal lists them; empty when every name is known.
std::string unknownTestNames(const std::vector<std::string>& names) {
    std::string unknown;
    for (const auto& name : names) {
        if (ScoreTable::namesATest(name)) continue;
        unknown += (unknown.empty() ? "\"" : ", \"") + CommandLine::shown(name) + "\"";
        if (const auto several = ScoreTable::namesWithWords(name); several.size() > 1) {
            std::string list;
            for (const auto& each : several) list += (list.empty() ? "\"" : ", \"") + each + "\"";
            unknown += " (a word of several tests' names: " + list + ")";
        } else if (const auto near = ScoreTable::nearestTestName(name)) {
            unknown += " (did you mean \"" + *near + "\"?)";
        }
    }
    return unknown;
}

int refuseTestNames(const std::string& unknown) {
    std::cerr << "kestrelvale: --test: no test named " << unknown
              << "; give a test's name, in any of the app's languages, or its id. The tests:\n"
              << ScoreTable::catalogueText();
    return static_cast<int>(ExitStatus::UnknownTest);
}

// The languages the run will speak before its device is loaded: the profile's, then --lang.
void speakTheRunsLanguage(const fs::path& deviceFile, const std::string& lang) {
    try {
        const hw::Profile profile = hw::Profile::parseFile(deviceFile.string(), "");
        os::Locale::current().setPreferredLanguages(profile.languages);
        os::Locale::current().setIdentifier(profile.locale);
    } catch (const std::exception&) {
        // Checked before: the device's load says what is wrong with it.
    }
    if (!lang.empty()) os::Locale::current().chooseLanguage(lang);
}

// How far past the real present the dates of runs on one data folder can reach: the longest run
// (--seconds 1e9) puts 31.7 years into it, so three of them and more fit. A date past it was
// written by no run (a database edited or restored, or written under a broken clock); the clock
// cannot start there, where its run loop's small steps vanish or the date is past what is stored.
constexpr double kStoredDatesReachSeconds = 100 * 365.25 * 24 * 3600;
constexpr const char* kStoredDatesReach = "100 years";

// A stored date as the warning names it: its seconds since 1970, and its UTC date when it has one.
std::string storedDateText(std::int64_t date) {
    constexpr std::int64_t kLastDate = 253402300799;  // 9999-12-31 23:59:59 UTC
    std::string text = std::to_string(date) + " s since 1970";
    if (date <= kLastDate) {
        os::DateFormatter utc("yyyy-MM-dd HH:mm:ss");
        utc.setLocale("en_US_POSIX");
        utc.setTimeZone("UTC");
        text += ", " + utc.stringFromDate(static_cast<double>(date)) + " UTC";
    }
    return text;
}

// A relaunch happens later than the launch before: a run puts minutes of virtual time into seconds
// of real time, so the clock starts no earlier than the newest date the data folder holds. Its
// local dates are read in the device's zone, in which they were written. A date past the reach
// of runs is said and passed over.
void startAfterStoredDates(const fs::path& deviceFile) {
    if (!os::Clock::shared().isVirtual()) return;
    try {
        os::Clock::shared().setTimeZone(hw::Profile::parseFile(deviceFile.string(), "").timeZone);
    } catch (const std::exception&) {
        // Checked before: the device's load says what is wrong with it.
    }
    const double present = os::Clock::shared().now();
    const auto stored = DBHelper::newestStoredDate(
        os::Sandbox::shared().documents() /
            os::format("%@%@", DBHelper::kDatabaseName, DBHelper::kDatabaseExtension),
        std::floor(present + kStoredDatesReachSeconds));
    if (stored.pastLatest)
        std::cerr << "kestrelvale: warning: the data folder's database holds a date more than "
                  << kStoredDatesReach << " ahead (" << storedDateText(*stored.pastLatest)
                  << "), which no run on it could have made; the run's clock does not start "
                     "after it\n";
    if (stored.newest && static_cast<double>(*stored.newest) + 1 > present)
        os::Clock::shared().setNow(static_cast<double>(*stored.newest) + 1);
}

// `began` is set once the run makes or touches its data folder.
int run(int argc, char** argv, bool& began);

}  // namespace

int main(int argc, char** argv) {
    // Each thread that allocates would reserve an arena of 64 MB of address space: two serve a
    // run, and keep it within an address-space limit that fits what it uses.
    ::mallopt(M_ARENA_MAX, 2);
    // Memory or threads that run out mid-run end it with a line and a status, not a signal; the
    // scores stored so far stay in the data folder (each is committed as it is written).
    bool began = false;
    try {
        return run(argc, argv, began);
    } catch (const std::bad_alloc&) {
        return fail(ExitStatus::OutOfMemory,
                    "the run stopped: memory ran out (is `ulimit -v` too small?); the scores "
                    "stored before then are kept in the data folder");
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::resource_unavailable_try_again &&
            e.code() != std::errc::not_enough_memory)
            throw;
        if (!began)
            return fail(ExitStatus::OutOfMemory,
                        std::string("a thread could not be started before the run began (") +
                            e.what() + "; is `ulimit -u` too small?); nothing was run");
        return fail(ExitStatus::OutOfMemory,
                    std::string("the run stopped: a thread could not be started (") + e.what() +
                        "; is `ulimit -v` or `ulimit -u` too small?); the scores stored before "
                        "then are kept in the data folder");
    }
}

namespace {

int run(int argc, char** argv, bool& began) {
    const bool outputClosed = holdClosedStandardStreams();
    // A file-size limit fails the write that passes it, as a full disk does, rather than ending
    // the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // A pipe whose reader has gone fails the write (EPIPE), which is said, rather than ending the
    // process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // Ctrl-C and SIGTERM are heard by a thread of their own, which says what is kept: the
    // process's first thread, started once the host's limits leave room for a run (--help and a
    // mistyped argument need none).
    Interruption interruption([](const Interruption::Stop& stop) {
        return "\nkestrelvale: " + std::string(stop.how) +
               " before the run began; nothing was written\n";
    });
    // One run per data folder, as a phone runs one copy of an app: two would interleave their
    // writes. Taken once the folder is made, and held until the process ends, after the
    // environments below.
    std::optional<os::SandboxLock> lock;

    // The process's shared objects: the platform's first, the app's on top; they end in reverse.
    platform::Environment platformEnvironment;
    AppEnvironment appEnvironment;

    // Read with the bundle at hand: a tab may be named by its title in any of the app's languages.
    CommandLine::Options options;
    {
        std::ostringstream help;
        if (auto status = CommandLine::parse(argc, argv, options, help, std::cerr)) {
            if (const auto lost = writeOut(help.str(), outputClosed))
                return fail(ExitStatus::OutputNotWritten,
                            "--help could not be written to standard output: " + *lost);
            return static_cast<int>(*status);
        }
    }

    // Whatever can be checked without the data folder is, first: a mistyped argument stops the
    // run before it leaves a folder behind.
    auto checks = CommandLine::check(options);
    if (const auto* error = std::get_if<CommandLine::Error>(&checks))
        return fail(error->status, error->message);
    const auto& checked = std::get<CommandLine::Checked>(checks);
    // A run that would run out of memory, threads or files halfway is refused before it starts:
    // a limit of the host is no fault of the phone.
    if (const auto refused = HostLimits::refusal(HostLimits::current()))
        return fail(ExitStatus::OutOfMemory, *refused);
    // A thread the text engine's library cannot start, when the user's other processes take the
    // room the launch saw, ends the run as one of the app's own does, not by the library's abort.
    gfx::LibraryThreads::shared().setShortage(
        [&began](const std::string& thread, const std::string& reason) {
            endForLibraryThread(thread, reason, began);
        });
    interruption.listen();
    for (const auto& warning : checked.warnings)
        std::cerr << "kestrelvale: warning: " << CommandLine::shown(warning) << "\n";
    // The settings apply from the start, so that everything read before the launch reads them.
    if (checked.configurationOverrides &&
        !os::Bundle::main().setConfigurationOverrides(*checked.configurationOverrides))
        return fail(ExitStatus::BadConfiguration,
                    "the configuration file " + options.config + " was refused");
    // A test name that names no test stops the run before the data folder is made; the list of
    // tests is in the run's language.
    if (!options.tests.empty()) {
        speakTheRunsLanguage(checked.deviceFile, options.lang);
        if (const std::string unknown = unknownTestNames(options.tests); !unknown.empty())
            return refuseTestNames(unknown);
    }

    // Virtual time starts at the real present, or after the data folder's newest date (below).
    if (!options.realTime) {
        os::Clock::shared().useVirtual(os::Clock::shared().now());
        // On virtual time the background queues run on the main loop in a fixed order, so the
        // same profile gives the same results whatever the machine's load.
        os::setExecutionMode(os::ExecutionMode::Queued);
    }
    os::RunLoop::main().adoptCurrentThread();
    // The run loop's guard is for work that never ends: a request to a far server may hold virtual
    // time still until its time-out, and a --real-time run takes as long as it is asked to.
    os::RunLoop::main().setGuard({.stallSeconds = 2 * net::kDefaultTimeout,
                                  .totalSeconds = std::numeric_limits<double>::infinity()});
    std::error_code ec;
    began = true;
    fs::path home = fs::absolute(options.data, ec);
    if (ec)
        return fail(ExitStatus::DataFolder,
                    "cannot create the data folder " + options.data + ": " + ec.message());
    if (!os::file::createDirectories(home))
        return fail(ExitStatus::DataFolder,
                    "cannot create the data folder " + options.data + ": " + systemReason());
    // A data folder given as a link is the folder it leads to: that one is locked, made private
    // and used, and the report names it.
    home = fs::canonical(home, ec);
    if (ec)
        return fail(ExitStatus::DataFolder,
                    "cannot use the data folder " + options.data + ": " + ec.message());
    lock.emplace(home);
    if (lock->state() == os::SandboxLock::State::InUse) {
        return fail(ExitStatus::DataFolderInUse, "the data folder " + home.string() +
                                                     " is in use by another run of kestrelvale");
    }
    if (!lock->held())
        return fail(ExitStatus::DataFolder,
                    "cannot use the data folder " + home.string() + ": " + lock->error());
    // An earlier version left its folders 0755 and files 0644: the data holds secrets.
    if (!os::file::makePrivate(home))
        std::cerr << "kestrelvale: warning: some of " << CommandLine::shown(home.string())
                  << " could not be made readable by its owner only\n";
    interruption.setMessage(interruptedText(home, ""));
    os::Sandbox::shared().setHome(home);
    os::Sandbox::shared().setDeviceRoot(home / "device-root");
    if (const auto problem = os::Sandbox::shared().folderProblem())
        return fail(ExitStatus::DataFolder,
                    "cannot use the data folder " + home.string() + ": " + *problem);
    // A pipe where a file of the app's stands would hold the run waiting for a reader.
    if (const auto planted = os::Sandbox::shared().plantedProblem())
        return fail(ExitStatus::DataFolder,
                    "cannot use the data folder " + home.string() + ": " + *planted);
    startAfterStoredDates(checked.deviceFile);
    // The app's console lines go to a file beside its sandbox, so the terminal shows the report.
    const fs::path logPath = home / "kestrelvale.log";
    os::SystemLog::shared().setEcho(false);
    if (!os::SystemLog::shared().setFile(logPath)) {
        return fail(ExitStatus::DataFolder,
                    "cannot write " + logPath.string() + ": " + logRefusal(logPath));
    }
    os::SystemLog::shared().write(CommandLine::launchMark(argc, argv, os::Clock::shared().now()));

    try {
        hw::Device::current().loadFile(checked.deviceFile);
    } catch (const std::exception& e) {
        return fail(ExitStatus::BadDevice, e.what());
    }
    // Every draw the run measures or speaks by comes from the device, as its sensors' noise does:
    // the same device gives the same table on any folder. Identifiers keep the host's entropy.
    os::Random::shared().seed(hw::noiseSeed(hw::Device::current().profile()));
    if (!options.lang.empty()) os::Locale::current().chooseLanguage(options.lang);

    // Each run keeps its pictures in a folder of its own, beside those of earlier runs; made once
    // the run can go ahead.
    std::string pictures;
    std::shared_ptr<const os::OpenFolder> picturesFolder;
    if (!options.screenshots.empty()) {
        auto made = ScriptedSession::newPicturesFolder(options.screenshots);
        if (!made.folder)
            return fail(ExitStatus::Screenshot,
                        "--screenshots: cannot make a folder for this run's pictures in " +
                            options.screenshots + ": " + made.problem);
        picturesFolder = std::make_shared<const os::OpenFolder>(std::move(*made.folder));
        pictures = picturesFolder->path().string();
        interruption.setMessage(interruptedText(home, pictures));
    }
    // A run that ends before its first picture leaves no empty folder behind.
    const auto dropEmptyPictures = [&pictures] {
        std::error_code ignored;
        if (!pictures.empty() && fs::is_empty(pictures, ignored) && !ignored &&
            os::file::remove(pictures))
            pictures.clear();
    };

    auto curl = std::make_shared<net::CurlTransport>();
    // Runs against servers that trickle on purpose (the tests) need not wait five wall seconds
    // before a silent server is taken as one that never finishes.
    if (const char* silent = std::getenv("KESTRELVALE_SILENT_SERVER_SECONDS"))
        curl->setSilentServerSeconds(std::strtod(silent, nullptr));
    auto transport = std::make_shared<net::RecordingTransport>(curl);
    net::Transport::setShared(transport);

    // The status monitors' recorders, the partner session's token check and action links.
    LaunchLinks links;
    RecorderLinks::install(links);
    links.checkTokenIsValid = [] { PartnerUtil::checkTokenIsValid(); };
    links.checkBasicActionURL = [](const std::string& url,
                                   const std::shared_ptr<ui::ViewController>& from) {
        return PartnerUtil::checkBasicActionURL_viewController(url, from);
    };
    auto delegate = std::make_shared<AppDelegate>(std::move(links));
    auto& application = ui::Application::shared();
    // A run the simulated user drives is theirs from the start: a prompt the app raises at launch
    // waits for their answer.
    const bool singleTests = !options.tests.empty();
    if (options.oneTap || options.professional || singleTests || options.recycle ||
        !options.tab.empty())
        ScriptedSession::handOverDevice();
    if (!application.launch(delegate)) return sayStatus(RunStatus::of({.launched = false}));
    // A database the app cannot use would lose every score of the run: said, with the status of a
    // folder in use (a lock that stayed) or one that cannot be written (the system's reason).
    // Found at the launch, nothing of the run was stored; found later, what was stored before the
    // trouble stays.
    const auto databaseTrouble = [](bool atLaunch) -> std::optional<int> {
        const auto trouble = DBHelper::getInstance().trouble();
        if (!trouble) return std::nullopt;
        std::cerr << "kestrelvale: " << CommandLine::shown(trouble->reason)
                  << (atLaunch ? "; nothing of this run is stored\n"
                               : "; what the run stored before then (its scores so far) is kept, "
                                 "nothing after it is stored\n");
        return static_cast<int>(trouble->kind == DBHelper::Trouble::Kind::Locked
                                    ? ExitStatus::DataFolderInUse
                                    : ExitStatus::DataFolder);
    };
    // Replies still on their way get a moment, so the report says how they ended.
    const auto awaitReplies = [&](double clockSeconds = 60) {
        os::RunLoop::main().runUntil(
            [&] {
                for (const auto& record : transport->records())
                    if (!record.finished) return false;
                return true;
            },
            options.realTime ? 5 : clockSeconds);
        // The replies' handlers run after their transport completes.
        os::RunLoop::main().runFor(0.1);
    };
    if (const auto troubled = databaseTrouble(true)) {
        // The launch's own work and requests end before the app does.
        os::RunLoop::main().runFor(kLaunchSeconds);
        awaitReplies();
        application.terminate();
        delegate.reset();
        dropEmptyPictures();
        return *troubled;
    }
    const double started = os::Clock::shared().now();
    std::optional<ScriptedSession> session;
    std::string table;
    int status = 0;
    // The run ended and stored its scores with every control it needed felt: a step after it
    // that cannot be done leaves the run as it is.
    bool runComplete = false;
    const auto answer = options.declinePermissions ? simuser::SimulatedUser::Permissions::Decline
                                                   : simuser::SimulatedUser::Permissions::Allow;
    const auto beginSession = [&] {
        session.emplace(delegate->window(), answer);
        if (picturesFolder) session->keepPictures(picturesFolder);
        // A line per test as it ends, beside the report: a run may take minutes of real time.
        session->onProgress([](const std::string& line) { std::cerr << line << std::endl; });
    };
    // The line of a run that a control held up, naming the control: none when none did.
    const auto heldUp = [&session](const std::string& run) -> std::optional<std::string> {
        if (const auto& stuck = session->stuckAt())
            return run + " could not be operated: " + notOperable(*stuck);
        return std::nullopt;
    };
    if (options.oneTap) {
        os::RunLoop::main().runFor(kLaunchSeconds);
        beginSession();
        session->agreeToTerms();
        const auto result = session->runOneTap(kOneTapLimitSeconds);
        table = ScoreTable::text(result.rows);
        status = sayStatus(RunStatus::of({.name = "the one-tap run",
                                          .started = result.started,
                                          .ended = result.ended,
                                          .heldUp = heldUp("the one-tap run")}));
        runComplete = status == 0;
        // The app reports the scores with its home page's request: the user looks at it.
        session->openTab(ScriptedSession::Tab::Web);
    } else if (options.professional) {
        os::RunLoop::main().runFor(kLaunchSeconds);
        beginSession();
        session->agreeToTerms();
        std::optional<simuser::SimulatedUser::Account> account;
        if (checked.account) account = {checked.account->email, checked.account->password};
        const auto result = session->runProfessional(account, kProfessionalLimitSeconds);
        using Start = simuser::SimulatedUser::Professional;
        const bool started = result.start == Start::Started;
        const bool atGate =
            result.start == Start::StoppedAtGate || result.start == Start::SignInFailed;
        // The list the run ran, or would have run at the gate: not the catalogue the report shows
        // without one.
        if (started || (atGate && !session->stuckAt()))
            table = ScoreTable::text(result.rows, ScoreTable::Run::Professional);
        std::optional<std::string> gate;
        if (atGate)
            gate = "the professional run stopped at the member gate: " +
                   (result.start == Start::StoppedAtGate
                        ? std::string(kNoAccount)
                        : signInFailure(result.signInAlert, result.signInSent));
        status = sayStatus(RunStatus::of(
            {.name = "the professional run",
             .started = started,
             .ended = result.ended,
             // A control that held up a run that then ended is said after it.
             .heldUp = started && result.ended ? std::nullopt : heldUp("the professional run"),
             .atGate = gate}));
        runComplete = status == 0 && !session->stuckAt();
    } else if (singleTests) {
        os::RunLoop::main().runFor(kLaunchSeconds);
        // Every name is known before the first test starts: a typo ends the run at once.
        std::vector<ScoreTable::CatalogueTest> tests;
        for (const auto& name : options.tests)
            if (const auto test = ScoreTable::catalogueTest(name)) tests.push_back(*test);
        // Every name was known before the launch; the launched app's catalogue still decides.
        if (const std::string unknown = unknownTestNames(options.tests); !unknown.empty()) {
            application.terminate();
            delegate.reset();
            dropEmptyPictures();
            return refuseTestNames(unknown);
        }
        beginSession();
        session->agreeToTerms();
        std::optional<simuser::SimulatedUser::Account> account;
        if (checked.account) account = {checked.account->email, checked.account->password};
        const auto result = session->runSingleTests(tests, account, kSingleTestLimitSeconds);
        table = ScoreTable::singleTestsText(result.rows);
        std::optional<std::string> gate;
        if (result.stoppedAtGate)
            gate = "--test: a professional test stopped at the member gate: " +
                   (account ? signInFailure(session->signInAlert(), session->signInSent())
                            : std::string(kNoAccount));
        status = sayStatus(RunStatus::of({.name = "--test: the tests",
                                          .started = true,
                                          .ended = result.allEnded,
                                          .unfinished = result.unfinished(),
                                          .heldUp = heldUp("--test: the tests"),
                                          .atGate = gate}));
        runComplete = status == 0;
    } else if (options.recycle) {
        os::RunLoop::main().runFor(kLaunchSeconds);
        beginSession();
        session->agreeToTerms();
        // A command from a page that is not the kiosk's is not carried out: the page then seems
        // to show nothing to go on with, where the reason is the page it came from.
        std::string refusedFrom;
        const auto refusal = os::NotificationCenter::defaultCenter().addObserver(
            MCWebViewControllerKioskCommandRefusedNotification, nullptr,
            [&refusedFrom](const os::Notification& notification) {
                refusedFrom = os::stringValue(os::valueForKey(notification.userInfo, "page"));
            });
        const auto result = session->runRecycle(kOneTapLimitSeconds);
        // As long as a page may take: the line on where the kiosk stopped says what came of the
        // request that held it, not that it had not ended yet.
        awaitReplies(kPageSeconds);
        if (const auto& stuck = session->stuckAt();
            stuck && result.reached != simuser::SimulatedUser::Kiosk::CodeShown) {
            std::cerr << "kestrelvale: --recycle: the kiosk could not be operated: "
                      << notOperable(*stuck) << "\n";
            status = static_cast<int>(ExitStatus::NotOperable);
        } else {
            status = recycleStatus(result, transport->records(), refusedFrom);
        }
        if (result.runStarted) table = ScoreTable::text(result.rows);
        if (result.reached == simuser::SimulatedUser::Kiosk::CodeShown)
            table += (table.empty() ? "" : "\n") +
                     CustomUtil::langStr("LOCALIZE_REPORT_KIOSK_CODE_SHOWN") + "\n";
    } else {
        os::RunLoop::main().runFor(options.seconds);
    }
    awaitReplies();
    if (!options.tab.empty() || options.oneTap || options.professional || singleTests) {
        if (!session) beginSession();
        // The terms cover every tab until they are agreed. A one-tap run ends on its results.
        session->agreeToTerms();
        ScriptedSession::Tab tab = ScriptedSession::Tab::Check;
        if (!options.tab.empty()) simuser::SimulatedUser::tabNamed(options.tab, tab);
        session->openTab(tab);
        const bool tileShown =
            options.open.empty() || session->stuckAt() || session->openStatusTile(options.open);
        // A tab or tile the person could not reach after the run: the app could not be used.
        if (const auto& stuck = session->stuckAt(); stuck && status == 0 && runComplete) {
            std::cerr << "kestrelvale: the run is complete and its scores are stored, but a later "
                         "step could not be done: "
                      << notOperable(*stuck) << "\n";
            status = static_cast<int>(ExitStatus::StepAfterRun);
        } else if (stuck && status == 0) {
            std::cerr << "kestrelvale: the app could not be operated: " << notOperable(*stuck)
                      << "\n";
            status = static_cast<int>(ExitStatus::NotOperable);
        } else if (!tileShown) {
            std::vector<std::string> names;
            for (auto& [key, name] : textsInEveryLanguage(ScriptedSession::statusTileKeys()))
                names.push_back(std::move(name));
            const auto near = nearestName(options.open, names);
            std::cerr << "kestrelvale: --open: the status tab shows no tile named \""
                      << CommandLine::shown(options.open) << "\""
                      << (near ? " (did you mean \"" + *near + "\"?)" : std::string())
                      << "; its tiles: " << statusTileNames() << "\n";
            status = static_cast<int>(ExitStatus::UnknownTest);
        }
        awaitReplies();
    }
    const double ran = os::Clock::shared().now() - started;
    if (const auto troubled = databaseTrouble(false)) status = *troubled;
    // From here on the first trouble decides the status: a certificate that a full disk refused
    // does not hide the database it refused first.
    const auto troubleAfterRun = [&status](ExitStatus trouble) {
        if (status == 0) status = static_cast<int>(trouble);
    };

    // A one-tap run always leaves its certificate: in the data folder unless asked elsewhere.
    const std::string certificate = !options.certificate.empty() ? options.certificate
                                    : options.oneTap ? (home / "certificate.png").string()
                                                     : std::string();
    bool certificateWritten = false, screenshotWritten = false;
    errno = 0;
    if (!certificate.empty() &&
        !(certificateWritten = ScriptedSession::writeCertificate(certificate))) {
        const int why = errno;
        const auto type = fs::symlink_status(certificate, ec).type();
        std::cerr << "kestrelvale: could not write the certificate "
                  << CommandLine::shown(certificate)
                  << (type != fs::file_type::not_found && type != fs::file_type::regular
                          ? " (only a new or regular file is written)"
                      : why != 0 ? ": " + std::error_code(why, std::generic_category()).message()
                                 : std::string())
                  << "\n";
        troubleAfterRun(ExitStatus::Screenshot);
    }
    if (!options.screenshot.empty()) {
        // Written where asked, never into a folder made for it.
        const fs::path file = options.screenshot;
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        auto window = delegate->window();
        if (!window || !fs::is_directory(folder, ec) ||
            !os::file::writeOverRegularFile(file, window->snapshot().pngData())) {
            std::cerr << "kestrelvale: could not write the screenshot "
                      << CommandLine::shown(options.screenshot) << "\n";
            troubleAfterRun(ExitStatus::Screenshot);
        } else {
            screenshotWritten = true;
        }
    }
    if (session && session->picturesNotWritten() > 0) {
        std::cerr << "kestrelvale: --screenshots: " << session->picturesNotWritten()
                  << " of the pictures could not be written in " << CommandLine::shown(pictures)
                  << "\n";
        troubleAfterRun(ExitStatus::Screenshot);
    }
    std::string report =
        LaunchSummary::text(*delegate, transport->records(), ran, table, options.verbose);
    if (session && !session->journal().empty())
        report += "\n" + LaunchSummary::journalText(session->journal());
    LaunchSummary::Files files;
    files.log = logPath.string();
    if (screenshotWritten) files.screenshot = options.screenshot;
    if (certificateWritten) files.certificate = certificate;
    dropEmptyPictures();
    if (session && !pictures.empty()) files.screenshots = pictures;
    report += "\n" + LaunchSummary::filesText(files);
    // The report is out before the app ends; what is still in flight is cancelled then. It is the
    // run's main output: one that could not be written is said, with what the run kept.
    if (const auto lost = writeOut(report, outputClosed)) {
        std::cerr << "kestrelvale: the report could not be written to standard output: " << *lost
                  << "; what the app stored is kept in the data folder "
                  << CommandLine::shown(home.string()) << "\n";
        troubleAfterRun(ExitStatus::OutputNotWritten);
    }
    application.terminate();
    delegate.reset();
    return status;
}

}  // namespace
