/*
 * Plays a decoded sound by placing it on the acoustic model's time line as an emission, with no
 * thread feeding samples. While playing, the position is worked out from the clock: position_ plus
 * the time since startClock_ times the rate. A jump or a change of the heard rate goes through
 * startLocked, which replaces the emission and sets a new end timer. Methods ending in Locked
 * expect mutex_ to be held.
 */
#include "audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "os/Clock.h"
#include "os/Queue.h"

namespace audio {

std::shared_ptr<AudioPlayer> AudioPlayer::withContentsOfFile(const std::filesystem::path& path,
                                                             std::string* error) {
    if (SoundFiles* files = SoundFiles::current()) {
        auto sound = files->open(path, error);
        return sound ? std::make_shared<AudioPlayer>(std::move(sound)) : nullptr;
    }
    auto pcm = decodeMp3(path, error);
    if (!pcm) return nullptr;
    return std::make_shared<AudioPlayer>(std::make_shared<const Pcm>(std::move(*pcm)));
}

AudioPlayer::AudioPlayer(std::shared_ptr<const Pcm> pcm)
    : AudioPlayer(std::make_shared<DecodedSound>(std::move(pcm))) {}

AudioPlayer::AudioPlayer(std::shared_ptr<DecodedSound> sound)
    : sound_(std::move(sound)), pcm_(sound_->pcm()) {}

AudioPlayer::~AudioPlayer() {
    std::lock_guard lock(mutex_);
    silenceLocked();
}

void AudioPlayer::setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

double AudioPlayer::effectiveRateLocked() const {
    return enableRate_ ? rate_ : 1.0;
}

// Started at 1 s with rate 2 and 3 s gone by, this gives 1 + 3 * 2 = 7 s. The cap at the duration
// matters while the end timer has yet to run.
double AudioPlayer::positionLocked(double now) const {
    if (!playing_) return position_;
    return std::min(pcm_->duration(), position_ + (now - startClock_) * effectiveRateLocked());
}

std::shared_ptr<const Pcm> AudioPlayer::stretchedLocked(double rate) {
    return sound_->stretched(rate);
}

bool AudioPlayer::prepareToPlay() {
    std::lock_guard lock(mutex_);
    stretchedLocked(effectiveRateLocked());
    return true;
}

void AudioPlayer::silenceLocked() {
    if (model_ && emission_) model_->removeEmission(emission_);
    emission_ = 0;
}

void AudioPlayer::startLocked(double now) {
    // The old emission goes first, while model_ is still the model that issued its id.
    silenceLocked();
    const double rate = effectiveRateLocked();
    if (position_ >= pcm_->duration()) position_ = 0;
    startClock_ = now;
    model_ = &AcousticModel::current();
    // Frame f of the stretched sound holds the sound's second f * rate / sampleRate.
    emission_ = model_->addEmission(stretchedLocked(rate), now - position_ / rate, volume_, pan_);
    const uint64_t generation = ++generation_;
    // From 3 s into a 10 s sound at rate 2, started at clock time 100, the emission's start is 100
    // - 1.5 = 98.5 and the end comes (10 - 3) / 2 = 3.5 s from now.
    const double left = (pcm_->duration() - position_) / rate;
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    // endTimer_ is touched on main only, so it is set there. The weak pointers keep a waiting
    // timer from holding the player alive.
    os::runOnMain([weak, generation, left] {
        auto self = weak.lock();
        if (!self) return;
        self->endTimer_ = os::Timer::once(left, [weak, generation](os::Timer&) {
            if (auto player = weak.lock()) player->finished(generation);
        });
    });
}

bool AudioPlayer::play() {
    std::lock_guard lock(mutex_);
    if (playing_) return true;
    playing_ = true;
    startLocked(os::Clock::shared().now());
    return true;
}

void AudioPlayer::pause() {
    std::lock_guard lock(mutex_);
    if (!playing_) return;
    // Must come before playing_ is cleared, as positionLocked then returns the stored position.
    position_ = positionLocked(os::Clock::shared().now());
    playing_ = false;
    // The end timer is left alone; the new generation makes its call to finished() do nothing.
    ++generation_;
    silenceLocked();
}

// Keeps the position, so a later play() goes on from here and does not start over.
void AudioPlayer::stop() {
    pause();
}

void AudioPlayer::finished(uint64_t generation) {
    std::shared_ptr<AudioPlayerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !playing_) return;
        playing_ = false;
        position_ = 0;
        silenceLocked();
        delegate = delegate_.lock();
    }
    // Called with the lock released, since a delegate that calls back into the player would
    // otherwise block on mutex_.
    if (delegate) delegate->audioPlayerDidFinishPlaying_successfully(*this, true);
}

bool AudioPlayer::isPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

float AudioPlayer::volume() const {
    std::lock_guard lock(mutex_);
    return volume_;
}

void AudioPlayer::setVolume(float volume) {
    std::lock_guard lock(mutex_);
    if (!std::isfinite(volume)) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (model_ && emission_) model_->updateEmission(emission_, volume_, pan_);
}

float AudioPlayer::pan() const {
    std::lock_guard lock(mutex_);
    return pan_;
}

void AudioPlayer::setPan(float pan) {
    std::lock_guard lock(mutex_);
    if (!std::isfinite(pan)) return;
    pan_ = std::clamp(pan, -1.0f, 1.0f);
    if (model_ && emission_) model_->updateEmission(emission_, volume_, pan_);
}

bool AudioPlayer::enableRate() const {
    std::lock_guard lock(mutex_);
    return enableRate_;
}

void AudioPlayer::setEnableRate(bool enable) {
    std::lock_guard lock(mutex_);
    if (enableRate_ == enable) return;
    const double now = os::Clock::shared().now();
    // Taken while the old setting still holds, so the time already played is counted at the rate
    // it was heard at.
    position_ = positionLocked(now);
    enableRate_ = enable;
    if (playing_) startLocked(now);
}

float AudioPlayer::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

void AudioPlayer::setRate(float rate) {
    std::lock_guard lock(mutex_);
    if (!std::isfinite(rate)) return;
    rate = std::clamp(rate, 0.5f, 2.0f);
    if (rate == rate_) return;
    const double now = os::Clock::shared().now();
    position_ = positionLocked(now);
    rate_ = rate;
    if (playing_ && enableRate_) startLocked(now);
}

double AudioPlayer::currentTime() const {
    std::lock_guard lock(mutex_);
    return positionLocked(os::Clock::shared().now());
}

void AudioPlayer::setCurrentTime(double seconds) {
    std::lock_guard lock(mutex_);
    if (!std::isfinite(seconds)) return;
    // Seeking to the very end while playing wraps to the start, because startLocked resets a
    // position at the duration.
    position_ = std::clamp(seconds, 0.0, pcm_->duration());
    if (playing_) startLocked(os::Clock::shared().now());
}

double AudioPlayer::duration() const {
    return pcm_->duration();
}

double AudioPlayer::sampleRate() const {
    return pcm_->sampleRate;
}

}  // namespace audio
