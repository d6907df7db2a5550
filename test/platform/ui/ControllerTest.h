#pragma once
// Fixture of the controller-level UI tests: animations end at once, and a recording controller
// writes its life-cycle calls into a shared log.
#include <memory>
#include <string>
#include <vector>

#include "UITest.h"
#include "os/RunLoop.h"
#include "tester/Tester.h"
#include "ui/Animation.h"
#include "ui/ViewController.h"

using Log = std::vector<std::string>;

class Recorder : public ui::ViewController {
  public:
    Recorder(std::string name, std::shared_ptr<Log> log)
        : name_(std::move(name)), log_(std::move(log)) {
        setTitle(name_);
    }
    void viewDidLoad() override { add("load"); }
    void viewWillAppear(bool) override { add("willAppear"); }
    void viewDidAppear(bool) override { add("didAppear"); }
    void viewWillDisappear(bool) override { add("willDisappear"); }
    void viewDidDisappear(bool) override { add("didDisappear"); }
    const std::string& name() const { return name_; }

  private:
    void add(const std::string& what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    std::shared_ptr<Log> log_;
};

class ControllerTest : public UITest {
  public:
    void SetUp() override { ui::Animator::shared().setInstant(true); }
    std::shared_ptr<Recorder> recorder(const std::string& name) {
        return std::make_shared<Recorder>(name, log);
    }
    // Runs the run loop until nothing is pending.
    static void settle() { os::RunLoop::main().runUntilIdle(60); }
    // The log so far, emptied.
    Log take() {
        Log out = *log;
        log->clear();
        return out;
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
};
