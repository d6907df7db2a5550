// Cost of redacting a log line, by its length: linear, whatever the line is made of.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "os/EnvironmentSlot.h"
#include "os/LogSecrets.h"
#include "os/LogText.h"

namespace {

// A JSON reply of about `bytes` bytes whose text names "key" throughout, with one secret.
std::string replyLine(size_t bytes) {
    std::string line = R"({"password":"hunter2","note":")";
    while (line.size() < bytes) line += "key token=1 ";
    return line + R"("})";
}

// JSON text inside JSON strings, all quotes and backslashes.
std::string escapedLine(size_t bytes) {
    std::string line = R"({"a":")";
    while (line.size() < bytes) line += R"({\"pin\":\"1\",\"b\":\"\\\"x\\\"\"})";
    return line + R"("})";
}

// A reply whose members are named in other letters, each name looked at as such a name is.
std::string otherLettersLine(size_t bytes) {
    std::string line = R"({"пароль":"hunter2")";
    while (line.size() < bytes) line += R"(,"имя":"Анна","状态：":"正常")";
    return line + "}";
}

void BM_RedactReply(benchmark::State& state) {
    const std::string line = replyLine(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(os::redactSecrets(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RedactReply)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

void BM_RedactNestedJSON(benchmark::State& state) {
    const std::string line = escapedLine(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(os::redactSecrets(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RedactNestedJSON)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);

void BM_RedactOtherLetters(benchmark::State& state) {
    const std::string line = otherLettersLine(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(os::redactSecrets(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RedactOtherLetters)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);

// The same lines with every held value in place: the app's own secrets, and a flood of values
// replies named as secrets, more than are kept.
class HeldSecrets : public benchmark::Fixture {
  public:
    void SetUp(benchmark::State&) override {
        slot_ = std::make_unique<os::EnvironmentSlot<os::LogSecrets>>();
        os::LogSecrets& secrets = slot_->get();
        for (const char* own : {"hunter2-own-password", "member-token-0123456789abcdef",
                                "mail-token-fedcba9876543210", "device-key-\x01\x02\xfe\xff"})
            secrets.addOwn(own);
        for (int i = 0; i < 1000; ++i) secrets.add("filler-token-" + std::to_string(i));
    }
    void TearDown(benchmark::State&) override { slot_.reset(); }

  private:
    std::unique_ptr<os::EnvironmentSlot<os::LogSecrets>> slot_;
};

BENCHMARK_DEFINE_F(HeldSecrets, RedactReply)(benchmark::State& state) {
    const std::string line = replyLine(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(os::redactSecrets(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK_REGISTER_F(HeldSecrets, RedactReply)
    ->RangeMultiplier(16)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);

BENCHMARK_DEFINE_F(HeldSecrets, RedactNestedJSON)(benchmark::State& state) {
    const std::string line = escapedLine(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(os::redactSecrets(line));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK_REGISTER_F(HeldSecrets, RedactNestedJSON)
    ->RangeMultiplier(16)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
