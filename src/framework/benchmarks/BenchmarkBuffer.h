#pragma once
// Memory for the benchmarks' timed work, mapped and touched before the timing starts: a first touch
// of a fresh page costs far more than the copy or I/O that is being measured. Aligned to 2 MiB and
// advised to use huge pages where the system has them, so touching it takes few faults.
#include <cstddef>
#include <span>

class BenchmarkBuffer {
  public:
    static constexpr size_t kAlignment = size_t{2} << 20;

    BenchmarkBuffer() = default;
    // `bytes` zeroed bytes, every page already touched; empty when the memory cannot be had.
    explicit BenchmarkBuffer(size_t bytes);
    ~BenchmarkBuffer();
    BenchmarkBuffer(BenchmarkBuffer&& other) noexcept;
    BenchmarkBuffer& operator=(BenchmarkBuffer&& other) noexcept;
    BenchmarkBuffer(const BenchmarkBuffer&) = delete;
    BenchmarkBuffer& operator=(const BenchmarkBuffer&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    size_t size() const { return size_; }
    std::span<char> bytes() { return {data_, size_}; }
    std::span<const char> bytes() const { return {data_, size_}; }
    // The buffer as whole elements of T (T trivially copyable; the buffer is aligned for it).
    template <typename T>
    std::span<T> as() {
        return {reinterpret_cast<T*>(data_), size_ / sizeof(T)};
    }

  private:
    void release();

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
};
