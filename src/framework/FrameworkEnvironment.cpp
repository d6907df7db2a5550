/*
 * Holds the four slots behind one pointer, so code that includes the header needs none of the
 * image, audio or camera headers.
 */
#include "framework/FrameworkEnvironment.h"

#include "framework/CustomImageMaker.h"
#include "framework/audio/AudioController.h"
#include "framework/audio/PitchDetector.h"
#include "framework/sampling/TorchCamera.h"
#include "os/EnvironmentSlot.h"

struct FrameworkEnvironment::Slots {
    template <typename T>
    using Slot = os::EnvironmentSlot<T>;

    Slot<CustomImageMaker> imageMaker;
    Slot<PitchDetector::FftSetup> fftSetup{PitchDetector::makeFftSetup};
    Slot<AudioController::Shared> audioController{AudioController::makeShared};
    Slot<torchcamera::PreviewSetting> torchPreview;
};

FrameworkEnvironment::FrameworkEnvironment() : slots_(std::make_unique<Slots>()) {}

// Defaulted here, where Slots is complete, because unique_ptr must see the whole type to delete
// it.
FrameworkEnvironment::~FrameworkEnvironment() = default;
