// The configuration file of the command line (`--config`): read as kestrelvale reads it (a JSON
// object, laid over the bundle's configuration files), then every setting the launch takes from
// those files: the bundle's identity and version, the deployment's servers and keys, the server
// catalogue, the console's servers, the trusted push domains and the cipher key.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "console/ConsoleDeployment.h"
#include "core/CustomSetting.h"
#include "core/Deployment.h"
#include "core/NSStringAES.h"
#include "os/Bundle.h"
#include "os/Value.h"
#include "server/makerServerUtil.h"
#include "shell/PushMessageLinks.h"

namespace kvfuzz {

int configFile(const uint8_t* data, size_t size) {
    os::Value overrides = os::parseJSON(textOf(data, size));
    if (!overrides.is_object()) return 0;  // kestrelvale stops here with a message
    Scope scope;
    auto& bundle = os::Bundle::main();
    if (!bundle.setConfigurationOverrides(overrides)) return 0;
    for (const char* name : {"deployment", "servers", "console", "Info"})
        check(bundle.configuration(name).is_object(), "a configuration stays an object");
    check(bundle.infoDictionary().is_object(), "the information dictionary stays an object");
    (void)bundle.identifier();
    (void)bundle.shortVersion();
    (void)bundle.buildVersion();

    (void)Deployment::settings();
    (void)CustomSetting::sharedInstance().apiServerURL();
    (void)CustomSetting::sharedInstance().tarnexURL();
    for (int64_t type = -1; type <= 40; ++type) {
        (void)makerServerUtil::serverURL(type);
        (void)makerServerUtil::localServerIPs(type);
    }
    for (uint64_t index = 0; index < 16; ++index)
        for (const uint64_t flag :
             {uint64_t{0}, kServerFlagChina, kServerFlagTest, kServerFlagDevelopment})
            (void)makerServerUtil::serverGeneralAPIURL_targetType_flag_debugInfo(index, 0, flag);
    (void)ConsoleDeployment::entrancePrefix();
    (void)ConsoleDeployment::companyName();
    for (size_t number = 0; number < 8; ++number)
        (void)ConsoleDeployment::partnerDevelopmentServer(number);
    (void)ConsoleDeployment::kioskProductionServer();
    (void)ConsoleDeployment::mailRecipient();
    (void)PushMessageLinks::trustedDomains();
    (void)NSString::aci_encryptWithAES("kiosk");
    return 0;
}

}  // namespace kvfuzz
