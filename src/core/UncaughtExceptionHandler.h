#pragma once
// Crash and problem reports. An uncaught exception or a fatal signal saves the report to a file
// with only what is safe at that moment, and the process ends; the next launch sends the saved
// report through the server link. A problem report is composed and sent at once, and the program
// goes on.
#include <memory>
#include <string>
#include <vector>

#include "os/Value.h"

class UncaughtExceptionHandler {
  public:
    // What a report is made from. A signal's user information carries its number and call stack.
    struct Exception {
        std::string name;
        std::string reason;  // also the exception's description
        std::vector<std::string> callStackSymbols;
        os::Value userInfo = nullptr;
    };

    static constexpr const char* kSignalExceptionName =
        "UncaughtExceptionHandlerSignalExceptionName";
    static constexpr const char* kAddressesKey = "UncaughtExceptionHandlerAddressesKey";
    static constexpr const char* kSignalKey = "UncaughtExceptionHandlerSignalKey";

    // Terminate handler and handlers for SIGILL, SIGFPE and SIGBUS; then hands a report saved by an
    // earlier run to the server link (on a background queue).
    static void installUncaughtExceptionHandler();
    // Symbolised lines of the current call stack, innermost first (at most 128).
    static std::vector<std::string> backtrace();
    // The reason text of a signal.
    static std::string signalDescription(int signal);

    // A problem report (asynchronously YES); a crash callback's report otherwise.
    void handleException(const Exception& exception);
    void handleExceptionAsynchronously(const Exception& exception);
    void handleException_asynchronously(const Exception& exception, bool asynchronously);

    // Sends a report saved by an earlier run; true when one was handed over and taken. Without a
    // server link, or when the post fails, the report stays for the next launch.
    static bool sendSavedCrashReport();
    // Where a crash saves its report (in Documents).
    static std::string savedReportPath();

    // The report's parts, as the server receives them.
    static std::string timeStampOf(double date);
    static std::string stackText(const std::string& timeStamp, const std::string& description,
                                 const std::vector<std::string>& callStack);
    // Lines up to the exception description (identity, testing name, top screen, admin mode).
    static std::string messageHead();
    static std::string messageText(const std::string& head, const std::string& timeStamp,
                                   const std::string& description,
                                   const std::vector<std::string>& recentMessages);
    static os::Value crashRecord(const std::string& stackText, const std::string& messageText,
                                 const std::string& title);
    // Appends a stack text to "crash.log" in Documents.
    static void appendToCrashLog(const std::string& stackText);

    // What a crash reads: report paths and prepared snapshots, as one environment holds them.
    struct CrashState;
    static std::shared_ptr<CrashState> makeCrashState();
};
