/*
 * Keeps named boards of view-controller factories in a shared registry and builds controllers from
 * them on request. A Storyboard object works by its name alone and looks its board up afresh on
 * each call, so registrations and removals made after it was created take effect.
 */
#include "ui/Storyboard.h"

#include "os/EnvironmentSlot.h"
#include "os/SystemLog.h"

namespace ui {

struct Storyboard::Registry {
    struct Board {
        std::map<std::string, Factory> factories;
        std::string initial;
    };
    // Guards `boards` and everything in it. It is not recursive, so no method may call another
    // that locks while holding it.
    std::mutex mutex;
    std::map<std::string, Board> boards;
};

std::shared_ptr<Storyboard::Registry> Storyboard::makeRegistry() {
    return std::make_shared<Registry>();
}

Storyboard::Registry& Storyboard::registry() {
    return os::shared<Registry>();
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.boards.count(name)) return nullptr;
    return std::make_shared<Storyboard>(name);
}

void Storyboard::registerViewController(const std::string& storyboard,
                                        const std::string& identifier, Factory factory) {
    // Empty factories are refused, which lets an empty one stand for "not found" at instantiation.
    if (!factory) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& board = r.boards[storyboard];
    board.factories[identifier] = std::move(factory);
    // The first controller registered becomes the initial one unless one was already set.
    if (board.initial.empty()) board.initial = identifier;
}

void Storyboard::setInitialViewController(const std::string& storyboard,
                                          const std::string& identifier) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Creates the board if it does not exist yet, so this may come before the registrations. The
    // identifier is not checked here; an unknown one is logged when instantiated.
    r.boards[storyboard].initial = identifier;
}

void Storyboard::removeStoryboard(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.boards.erase(name);
}

bool Storyboard::hasIdentifier(const std::string& identifier) const {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.boards.find(name_);
    return it != r.boards.end() && it->second.factories.count(identifier);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) const {
    // A copy, so the factory stays valid if its entry is replaced or removed once the lock is
    // released.
    Factory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.boards.find(name_);
        if (it != r.boards.end()) {
            auto f = it->second.factories.find(identifier);
            if (f != it->second.factories.end()) factory = f->second;
        }
    }
    if (!factory) {
        os::SystemLog::shared().write("Storyboard (" + name_ +
                                      ") has no view controller with the identifier '" +
                                      identifier + "'");
        return nullptr;
    }
    return factory();  // outside the lock: a factory may instantiate from a storyboard itself
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
    std::string initial;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.boards.find(name_);
        if (it != r.boards.end()) initial = it->second.initial;
    }
    // An unknown board and one without an initial controller both give null, with nothing logged.
    if (initial.empty()) return nullptr;
    return instantiateViewControllerWithIdentifier(initial);
}

}  // namespace ui
