// Cost of redacting a log line, by its length: linear, whatever the line is made of.
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK_MAIN();
