#pragma once
// The ring/silent switch detector: one shared detector. The change block installed is called on
// the main thread at each change of the switch (true: silent); the state found at installation is
// not reported, and installing no block stops the reports.
#include <functional>
#include <memory>
#include <mutex>

#include "hw/Device.h"

namespace buttons {

class MuteSwitchDetector : public hw::DeviceService {
  public:
    using ChangeBlock = std::function<void(bool silent)>;

    explicit MuteSwitchDetector(hw::Device& device);
    void load(const hw::Profile& profile) override;

    static MuteSwitchDetector& sharedDetector();

    void setChangeBlock(ChangeBlock block);
    bool hasChangeBlock() const;

    // The switch's sensor saw a change (Buttons calls this).
    void switched(bool silent);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<ChangeBlock> block_;
};

}  // namespace buttons
