#pragma once
// Storyboards in code: a storyboard is a named registry of view-controller factories by
// identifier, with one of them the initial controller. The app registers its storyboards at
// start-up; anything may instantiate from them by name.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ui/ViewController.h"

namespace ui {

class Storyboard {
  public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    // The storyboard of that name, or null when nothing was registered under it.
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
    // Registers a factory (replacing one of the same identifier); the first one registered is
    // the initial controller unless setInitialViewController says otherwise.
    static void registerViewController(const std::string& storyboard, const std::string& identifier,
                                       Factory factory);
    template <typename VC>
    static void registerClass(const std::string& storyboard, const std::string& identifier) {
        registerViewController(storyboard, identifier, [] { return std::make_shared<VC>(); });
    }
    static void setInitialViewController(const std::string& storyboard,
                                         const std::string& identifier);
    // Forgets a storyboard (tests start from none).
    static void removeStoryboard(const std::string& name);

    const std::string& name() const { return name_; }
    // A new controller, or null (logged) for an unknown identifier.
    std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(
        const std::string& identifier) const;
    std::shared_ptr<ViewController> instantiateInitialViewController() const;
    bool hasIdentifier(const std::string& identifier) const;

    explicit Storyboard(std::string name) : name_(std::move(name)) {}

    // The registered storyboards, as one environment holds them.
    struct Registry;
    static std::shared_ptr<Registry> makeRegistry();

  private:
    static Registry& registry();

    std::string name_;
};

}  // namespace ui
