#include "app/AppEnvironment.h"

#include "console/ConsoleEnvironment.h"
#include "core/CoreEnvironment.h"
#include "flows/FlowsEnvironment.h"
#include "framework/FrameworkEnvironment.h"
#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "partner/PartnerEnvironment.h"
#include "server/ServerEnvironment.h"
#include "shell/ShellEnvironment.h"
#include "status/StatusEnvironment.h"
#include "ui/Window.h"

struct AppEnvironment::Fragments {
    CoreEnvironment core;
    ServerEnvironment server;
    ShellEnvironment shell;
    ConsoleEnvironment console;
    PartnerEnvironment partner;
    FrameworkEnvironment framework;
    FlowsEnvironment flows;
    StatusEnvironment status;
};

AppEnvironment::AppEnvironment() : fragments_(std::make_unique<Fragments>()) {}

AppEnvironment::~AppEnvironment() {
    // The app's window outlives it (the platform's application holds the delegate that holds it):
    // a screen still shown would leave it after the objects its disappearance reaches.
    ui::Window::emptyAll();
    // Nothing of this launch runs after it: pending blocks and timers let go of what they hold
    // while the objects they may reach are still here.
    if (os::EnvironmentSlot<os::RunLoop>::exists()) os::RunLoop::main().reset();
}
