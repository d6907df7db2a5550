#pragma once
// Who judges a sampler's measurement: the one-tap run's own check, or the test screen that the
// check list opens. A part's verdict serves both; where their rules differ (how many samples, how
// many changes), the verdict says so for each.
enum class SampleUse { OneTap, Screen };
