#pragma once
// What a run of the app prints when it ends: the device, how the launch found the database (and
// whether a damaged one was replaced), an unreadable preferences file set aside, the network and
// the configuration poll, the test catalogue with support and scores, and every request sent with
// its outcome.
#include <string>
#include <vector>

#include "net/RecordingTransport.h"

class AppDelegate;

class LaunchSummary {
  public:
    LaunchSummary() = delete;

    // Reads the catalogue from the open database; call before termination closes it. A run that
    // has a table of its own (a one-tap run's scores) gives it as `table`, in the catalogue's
    // place.
    static std::string text(const AppDelegate& delegate,
                            const std::vector<net::RecordingTransport::Record>& requests,
                            double ranSeconds, const std::string& table = {});
    static std::string catalogueText();
    static std::string requestsText(const std::vector<net::RecordingTransport::Record>& requests);
};
