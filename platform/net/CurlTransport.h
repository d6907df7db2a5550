#pragma once
// The real transport, on libcurl: http and https only, certificates and host names verified,
// redirects followed (an https request only to https: its body and cookies never go out in clear
// text; a request with a body only within its origin: its body and headers never go to another
// server), cookies from the shared CookieStore. Asynchronous work runs on the global
// queue (so a virtual clock waits for it) and completes on main. While the device has no network
// (net::Reachability), every request fails with NotConnected and nothing is sent.
#include <string>

#include "net/Transport.h"

namespace net {

class CurlTransport : public Transport {
  public:
    CurlTransport();
    // Also trusts the certificates in `trustedCertificatesPem` (tests trust a loopback server's).
    explicit CurlTransport(std::string trustedCertificatesPem);

    std::shared_ptr<Task> send(Request request, Completion completion) override;
    Response sendSync(const Request& request) override;
    std::shared_ptr<Task> download(DownloadRequest request, Progress progress,
                                   Completion completion) override;

  private:
    std::string trustedCertificatesPem_;
};

}  // namespace net
