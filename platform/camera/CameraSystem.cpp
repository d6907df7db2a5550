/*
 * Holds the state the cameras share: the device list, the video permission, the torch and the two
 * scenes. Loading a profile resets all of it and schedules the profile's scene changes, and view()
 * then combines scene, torch and faults into what a camera sees at the moment of the call. A
 * permission request waits in a list until a timed answer or answerPrompt() closes the prompt,
 * which settles the status and tells everyone waiting. One mutex guards this state; methods that
 * call each other release it first, except for scheduleAnswerLocked(), which expects it held.
 */
#include "camera/CameraSystem.h"

#include <algorithm>

#include "camera/CaptureDevice.h"
#include "hw/Battery.h"
#include "hw/Device.h"
#include "os/Queue.h"

namespace camera {

namespace {

// One camera per camera component, the back wide camera first (the default).
std::vector<hw::Profile::CameraSpec> camerasFromComponents(const hw::Profile& profile) {
    std::vector<hw::Profile::CameraSpec> out;
    auto has = [&](hw::Component c) { return profile.components.count(c) > 0; };
    auto add = [&](const char* type, const char* position, double aperture, double iso,
                   bool boost) {
        hw::Profile::CameraSpec spec;
        spec.type = type;
        spec.position = position;
        spec.aperture = aperture;
        spec.iso = iso;
        spec.lowLightBoost = boost;
        out.push_back(spec);
    };
    if (has(hw::Component::BackCamera)) add("wide", "back", 1.8, 50, true);
    if (has(hw::Component::TelephotoCamera)) add("telephoto", "back", 2.8, 64, false);
    if (has(hw::Component::UltraWideCamera)) add("ultraWide", "back", 2.4, 64, false);
    if (has(hw::Component::FrontCamera)) add("wide", "front", 2.2, 40, false);
    // A depth sensor yields a second front camera, listed after the wide one.
    if (has(hw::Component::FaceID)) add("depth", "front", 2.2, 40, false);
    return out;
}

Scene sceneFrom(const hw::Profile::CameraScene& s) {
    // The values are positional, so their order has to match the fields of Scene.
    return {s.brightness, s.torchReflection, s.face, s.faceDepth, s.backgroundDepth};
}

// A timeline change laid over a scene.
void applySceneChange(Scene& scene, const os::Value& v) {
    // Only a key that is present with a number takes effect, so a change can name one value and
    // leave the rest of the scene alone.
    if (auto it = v.find("brightness"); it != v.end() && it->is_number())
        scene.brightness = it->get<double>();
    if (auto it = v.find("torchReflection"); it != v.end() && it->is_number())
        scene.torchReflection = it->get<double>();
    if (auto it = v.find("faceDepth"); it != v.end() && it->is_number())
        scene.faceDepth = it->get<double>();
    if (auto it = v.find("backgroundDepth"); it != v.end() && it->is_number())
        scene.backgroundDepth = it->get<double>();
    // An object replaces the whole face, with missing coordinates read as 0; any other value, such
    // as null, takes the face away.
    if (auto it = v.find("face"); it != v.end()) {
        if (it->is_object()) {
            hw::Profile::CameraFace f;
            f.x = it->value("x", 0.0);
            f.y = it->value("y", 0.0);
            f.width = it->value("width", 0.0);
            f.height = it->value("height", 0.0);
            scene.face = f;
        } else {
            scene.face.reset();
        }
    }
}

}  // namespace

CameraSystem& CameraSystem::shared() {
    return hw::Device::current().service<CameraSystem>();
}

CameraSystem::CameraSystem(hw::Device& device) : device_(device) {}

CameraSystem::~CameraSystem() {
    // Scheduled changes hold `this`, so they are cancelled before the object goes.
    timeline_.cancel();
}

void CameraSystem::load(const hw::Profile& profile) {
    timeline_.cancel();
    // A camera list in the profile is taken as a whole; the components count only when that list
    // is empty.
    auto specs =
        profile.cameras.devices.empty() ? camerasFromComponents(profile) : profile.cameras.devices;
    // The new objects replace the whole list in one step below. A CaptureDevice kept from an
    // earlier load is then no longer in it, and its isConnected() turns false.
    std::vector<std::shared_ptr<CaptureDevice>> devices;
    for (size_t i = 0; i < specs.size(); ++i) {
        devices.push_back(std::make_shared<CaptureDevice>(
            specs[i], profile.name + ":camera:" + std::to_string(i)));
    }
    {
        std::lock_guard lock(mutex_);
        devices_ = std::move(devices);
        // Numbers above 3 are read as 3, Authorized.
        status_ = static_cast<AuthorizationStatus>(
            std::min(3, static_cast<int>(profile.cameras.authorization)));
        answer_ = profile.cameras.answer;
        answerDelay_ = profile.cameras.answerDelay;
        prompting_ = false;
        requests_ = 0;
        waiting_.clear();
        front_ = sceneFrom(profile.cameras.front);
        back_ = sceneFrom(profile.cameras.back);
        // These copies are not touched by later scene changes, which is what lets view() show a
        // stuck camera's old picture.
        loadedFront_ = front_;
        loadedBack_ = back_;
        torchMode_ = TorchMode::Off;
        torchLevel_ = 0;
    }
    for (const hw::Change& change : profile.cameras.timeline) {
        // A change that does not say "front" applies to the back scene.
        const bool front = change.values.value("position", std::string()) == "front";
        os::Value values = change.values;
        timeline_.add(change.at, [this, front, values] {
            std::lock_guard lock(mutex_);
            applySceneChange(front ? front_ : back_, values);
        });
    }
}

std::vector<std::shared_ptr<CaptureDevice>> CameraSystem::devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

AuthorizationStatus CameraSystem::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void CameraSystem::setAuthorizationStatus(AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void CameraSystem::setAuthorizationAnswer(std::optional<bool> granted) {
    std::lock_guard lock(mutex_);
    answer_ = granted;
    // Whenever the answer comes, it answers the prompt that waits for it.
    if (granted && !waiting_.empty() && !prompting_ &&
        status_ == AuthorizationStatus::NotDetermined)
        scheduleAnswerLocked(answerDelay_);
}

int CameraSystem::accessRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

namespace {

void tellCameraAnswer(std::function<void(bool)> handler, bool granted) {
    // Handlers run from a global queue because requestAccess() gets here with the mutex held, and
    // a handler may well call back into this class. An empty handler is skipped.
    if (handler) os::Queue::global().async([handler, granted] { handler(granted); });
}

}  // namespace

void CameraSystem::requestAccess(std::function<void(bool)> completion) {
    std::lock_guard lock(mutex_);
    // Requests made after the status is settled count too.
    ++requests_;
    if (status_ != AuthorizationStatus::NotDetermined) {
        tellCameraAnswer(std::move(completion), status_ == AuthorizationStatus::Authorized);
        return;
    }
    // An empty completion is queued as well, since isPromptShown() takes a non-empty list as the
    // sign of a prompt.
    waiting_.push_back(std::move(completion));
    // One prompt at a time; while nobody answers, the callers wait.
    if (prompting_ || !answer_) return;
    scheduleAnswerLocked(answerDelay_);
}

void CameraSystem::scheduleAnswerLocked(double delay) {
    // Set under the caller's lock, so a second request finds an answer already on its way and only
    // joins the list.
    prompting_ = true;
    os::runOnMain([this, delay] {
        timeline_.add(delay, [this] {
            bool granted;
            {
                std::lock_guard lock(mutex_);
                prompting_ = false;
                // The answer is read when the delay is over, so one set in the meantime counts. A
                // status settled in the meantime goes before it.
                granted = status_ == AuthorizationStatus::NotDetermined
                              ? answer_.value_or(false)
                              : status_ == AuthorizationStatus::Authorized;
            }
            // Called after the lock is released, because closePrompt() takes it again.
            closePrompt(granted);
        });
    });
}

void CameraSystem::closePrompt(bool granted) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(mutex_);
        // A status that was settled while the prompt was up is left as it is.
        if (status_ == AuthorizationStatus::NotDetermined)
            status_ = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        // Taking the list out under the lock means each caller is told once: if a tap and the
        // timed answer both get here, the second finds the list empty.
        waiting.swap(waiting_);
    }
    for (auto& handler : waiting) tellCameraAnswer(std::move(handler), granted);
}

bool CameraSystem::isPromptShown() const {
    std::lock_guard lock(mutex_);
    // Judged by who is waiting, not by `prompting_`, which is set only while an answer is
    // scheduled; a prompt that nobody answers counts as shown too.
    return !waiting_.empty() && status_ == AuthorizationStatus::NotDetermined;
}

bool CameraSystem::answerPrompt(bool granted) {
    if (!isPromptShown()) return false;
    // A timed answer still pending later finds the status settled and nobody waiting, so it
    // changes nothing.
    closePrompt(granted);
    return true;
}

Scene CameraSystem::scene(Position position) const {
    std::lock_guard lock(mutex_);
    return position == Position::Front ? front_ : back_;
}

void CameraSystem::setScene(Position position, const Scene& scene) {
    std::lock_guard lock(mutex_);
    (position == Position::Front ? front_ : back_) = scene;
}

void CameraSystem::setFace(Position position, std::optional<hw::Profile::CameraFace> face) {
    std::lock_guard lock(mutex_);
    (position == Position::Front ? front_ : back_).face = face;
}

// Limits the value to 0 ... 1 on the way in; setScene() and timeline changes store theirs as
// given, and view() limits the final result.
void CameraSystem::setBrightness(Position position, double brightness) {
    std::lock_guard lock(mutex_);
    (position == Position::Front ? front_ : back_).brightness = std::clamp(brightness, 0.0, 1.0);
}

bool CameraSystem::hasTorch() const {
    return device_.hasComponent(hw::Component::Torch);
}

TorchMode CameraSystem::torchMode() const {
    std::lock_guard lock(mutex_);
    return torchMode_;
}

float CameraSystem::torchLevel() const {
    std::lock_guard lock(mutex_);
    return torchLevel_;
}

void CameraSystem::setTorch(TorchMode mode, float level) {
    {
        // This scope ends before the battery is told, since torchOutput() locks the mutex itself.
        std::lock_guard lock(mutex_);
        torchMode_ = mode;
        // Other modes keep the level as given; torchOutput() limits it to 0 ... 1.
        torchLevel_ = mode == TorchMode::Off ? 0.0f : level;
    }
    // A phone's LED flash takes about a watt at full light.
    device_.battery().setLoad("torch", torchOutput());
}

double CameraSystem::torchOutput() const {
    if (!hasTorch()) return 0;
    const hw::Fault fault = device_.fault("torch");
    std::lock_guard lock(mutex_);
    // Auto lights only in the dark.
    const bool lit =
        torchMode_ == TorchMode::On || (torchMode_ == TorchMode::Auto && back_.brightness < 0.1);
    // At level 1 and a gain of 1, Auto gives 1 over a back scene of brightness 0.05 and 0 over one
    // of 0.25.
    return lit ? std::clamp(static_cast<double>(torchLevel_), 0.0, 1.0) * fault.gain() : 0.0;
}

SceneView CameraSystem::view(Position position, const std::string& part) const {
    const hw::Fault fault = device_.fault(part);
    // A frozen camera keeps showing the picture it had when the device loaded, unlit.
    const double torch = position == Position::Back && !fault.stuck ? torchOutput() : 0.0;
    Scene s = scene(position);
    if (fault.stuck) {
        std::lock_guard lock(mutex_);
        s = position == Position::Front ? loadedFront_ : loadedBack_;
    }
    SceneView v;
    v.dark = fault.dead;
    v.face = s.face;
    v.sensitivity = fault.gain();
    // Brightness 0.25 with a reflection of 0.5 under a full torch gives 0.25 + 1 * 0.5 = 0.75, and
    // a camera gain of 0.5 makes it 0.375. The gain here is the camera's own; the torch's is
    // already in `torch`.
    v.brightness =
        v.dark ? 0.0
               : std::clamp((s.brightness + torch * s.torchReflection) * fault.gain(), 0.0, 1.0);
    return v;
}

// Without noise the share is 0.01; a noise of 5 gives 0.06, and from 99 on the limit holds it at
// 1.
double CameraSystem::depthHoles() const {
    const hw::Fault fault = device_.fault("faceID");
    if (fault.dead) return 1.0;
    // A healthy sensor misses a few points (edges, dark spots); `noise` adds percent.
    return std::clamp(0.01 + fault.noise / 100.0, 0.0, 1.0);
}

}  // namespace camera
