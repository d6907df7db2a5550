#pragma once
// The model quiz of the check list: which model this is and how much storage it has, four
// choices each from the device catalogue, then the device's facts. Passes only when both answers
// are right.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/ItemListTestViewController.h"

class SpecTestViewController : public ItemListTestViewController {
  public:
    static constexpr int32_t kOptionCount = 4;

    // One ranked model: its market name and how far it is from this device.
    struct Candidate {
        std::string marketName;
        float difference = 0;
    };
    // A uniform 32-bit number.
    using Draw = std::function<uint32_t()>;

    void startPressed() override;
    void questionDone() override;

    // Both questions, their options and the right answers, into `strings`.
    void generateQuestion(TestStrings& strings);
    bool checkAnswer() const;
    void getSpecInfo();
    std::string getBootTime() const;
    std::string getWakeUpTime() const;

    const std::array<int32_t, 2>& ansArray() const { return ansArray_; }

    // The catalogue's models with screen information, nearest to the identifier and market name
    // first; equally near ones in catalogue order.
    static std::vector<Candidate> rankCandidates(const std::string& ownMachRawName,
                                                 const std::string& ownMarketName);
    // Four consecutive powers of two (in GB) that contain `sizeGB`, for any size from 1 GB up:
    // the lowest is drawn from the window that keeps the options within 8G to 1024G where the size
    // allows it.
    static std::vector<uint64_t> storageOptions(uint64_t sizeGB, const Draw& draw);

  protected:
    void initString() override;
    int32_t stageCount() const override { return 5; }
    void runStage(int32_t stage) override;
    bool isPassed() const override { return checkAnswer(); }
    void setupListAtLoad() override;

  private:
    std::string specType_, specModel_, specResoluation_, specOs_, specBoot_, specWakeup_;
    uint64_t specSize_ = 0;
    std::array<int32_t, 2> ansArray_{-1, -1};
    bool checkQuestionSatuts_ = false;
};
