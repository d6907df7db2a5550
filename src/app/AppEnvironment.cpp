#include "app/AppEnvironment.h"

#include "console/ConsoleViewController.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestSpec.h"
#include "core/UncaughtExceptionHandler.h"
#include "flows/CheckFlowHooks.h"
#include "flows/home/CheckHomeViewController.h"
#include "framework/CustomImageMaker.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "partner/TarnexLoginController.h"
#include "partner/WebViewController.h"
#include "server/CustomSettingLogSenderDelegate.h"
#include "server/MCGPSManager.h"
#include "server/MCLogSender.h"
#include "server/makerServerUtil.h"
#include "shell/HUDView.h"
#include "shell/ImpactFeedbackGenerator.h"
#include "shell/ShellScreens.h"

struct AppEnvironment::Subsystems {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    // Core
    Slot<UncaughtExceptionHandler::CrashState> crashState{UncaughtExceptionHandler::makeCrashState};
    Slot<CustomUtil::StringTables> stringTables{CustomUtil::makeStringTables};
    Slot<CustomUtil::VolumeMemory> volumeMemory{CustomUtil::makeVolumeMemory};
    Slot<TestSpec::RuleTable> rules{TestSpec::makeRuleTable};
    Slot<DBHelper> database{DBHelper::create};
    Slot<CustomSetting> settings;
    // Server link
    Slot<makerServerUtil::KeyLists> keyLists{makerServerUtil::makeKeyLists};
    Slot<CustomSettingLogSenderDelegate> logSenderDelegate;
    Slot<MCLogSender> logSender{MCLogSender::create};
    Slot<MCGPSManager> locationManager{MCGPSManager::create};
    // Shell
    Slot<ImpactFeedbackGenerator::Record> impacts{ImpactFeedbackGenerator::makeRecord};
    Slot<ShellScreens::TermsHook> termsHook{ShellScreens::makeTermsHook};
    Slot<HUDView::Shared> hud{HUDView::makeShared};
    // Console
    Slot<ConsoleViewController::Shared> console{ConsoleViewController::makeShared};
    // Partner accounts
    Slot<TarnexLoginController> partnerAccounts;
    Slot<WebViewController::Shared> homePage{WebViewController::makeShared};
    // Test framework
    Slot<CustomImageMaker> imageMaker;
    Slot<PitchDetector::FftSetup> fftSetup{PitchDetector::makeFftSetup};
    Slot<AudioController::Shared> audioController{AudioController::makeShared};
    // Check flows
    Slot<CheckFlowHooks> checkFlows;
    Slot<CheckHomeViewController::ProcessFlags> checkHome{
        CheckHomeViewController::makeProcessFlags};
};

AppEnvironment::AppEnvironment() : subsystems_(std::make_unique<Subsystems>()) {}

AppEnvironment::~AppEnvironment() {
    // Nothing of this launch runs after it: pending blocks and timers let go of what they hold
    // while the objects they may reach are still here.
    if (os::EnvironmentSlot<os::RunLoop>::exists()) os::RunLoop::main().reset();
}
