// Cost of reading a hostile page and laying out text with a word the engine must split: both
// linear in the page's length.
#include <benchmark/benchmark.h>

#include <string>

#include "gfx/Text.h"
#include "ui/HtmlDocument.h"

namespace {

// Whole script elements are appended until the page holds at least `bytes`, so it can run over by
// up to 19: asking for 16384 gives 16 + 819 * 20 = 16396.
std::string scriptPage(size_t bytes) {
    std::string page = "<title>t</title>";
    while (page.size() < bytes) page += "<SCRIPT>x()</script>";
    return page;
}

void BM_ParseScriptPage(benchmark::State& state) {
    const std::string page = scriptPage(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ui::HtmlDocument::parse(page));
    // Throughput counts the page's real size, while the complexity fit below uses the requested
    // one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseScriptPage)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity(benchmark::oN);

void BM_LayOutLongWord(benchmark::State& state) {
    // One word without a space leaves no break opportunity, so fitting it into the width of 320
    // means splitting inside the word.
    const std::string word(static_cast<size_t>(state.range(0)), 'w');
    gfx::TextLayoutOptions options;
    options.font = gfx::Font::systemFont(16);
    options.numberOfLines = 0;
    for (auto _ : state) benchmark::DoNotOptimize(gfx::measureText(word, 320, options));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayOutLongWord)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 14)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
