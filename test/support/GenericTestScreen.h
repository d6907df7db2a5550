#pragma once
// A test screen for tests of what opens, places and hears test screens: on its first appearance it
// takes its frame, its texts (by default the title "Generic <check type>") and one layout, then
// offers the user "Works", "Broken" and "Skip" buttons when asked to. It counts its life-cycle
// calls. `GenericProScreen` is the same on the professional base.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/TestProViewController.h"
#include "framework/TestViewController.h"
#include "gfx/Geometry.h"
#include "os/Format.h"
#include "ui/Button.h"

namespace kvtest {

struct GenericScreenSetup {
    enum class Layout { Action, ItemList, Questionnaire, None };
    // Empty: only the title "Generic <check type>".
    TestViewController::TestStrings strings;
    Layout layout = Layout::Action;
    // The buttons that end the test as the user answers.
    bool answers = false;
    // The frame set up over; the view's bounds when not given.
    std::optional<gfx::Rect> frame;

    // The action layout with the user's three answers.
    static GenericScreenSetup withAnswers() {
        GenericScreenSetup setup;
        setup.answers = true;
        return setup;
    }
};

template <typename Base>
class GenericScreenOf : public Base {
    static_assert(std::is_base_of_v<TestViewController, Base>);

  public:
    using Layout = GenericScreenSetup::Layout;

    explicit GenericScreenOf(GenericScreenSetup setup = {}) : setup_(std::move(setup)) {}

    void viewWillAppear(bool animated) override {
        Base::viewWillAppear(animated);
        ++willAppear;
        if (setUp_) return;
        setUp_ = true;
        this->setupWithFrame(setup_.frame.value_or(this->view()->bounds()));
        this->setupString(
            setup_.strings.empty()
                ? TestViewController::TestStrings{{kTestStringTitle,
                                                   os::format("Generic %d", this->testId())}}
                : setup_.strings);
        if constexpr (std::is_base_of_v<TestProViewController, Base>) this->setupBaseView();
        switch (setup_.layout) {
            case Layout::Action:
                this->setupActionTest();
                break;
            case Layout::ItemList:
                this->setupItemList();
                break;
            case Layout::Questionnaire:
                this->setupQuestionList();
                break;
            case Layout::None:
                break;
        }
        if (!setup_.answers) return;
        addAnswer("Works", 0, [this] { this->testPassed(); });
        addAnswer("Broken", 1, [this] { this->testFailed(); });
        addAnswer("Skip", 2, [this] { this->testSkipped(); });
    }
    void viewDidAppear(bool animated) override {
        Base::viewDidAppear(animated);
        ++didAppear;
    }
    void viewWillDisappear(bool animated) override {
        Base::viewWillDisappear(animated);
        ++willDisappear;
    }
    void viewDidDisappear(bool animated) override {
        Base::viewDidDisappear(animated);
        ++didDisappear;
    }
    void questionDone() override { ++questionsDone; }
    void stopTest() override {
        Base::stopTest();
        ++stops;
    }
    // What a screen whose test runs long does: stop first, then the base's close.
    void closePressed() override {
        this->stopTest();
        Base::closePressed();
    }

    int willAppear = 0, didAppear = 0, willDisappear = 0, didDisappear = 0;
    int questionsDone = 0, stops = 0;

  private:
    void addAnswer(const std::string& title, int index, std::function<void()> action) {
        auto button = std::make_shared<ui::Button>(
            gfx::Rect(20 + 90.0 * index, this->view()->bounds().height() - 120, 80, 44));
        button->setTitle(title);
        button->addAction([action](ui::Control&, const ui::Event*) { action(); },
                          ui::ControlEvent::TouchUpInside);
        this->view()->addSubview(button);
    }

    GenericScreenSetup setup_;
    bool setUp_ = false;
};

using GenericTestScreen = GenericScreenOf<TestViewController>;
using GenericProScreen = GenericScreenOf<TestProViewController>;

}  // namespace kvtest
