#pragma once
// The measured work of the one-tap benchmarks, apart from their timing and scoring: scratch files
// written through to storage and read back from it, memory copies and JPEG encodes. The benchmark
// programs time the same work beside their plain counterparts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "gfx/Image.h"

class BenchmarkWork {
  public:
    BenchmarkWork() = delete;

    static constexpr uint64_t kMB = 1ULL << 20;

    // `megabytes` MB of the repeated 1,024-byte text "0123456789abcdef"...
    static std::string scratchData(size_t megabytes);
    // Fills `into` with that text.
    static void fillScratch(std::span<char> into);
    // Fills `into` with numbers drawn from `random`: a first block one by one, then copies of it
    // that double what is filled, as fillScratch does.
    static void fillRandom(std::span<double> into, std::mt19937& random);
    // Replaces the file with `data` and waits until it has reached the storage; false on failure.
    // Data on a 4,096-byte line goes to the storage straight from where it is; other data is
    // copied through an aligned block first.
    static bool writeThrough(const std::filesystem::path& path, std::span<const char> data);
    // Drops the file's pages from the page cache, so that a later read comes from the storage.
    static void evictFromCache(const std::filesystem::path& path);
    // Reads the whole file into `into` when it is on a 4,096-byte line and holds the file and one
    // block more (a direct read fills whole blocks), else into a buffer of its own; the number of
    // bytes read.
    static uint64_t readWhole(const std::filesystem::path& path, std::span<char> into = {});
    // Copies `count` doubles from `source` to `destination`, `times` times.
    static void copyTimes(const double* source, double* destination, size_t count, int times);
    // Encodes the image as JPEG of quality 0.5, `times` times; the bytes of the last encode.
    static size_t encodeTimes(const gfx::Image& image, int times);
    // Loads the bundle's picture `name` itself, then encodes it as encodeTimes does; false when
    // it could not be loaded (nothing is encoded), with why in `why`: the system's reason for the
    // file ("Too many open files", "No such file or directory"), or that it is no picture.
    static bool compressImage(const std::string& name, int times, std::string* why = nullptr);
};
