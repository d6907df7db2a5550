/*
 * Routes the session, captures what the microphone hears and measures it. A test calls
 * routeAudio() first and then makes a Recording, whose capture callback renders each block and
 * posts it to the main queue, where it joins the kept samples. Samples therefore arrive only while
 * the main loop runs. window() cuts a stretch out of them as floats for the amplitude, frequency
 * and level functions, which hold no state.
 */
#include "AudioTestSupport.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "os/Bundle.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace kvtest {

// A failed ASSERT leaves this function but not the test that called it, which goes on with the
// session partly routed.
void routeAudio(uint32_t options, const std::string& orientation) {
    auto& session = audio::AudioSession::sharedInstance();
    ASSERT_TRUE(session.setCategory(audio::Category::PlayAndRecord, options));
    if (!orientation.empty()) {
        auto inputs = session.availableInputs();
        ASSERT_FALSE(inputs.empty());
        ASSERT_EQ(inputs[0].type, hw::kPortBuiltInMic);
        ASSERT_TRUE(session.setPreferredDataSource(inputs[0], audio::dataSourceFor(orientation)));
        ASSERT_TRUE(session.setPreferredInput(inputs[0]));
    }
    // Activated last, so the route comes up with the category and the preferred input already
    // chosen.
    ASSERT_TRUE(session.setActive(true));
}

Recording::Recording(double rate) : rate_(rate), unit_(audio::CaptureUnit::make()) {
    auto& unit = *unit_;
    unit.enableIO(audio::Scope::Input, audio::kInputElement, true);
    unit.setStreamFormat(audio::Scope::Output, audio::kInputElement, audio::int16MonoFormat(rate));
    // The callback holds the state weakly. A block still queued on main when the Recording is gone
    // then finds nothing to lock and is dropped.
    std::weak_ptr<State> weak = state_;
    unit.setInputCallback([weak](audio::CaptureUnit& u, double sampleTime, uint32_t frames) {
        std::vector<int16_t> block(frames);
        // A block can be rendered only inside this callback, so the samples are copied out here.
        // The thread is looked at here too, since the task below runs on main.
        int32_t rc = u.render(audio::kInputElement, frames, block.data());
        const bool offMain = !os::isMainThread();
        const bool onLoopThread = os::RunLoop::main().isCurrentThread();
        // The kept state is changed on main alone, where the tests read it, so it needs no lock.
        os::Queue::main().async(
            [weak, block = std::move(block), frames, offMain, onLoopThread, rc, sampleTime] {
                auto state = weak.lock();
                if (!state || rc != 0) return;
                state->samples.insert(state->samples.end(), block.begin(), block.end());
                state->blocks.push_back(frames);
                state->sampleTimes.push_back(sampleTime);
                // One block that came in on main turns this false for good.
                state->offMain = state->offMain && offMain;
                state->onLoopThread = state->onLoopThread && onLoopThread;
            });
        return rc;
    });
    unit.initialize();
    // Kept and not asserted, so a test can look at the status itself.
    status_ = unit.start();
}

Recording::~Recording() {
    unit_->stop();
}

// Seconds become sample positions: 0.1 s at 352800 is sample 35280. The end is cut to what has
// arrived, so a window past it comes back shorter or empty. `from` must not be negative.
std::vector<float> Recording::window(double from, double to) const {
    const auto a = static_cast<size_t>(from * rate_);
    const auto b = std::min(samples().size(), static_cast<size_t>(to * rate_));
    std::vector<float> out;
    for (size_t i = a; i < b; ++i) out.push_back(static_cast<float>(samples()[i]) / 32768.0f);
    return out;
}

std::shared_ptr<audio::AudioPlayer> tonePlayer(const std::string& name) {
    auto path = os::Bundle::main().resourcePath(name, "mp3");
    EXPECT_TRUE(path) << name;
    return path ? audio::AudioPlayer::withContentsOfFile(*path) : nullptr;
}

double amplitudeAt(const std::vector<float>& x, double rate, double hz) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    // Solves the two normal equations of the fit, so the window need not hold whole cycles. Parts
    // of 0.3 sine and 0.4 cosine give 0.5, whatever the phase. Empty input makes the determinant 0
    // and returns 0.
    const double det = ss * cc - sc * sc;
    if (det <= 0) return 0;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::hypot(a, b);
}

// Needs at least four samples, so that bin 1 has a neighbour on either side.
double dominantFrequency(const std::vector<float>& x, double rate) {
    const int n = static_cast<int>(x.size());
    std::vector<float> in(x.begin(), x.end());
    // A Hann window keeps the peak narrow.
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] *=
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
    std::vector<fftwf_complex> out(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    std::vector<double> power(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        power[i] = out[i][0] * out[i][0] + out[i][1] * out[i][1];
    // Bin 0, the constant part, is left out, and the search stops before the last bin because the
    // refinement reads both neighbours.
    size_t best = 1;
    for (size_t i = 1; i + 1 < power.size(); ++i)
        if (power[i] > power[best]) best = i;
    // Parabolic refinement on the log power.
    const double a = std::log(power[best - 1] + 1e-30), b = std::log(power[best] + 1e-30),
                 c = std::log(power[best + 1] + 1e-30);
    // The top of a parabola through three points, in bins from the best one. Log powers 2, 4, 3
    // give -1 / -6, about 0.17 towards the higher side.
    const double shift = (a - c) / (2 * (a - 2 * b + c));
    return (static_cast<double>(best) + shift) * rate / n;
}

double rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

double toDb(double amplitude) {
    // The floor turns silence into -240 dB instead of minus infinity.
    return 20 * std::log10(std::max(amplitude, 1e-12));
}

}  // namespace kvtest
