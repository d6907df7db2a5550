// The Tester's answers to the system's prompts and sheets, which the modules above the UI raise:
// permissions, the NFC reading sheet, the fingerprint prompt.
#include <optional>

#include "audio/AudioSession.h"
#include "biometrics/Biometry.h"
#include "camera/CameraSystem.h"
#include "hw/Device.h"
#include "hw/Location.h"
#include "motion/MotionAccess.h"
#include "photos/PhotoLibrary.h"
#include "radios/Nfc.h"
#include "tester/Tester.h"

namespace ui {

namespace {

// The service is fetched from the current device on each call rather than kept, so the answers go
// to whichever device is current.
biometrics::Biometry& testerBiometry() {
    return hw::Device::current().service<biometrics::Biometry>();
}

}  // namespace

void Tester::takeOverPrompts() {
    acted();
    // An empty answer clears what answerPermissionPrompts set in advance, leaving the permission
    // prompts to be answered one by one. The NFC sheet and the fingerprint prompt have no such
    // stored answer here, so a switch hands them to the person instead.
    hw::Device::current().location().setAuthorizationAnswer(std::nullopt);
    audio::AudioSession::sharedInstance().setRecordPermissionAnswer(std::nullopt);
    camera::CameraSystem::shared().setAuthorizationAnswer(std::nullopt);
    hw::Device::current().service<motion::MotionAccess>().setAnswer(std::nullopt);
    hw::Device::current().service<photos::PhotoLibrary>().setAuthorizationAnswer(std::nullopt);
    radios::NfcReader::current().setPersonAnswers(true);
    testerBiometry().setPersonAnswers(true);
}

void Tester::answerPermissionPrompts(bool allow) {
    acted();
    // These answers are set ahead of time, for prompts yet to come; answerCameraPrompt and
    // answerMicrophonePrompt deal with one that is up. Allowing location grants use while the app
    // is in use, not at all times. The NFC sheet and the fingerprint prompt are left as they were.
    hw::Device::current().location().setAuthorizationAnswer(
        allow ? hw::AuthorizationStatus::AuthorizedWhenInUse : hw::AuthorizationStatus::Denied);
    audio::AudioSession::sharedInstance().setRecordPermissionAnswer(allow);
    camera::CameraSystem::shared().setAuthorizationAnswer(allow);
    hw::Device::current().service<motion::MotionAccess>().setAnswer(
        allow ? motion::MotionAuthorization::Authorized : motion::MotionAuthorization::Denied);
    hw::Device::current().service<photos::PhotoLibrary>().setAuthorizationAnswer(
        allow ? photos::AuthorizationStatus::Authorized : photos::AuthorizationStatus::Denied);
}

bool Tester::isCameraPromptShowing() const {
    return camera::CameraSystem::shared().isPromptShown();
}

bool Tester::answerCameraPrompt(bool allow) {
    acted();
    return camera::CameraSystem::shared().answerPrompt(allow);
}

bool Tester::isMicrophonePromptShowing() const {
    return audio::AudioSession::sharedInstance().isRecordPromptShown();
}

bool Tester::answerMicrophonePrompt(bool allow) {
    acted();
    return audio::AudioSession::sharedInstance().answerRecordPrompt(allow);
}

bool Tester::isNfcSheetShowing() const {
    return radios::NfcReader::current().isSheetShown();
}

std::string Tester::nfcSheetMessage() const {
    return radios::NfcReader::current().sheetMessage();
}

bool Tester::holdNfcTag() {
    acted();
    const auto tags = radios::NfcReader::current().tags();
    // The first tag the reader lists is held, through the overload that takes bytes and checks for
    // the sheet. With no tags the result is false and the reader is not touched.
    return !tags.empty() && holdNfcTag(tags.front().message);
}

bool Tester::holdNfcTag(const std::string& bytes) {
    acted();
    radios::NfcReader& reader = radios::NfcReader::current();
    // A tag is only presented while the sheet is up. True means that it was held to the reader,
    // not that the app accepted what it read.
    if (!reader.isSheetShown()) return false;
    reader.holdTag(bytes);
    return true;
}

bool Tester::cancelNfcSheet() {
    acted();
    radios::NfcReader& reader = radios::NfcReader::current();
    // Without a sheet there is nothing to cancel, and false tells the caller so.
    if (!reader.isSheetShown()) return false;
    reader.cancelSheet();
    return true;
}

bool Tester::isFingerprintPromptShowing() const {
    return testerBiometry().isPromptShown();
}

bool Tester::touchFingerprintSensor(bool enrolledFinger) {
    acted();
    // Passing false presents a finger the device does not know, to try the path where recognition
    // fails.
    return testerBiometry().presentToSensor(enrolledFinger);
}

bool Tester::cancelFingerprintPrompt() {
    acted();
    return testerBiometry().cancelPrompt();
}

}  // namespace ui
