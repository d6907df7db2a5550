#pragma once
// The real transport, on libcurl: http and https only, certificates and host names verified,
// redirects followed (an https request only to https: its body and cookies never go out in clear
// text; a request with a body only within its origin: its body and headers never go to another
// server), cookies from the shared CookieStore. Asynchronous work runs on the global
// queue (so a virtual clock waits for it) and completes on main. While the device has no network
// (net::Reachability), every request fails with NotConnected and nothing is sent.
#include <memory>
#include <string>

#include "net/Transport.h"

namespace net {

class CurlTransport : public Transport {
  public:
    CurlTransport();
    // Also trusts the certificates in `trustedCertificatesPem` (tests trust a loopback server's).
    explicit CurlTransport(std::string trustedCertificatesPem);

    // On a virtual clock a transfer holds the clock still while it waits for its server. A server
    // that keeps it waiting this long on the wall clock, in one silence or in many (a byte now and
    // then), is taken as one that never finishes: the transfer then waits out its time-out in
    // clock seconds, so the app's time-outs and cut-offs meet it where a person would, instead of
    // after the same time on the wall clock. What comes at a flowing pace (16 KB a wall second)
    // pays for the wait before it: a steady transfer on a busy host is not a silent server. The
    // wall clock backs the watch up with the time the most a request sends and takes would need at
    // that pace, so a reply that flows on without end is cut at its request's size. A reply whose
    // head came that is then taken as one that never finishes fails as Unfinished.
    static constexpr double kSilentServerWallSeconds = 5;
    // A shorter watch, for runs against servers known to trickle (tests); only ever shorter, and
    // never below kShortestSilentServerWallSeconds: a watch of no time would take every server as
    // silent, and every request would wait out its time-out.
    static constexpr double kShortestSilentServerWallSeconds = 0.5;
    void setSilentServerSeconds(double seconds);
    // A route (scheme, host, port and path) whose last reply did not end, came too large or never
    // came is watched with the shortest watch until it answers whole again: a server that holds
    // every request to it (a log upload the app makes dozens of times a run) holds the run once,
    // not each time.
    struct Routes;

    std::shared_ptr<Task> send(Request request, Completion completion) override;
    Response sendSync(const Request& request) override;
    std::shared_ptr<Task> download(DownloadRequest request, Progress progress,
                                   Completion completion) override;

  private:
    std::string trustedCertificatesPem_;
    double silentServerSeconds_ = kSilentServerWallSeconds;
    std::shared_ptr<Routes> routes_;
};

}  // namespace net
