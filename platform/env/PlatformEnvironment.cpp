/*
 * Holds one slot for each shared object of the platform above the operating system layer, and ends
 * them in a fixed order. The slots are members of one struct, so destroying it tears the modules
 * down in reverse order of declaration.
 */
#include "env/PlatformEnvironment.h"

#include "audio/SoundFiles.h"
#include "gfx/LibraryThreads.h"
#include "gfx/NamedImages.h"
#include "hw/Device.h"
#include "net/CookieStore.h"
#include "net/NetworkLinks.h"
#include "net/Reachability.h"
#include "net/Transfers.h"
#include "net/Transport.h"
#include "notifications/LocalNotifications.h"
#include "radios/Peers.h"
#include "services/Analytics.h"
#include "services/AppleSignIn.h"
#include "services/FacebookLogin.h"
#include "services/GoogleSignIn.h"
#include "services/PushClient.h"
#include "services/SecureStore.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Keyboard.h"
#include "ui/NavigationController.h"
#include "ui/PageControl.h"
#include "ui/Pasteboard.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/SystemSheets.h"
#include "ui/TabBarController.h"

namespace platform {

// The order of these members is a contract: a later one ends first, while the earlier ones still
// exist. Put a new slot after whatever its object uses while it is being destroyed.
struct Environment::Modules {
    // Network
    os::EnvironmentSlot<net::Transport::Current> transport{net::Transport::makeCurrent};
    os::EnvironmentSlot<net::CookieStore> cookies;
    os::EnvironmentSlot<net::Reachability> reachability;
    os::EnvironmentSlot<net::NetworkLinks> links;
    // Ends before the network objects above: transfers still going are stopped and waited for.
    os::EnvironmentSlot<net::Transfers> transfers;
    // The simulated device
    os::EnvironmentSlot<hw::Device> device;
    os::EnvironmentSlot<audio::SoundFiles> soundFiles;
    // What passes between nearby devices (peer-to-peer sessions)
    os::EnvironmentSlot<radios::PeerAir> peerAir;
    // Outside kits
    os::EnvironmentSlot<services::SecureStore> secureStore;
    os::EnvironmentSlot<services::Analytics> analytics;
    os::EnvironmentSlot<services::PushClient> push;
    os::EnvironmentSlot<services::GoogleSignIn> google;
    os::EnvironmentSlot<services::FacebookLogin> facebook;
    // This slot is given a maker function, as the transport and storyboard slots are.
    os::EnvironmentSlot<services::AuthorizationController::Script> appleSignIn{
        services::AuthorizationController::makeScript};
    // UI toolkit
    os::EnvironmentSlot<gfx::NamedImages> namedImages;
    os::EnvironmentSlot<gfx::LibraryThreads> libraryThreads;
    os::EnvironmentSlot<ui::Screen> screen;
    os::EnvironmentSlot<ui::Storyboard::Registry> storyboards{ui::Storyboard::makeRegistry};
    os::EnvironmentSlot<ui::NavigationBar::Appearance> navigationBarAppearance;
    os::EnvironmentSlot<ui::TabBar::Appearance> tabBarAppearance;
    os::EnvironmentSlot<ui::PageControl::Appearance> pageControlAppearance;
    os::EnvironmentSlot<ui::Keyboard> keyboard;
    os::EnvironmentSlot<ui::SystemSheets> systemSheets;
    os::EnvironmentSlot<ui::Animator> animator;
    os::EnvironmentSlot<ui::Application> application;
    os::EnvironmentSlot<ui::Pasteboard> pasteboard;
    // Declared last, so it is the first to end.
    os::EnvironmentSlot<notifications::LocalNotificationCenter> localNotifications;
};

// The operating system's part is declared before the modules, so it is already built when they are
// made and outlives them.
Environment::Environment() : modules_(std::make_unique<Modules>()) {}

// Defined here because the unique_ptr can only delete Modules where that struct is complete.
Environment::~Environment() = default;

void Environment::endModules() {
    // A second call, or the destructor afterwards, finds the pointer null and has nothing left to
    // end; the operating system's part stays up.
    modules_.reset();
}

}  // namespace platform
