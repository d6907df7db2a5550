#pragma once
// The strict audio test of the speaker, the earpiece and the microphones: it runs the basic sound
// operator (which partner devices work at all), then the strict frequency operator (four
// frequencies swept over the volume steps against the audio standard), plots every play on a
// decibel-over-volume chart with a line per frequency and marks each frequency as its sweep ends.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/TestProViewController.h"
#include "os/Timer.h"
#include "os/Value.h"

class CheckOperator;
class MCChart2DData;
class MCChart2DView;

class FrequencyProTestViewController : public TestProViewController {
  public:
    static constexpr int32_t kItemNumber = 4;
    // Series 0 to 3 are the frequencies; series 4 is the legend entry of failed plays.
    static constexpr size_t kSeriesCount = 5;

    // The screen of a frequency test type (0 speaker ... 7 back microphone).
    static std::shared_ptr<FrequencyProTestViewController> initWIthFrequencyTestType(
        int64_t frequencyTestType);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void startPressed();
    void nextStage();
    void endPressed();
    void closePressed() override;
    void stopTest() override;
    bool respondsToMonitorExamSetting() const override { return true; }
    void monitorExamSetting(const std::string& setting) override;
    std::optional<std::string> stringForExamSettingInfo() const override;

    void initString();
    void ChkHeadset();
    std::shared_ptr<CheckOperator> setupFrequencyOperator();
    std::vector<CheckType> getPreferredAssociatedTestIDWithBasicTestID_soundSource(
        CheckType basicTestID, bool soundSource) const;
    void drawChart();
    void testFailedDirectly();
    // The console's demo run: the bundle's recorded run drawn without the operators.
    void createFakeData();
    void checkSoundRawData();
    static constexpr double kDemoPointInterval = 0.25;

    // What the operators call back with.
    void basicCompletion(CheckScore score);
    void strictCompletion(CheckScore score, std::string comment);
    void plotLastRecord(const os::Value& rawData);
    // What a failed strict run says: the parts, the first play outside the standard (level,
    // frequency, volume, how far out, the band) and how many plays were; empty without one.
    static std::string failedPlaysReason(const os::Value& rawData);
    // One strict run between an output and a microphone: whether each play it judged lay within
    // the standard, and how far from the standard's means the microphone heard the output.
    struct Measure {
        CheckType source = CheckTypeNone;
        CheckType microphone = CheckTypeNone;
        bool met = false;     // no judged play fell outside its band
        bool judged = false;  // at least one play had a band
        double offset = 0;    // mean of (level - MEAN) over the judged plays
        double sd = 0;        // mean SD of the judged plays
        os::Value raw;
    };
    static Measure measureOf(CheckType source, CheckType microphone, const os::Value& raw);
    // The next pair to play, or the verdict once the measures tell the parts apart. A run that
    // fails does not say which of its two parts is wanting: a part passes only on a sweep through
    // it that lay within the standard (its own, or one measured again through a partner). One
    // that fails is named the weak part where a partner of it is cleared by another part; where
    // nothing is, its reason says the parts could not be told apart and what each heard.
    // `outputs` and `microphones` are the parts to sweep through, in order; an output's test
    // lists itself first.
    struct Step {
        std::optional<std::pair<CheckType, CheckType>> next;  // output, microphone
        bool passed = false;
        std::string reason;   // a failure's words, when the measures give them
        size_t shown = 0;     // the measure the screen shows
        bool untold = false;  // failed where nothing tells the outputs from the microphones
    };
    static Step judge(CheckType basic, const std::vector<Measure>& measures,
                      const std::vector<CheckType>& partners,
                      const std::vector<CheckType>& microphones);
    // What a failed basic check of `basic` measured, from its records (check type, score,
    // comment and whether a tone was heard through it, of each part it played or listened
    // through): which part played to which, and whether the tones were heard at all or only too
    // quietly. `swept`: the sweeps went on after it, so it does not say that no volume was
    // judged.
    static std::string basicFailureReason(CheckType basic, const os::Value& records,
                                          bool swept = false);
    // Whether a failed basic check of `basic` heard its tones, only too quietly: the part may
    // be sound and its partners weak, so the sweeps decide.
    static bool basicCheckHeardTooQuietly(CheckType basic, const os::Value& records);

    // ---- state for tests ----
    int64_t frequencyTestType() const { return frequencyTestType_; }
    CheckType basicCheckType() const { return basicCheckType_; }
    int32_t stage() const { return stage_; }
    const std::array<CheckScore, 4>& frequencyScores() const { return frequencyScores_; }
    const std::shared_ptr<MCChart2DView>& chartView() const { return chartView_; }
    const std::vector<std::shared_ptr<MCChart2DData>>& dataArray() const { return dataArray_; }
    const std::map<CheckType, bool>& audioDeviceStates() const { return audioDeviceStates_; }
    void setAudioDeviceStates(std::map<CheckType, bool> states) {
        audioDeviceStates_ = std::move(states);
    }
    int32_t testScore() const { return testScore_; }
    // The strict operator's raw-data record as last seen.
    const os::Value& soundRawData() const { return soundRawData_; }
    // The points plotted on each series (for tests and the log).
    const std::array<std::vector<gfx::Point>, 4>& plotted() const { return plotted_; }

  private:
    std::shared_ptr<CheckOperator> setupFrequencyOperator(CheckType type, bool plots);
    // Whether a failed strict run is measured again through other parts.
    bool crossChecks() const;
    void startMeasure(std::pair<CheckType, CheckType> pair);
    // The built-in microphones that listen to `source`, in the order they are tried.
    static std::vector<CheckType> microphonesHearing(CheckType source);
    void showRefusalAlert();
    bool headsetStateRight() const;

    int64_t frequencyTestType_ = 0;
    CheckType basicCheckType_ = 0;
    int32_t itemNumber_ = kItemNumber;
    int32_t stage_ = -1;
    std::map<CheckType, bool> audioDeviceStates_;
    std::shared_ptr<CheckOperator> strictCheckOperator_;
    std::vector<Measure> measures_;
    std::pair<CheckType, CheckType> measuring_{CheckTypeNone, CheckTypeNone};
    // The parts the judgement sweeps through, in order: those the basic check found sound.
    std::vector<CheckType> outputs_;
    std::vector<CheckType> microphones_;
    // What a basic check that heard the part too quietly said, for a verdict the sweeps cannot
    // settle; empty when it passed.
    std::string basicHeard_;
    bool stopped_ = false;
    os::Value soundRawData_;
    std::array<CheckScore, 4> frequencyScores_{};
    std::vector<std::shared_ptr<MCChart2DData>> dataArray_;
    std::array<std::vector<gfx::Point>, 4> plotted_;
    std::shared_ptr<MCChart2DView> chartView_;
    os::TimerSlot headphoneTimer_;
    bool headsetWasRight_ = false;
    bool useFakeData_ = false;
    bool appeared_ = false;
    TestStrings strDict_;
};
