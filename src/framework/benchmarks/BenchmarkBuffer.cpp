#include "framework/benchmarks/BenchmarkBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

BenchmarkBuffer::BenchmarkBuffer(size_t bytes) {
    if (bytes == 0) return;
    const size_t length = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    // Over-map by one alignment unit and trim, so that the kept range starts on a huge-page line.
    const size_t over = length + kAlignment;
    void* mapped =
        ::mmap(nullptr, over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    auto* raw = static_cast<char*>(mapped);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    char* aligned = raw + ((kAlignment - address % kAlignment) % kAlignment);
    if (aligned > raw) ::munmap(raw, static_cast<size_t>(aligned - raw));
    char* end = aligned + length;
    if (raw + over > end) ::munmap(end, static_cast<size_t>(raw + over - end));
#ifdef MADV_HUGEPAGE
    ::madvise(aligned, length, MADV_HUGEPAGE);  // a hint: refused where huge pages are off
#endif
    // One write per small page brings in every page (a whole huge page at its first write).
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (size_t offset = 0; offset < length; offset += page)
        *static_cast<volatile char*>(aligned + offset) = 0;
    data_ = aligned;
    size_ = bytes;
    mapped_ = length;
}

BenchmarkBuffer::~BenchmarkBuffer() {
    release();
}

BenchmarkBuffer::BenchmarkBuffer(BenchmarkBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

BenchmarkBuffer& BenchmarkBuffer::operator=(BenchmarkBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void BenchmarkBuffer::release() {
    if (data_ != nullptr) ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}
