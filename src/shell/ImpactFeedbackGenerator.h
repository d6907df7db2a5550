#pragma once
// A light, medium or heavy tap of the device's vibration motor: the platform's vibrator runs (and
// shakes the accelerometer); each impact is also recorded here (tests read the record).
#include <cstdint>
#include <memory>
#include <vector>

class ImpactFeedbackGenerator {
  public:
    // The impacts played, as one environment holds them.
    struct Record;
    static std::shared_ptr<Record> makeRecord();

    enum class Style { Light, Medium, Heavy };

    explicit ImpactFeedbackGenerator(Style style = Style::Medium) : style_(style) {}
    Style style() const { return style_; }
    void prepare() {}
    void impactOccurred();

    // Every impact since the last reset, oldest first.
    static std::vector<Style> recordedImpacts();
    static void resetRecord();

  private:
    Style style_;
};
