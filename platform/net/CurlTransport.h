#pragma once
// The real transport, on libcurl: http and https only, certificates and host names verified,
// redirects followed, cookies from the shared CookieStore. Asynchronous work runs on the global
// queue (so a virtual clock waits for it) and completes on main.
#include "net/Transport.h"

namespace net {

class CurlTransport : public Transport {
  public:
    CurlTransport();

    std::shared_ptr<Task> send(Request request, Completion completion) override;
    Response sendSync(const Request& request) override;
    std::shared_ptr<Task> download(DownloadRequest request, Progress progress,
                                   Completion completion) override;
};

}  // namespace net
