#pragma once
// The maker's catalogue of servers shared across its products: numbered server types with their
// base addresses, ports and names; API paths by index and partner; the texts of the servers' reply
// codes; and the key lists of device records. Host names and in-house addresses are deployment
// settings (config/servers.json in the bundle).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// `RESULT` of a reply of the maker's servers.
enum ServerReplyCode : int64_t {
    ServerReplyCodeSucceeded = 0,
    ServerReplyCodeParameterIncorrect = -1,
    ServerReplyCodeLoginFailed = -2,
    ServerReplyCodeInvalidOperation = -3,
    ServerReplyCodeError = -4,
    ServerReplyCodeInvalidIP = -5,
    ServerReplyCodeNoCheckupRule = -6,
    ServerReplyCodeNoReport = -7,
    ServerReplyCodeInvalidExamData = -8,
    ServerReplyCodeNoAccount = -9,
    ServerReplyCodeIllegalUser = -10,
    ServerReplyCodeNoCompany = -11,
    ServerReplyCodeOperatorDuplicated = -12,
    ServerReplyCodeNoOperator = -13,
    ServerReplyCodeBranchDuplicated = -14,
    ServerReplyCodeNoBranch = -15,
    ServerReplyCodeModelUnsupported = -16,
    ServerReplyCodeTestNotFinished = -17,
    ServerReplyCodeCannotPrice = -18,
    ServerReplyCodeRecoverLimit = -19,
    ServerReplyCodeEntranceCodeExpired = -20,
    ServerReplyCodeBalanceInsufficient = -21,
    ServerReplyCodeNoAPIKey = -22,
    ServerReplyCodeDeviceMismatch = -23,
    ServerReplyCodeAppUnusable = -24,
    ServerReplyCodeBranchBalanceInsufficient = -25,
};

// Flag bits of the general services.
inline constexpr uint64_t kServerFlagChina = 0x04;
inline constexpr uint64_t kServerFlagDevelopment = 0x40;
inline constexpr uint64_t kServerFlagChinaAlt = 0x80;
inline constexpr uint64_t kServerFlagTest = 0x100;

class makerServerUtil {
  public:
    // The key lists, as one environment holds them.
    struct KeyLists;
    static std::shared_ptr<KeyLists> makeKeyLists();

    makerServerUtil() = delete;

    // The inspection server, where the administrator logs in.
    static constexpr int64_t kInspectionServerType = 28;

    static std::string serverURL(int64_t type);
    static std::string serverPort(int64_t type);
    static std::vector<std::string> localServerIPs(int64_t type);
    static std::string serverDescriptionForServerURLType(int64_t type);
    // A null or empty port leaves the port out.
    static std::string httpsURLWithServer_port_url(const std::string& server,
                                                   const std::string& port, const std::string& url);
    static std::string httpURLWithServer_port_url(const std::string& server,
                                                  const std::string& port, const std::string& url);

    // The API path of `index` for the partner `targetType` (the flag is not read); "" when none.
    static std::string serverAPIURL_targetType_flag_debugInfo(uint64_t index, uint64_t targetType,
                                                              uint64_t flag,
                                                              std::string* debugInfo = nullptr);
    // The full URL of a general service; "" when none.
    static std::string serverGeneralAPIURL_targetType_flag_debugInfo(
        uint64_t index, uint64_t targetType, uint64_t flag, std::string* debugInfo = nullptr);

    static std::string debugInfoWithServerReply(int64_t code);
    static std::string appTypeString(uint64_t type);

    static std::vector<std::string> extraInfoKeyArray();
    static std::vector<std::string> deviceInfoKeyArray();
    static void initializeParameters();
    // The key's server id (its position from 1); 0 for a key that is not in the list.
    static int64_t getIDOfExtraInfoWithKey(const std::string& key);
};
