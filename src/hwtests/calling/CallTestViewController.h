#pragma once
// The calling and SIM test of the check list: the SIM's carrier facts from the telephony service,
// the carrier's network name from the shipped carrier table, the radio technology and whether the
// carrier allows internet calls. Passes when the SIM carries complete carrier information; a pass
// stores the SIM's facts.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/ItemListTestViewController.h"

class CallTestViewController : public ItemListTestViewController {
  public:
    void viewDidLoad() override;
    void getCarrierInfo();

    const std::string& carrierName() const { return carrierName_; }
    const std::string& carrierNetwork() const { return carrierNetwork_; }
    const std::string& carrierRAT() const { return carrierRAT_; }
    const std::string& carrierVOIP() const { return carrierVOIP_; }
    bool isPass() const { return isPass_; }

    // The network name of the carrier-table row for the codes; "-" when there is none.
    static std::string networkNameOf(const std::string& mcc, const std::string& mnc);
    // The radio technology without its prefix; "-" when the value does not carry the prefix.
    static std::string radioTechnologyName(const std::string& value);

  protected:
    void initString() override;
    int32_t stageCount() const override { return 4; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return isPass_; }
    std::optional<std::string> failureMessage() const override;
    void endPressed() override;

  private:
    std::string carrierName_ = "-", carrierMCC_ = "-", carrierMNC_ = "-", carrierISO_ = "-",
                carrierRAT_ = "-", carrierVOIP_ = "-", carrierNetwork_ = "-";
    bool isPass_ = true;
};
