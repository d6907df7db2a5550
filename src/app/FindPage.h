#pragma once
// The page of a given type among the controllers a window shows.
#include <memory>

#include "ui/ViewController.h"

// The controller of type `Page` among `controller`, its children and what it presents, or null.
template <typename Page>
std::shared_ptr<Page> findPage(const std::shared_ptr<ui::ViewController>& controller,
                               int depth = 0) {
    if (!controller || depth > 32) return nullptr;
    if (auto page = std::dynamic_pointer_cast<Page>(controller)) return page;
    for (const auto& child : controller->childViewControllers())
        if (auto page = findPage<Page>(child, depth + 1)) return page;
    return findPage<Page>(controller->presentedViewController(), depth + 1);
}
