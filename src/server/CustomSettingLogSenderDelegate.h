#pragma once
// The settings object's side of the log sender: whether a batch may go, the fixed fields of every
// batch, and the upload itself, a JSON POST of the batch to the maker's logger through the request
// layer with the echo off, so that an upload never logs itself.
#include <functional>
#include <memory>

#include "server/MCLogSender.h"

class CustomSettingLogSenderDelegate : public MCLogSenderDelegate {
  public:
    // Network type as the application delegate keeps it: 0 Wi-Fi, 2 cellular, -1 none.
    using NetworkTypeProvider = std::function<int()>;

    static std::shared_ptr<CustomSettingLogSenderDelegate> sharedInstance();
    CustomSettingLogSenderDelegate() = default;

    bool mcLogSenderShouldStartSending(MCLogSender& sender) override;
    os::Value mcLogSenderGetParameterForAPI(MCLogSender& sender) override;
    void mcLogSender_callAPIWithParam_method(MCLogSender& sender, const os::Value& batch,
                                             const ReplyMethod& method) override;

    // Where the network type comes from: the application delegate's, installed at launch. Without
    // one, the reachability monitor's status (not reachable vetoes).
    void setNetworkTypeProvider(NetworkTypeProvider provider);
    // The logger's address (the catalogue's general service 1).
    static std::string uploadURL();

  private:
    NetworkTypeProvider networkType_;
};
