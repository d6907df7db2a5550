#pragma once
// Names and folds of the check types; class operations only, no state.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/CheckTypes.h"

class TestUtil {
  public:
    TestUtil() = delete;

    // Localised title; "Unknown" (not localised) for a check type without a title key.
    static std::string getTestName(CheckType type);
    // The localisation key behind getTestName, or nullopt.
    static std::optional<std::string> titleKeyOfCheckType(CheckType type);
    // Exam-log name; "" for check types without one.
    static std::string getLogTestName(CheckType type);

    static CheckType basicCheckType(CheckType type);
    static CheckType strictCheckType(CheckType type);

    static CameraType cameraTypeFromCheckType(CheckType type);
    static FrequencyTestType frequencyTestTypeFromCheckType(CheckType type);
    static CheckType basicCheckTypeFromFrequencyTestType(FrequencyTestType type);
    // Name of a frequency test type 0..8; nullopt for any other value.
    static std::optional<std::string> stringFromFrequencyTestType(FrequencyTestType type);
    static std::string stringFromChannelCheckType(ChannelCheckType type);

    // 17 FFT bin frequencies (k * 44100 / 4096 Hz).
    static std::vector<double> getFrequenciesCheckList();
    // 1000, 1500, ... 9000 Hz.
    static std::vector<int> getFrequenciesTargetList();

    // Reads the whole address on a background queue and reports, on that queue, whether the
    // contents arrived without error within 5 seconds.
    static void checkInternetConnection_withCompletion(const std::string& address,
                                                       std::function<void(bool)> completion);
};
