#pragma once
// What a run of the app prints when it ends: the device, how the launch found the database (and
// whether a damaged one was replaced), an unreadable preferences file set aside, the network and
// the configuration poll, the test catalogue with support and scores, and the requests sent with
// their outcomes. Its words come from the app's string tables, in the run's language.
#include <string>
#include <vector>

#include "net/RecordingTransport.h"

class AppDelegate;

class LaunchSummary {
  public:
    LaunchSummary() = delete;

    // Reads the catalogue from the open database; call before termination closes it. A run that
    // has a table of its own (a one-tap run's scores) gives it as `table`, in the catalogue's
    // place. `verbose` lists every request; otherwise failed ones are counted by host.
    static std::string text(const AppDelegate& delegate,
                            const std::vector<net::RecordingTransport::Record>& requests,
                            double ranSeconds, const std::string& table = {}, bool verbose = false);
    static std::string catalogueText();
    static std::string requestsText(const std::vector<net::RecordingTransport::Record>& requests,
                                    bool verbose = false);
    // What the simulated user did, under its heading.
    static std::string journalText(const std::vector<std::string>& journal);

    // The files a run leaves; empty ones are not listed.
    struct Files {
        std::string log, screenshot, certificate;
        std::string screenshots;  // the folder of the pictures of each step
    };
    static std::string filesText(const Files& files);
};
