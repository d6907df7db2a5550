/*
 * Does raw disk, memory and JPEG work and leaves the timing to its callers. The disk steps share
 * only a path: writeThrough fills the file, evictFromCache asks the kernel to forget its pages,
 * and readWhole then has to fetch them from storage rather than memory. Disk failures show up as
 * false or a low byte count.
 */
#include "flows/BenchmarkWork.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Closes the descriptor when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string BenchmarkWork::scratchData(size_t megabytes) {
    std::string block;
    for (int i = 0; i < 64; ++i) block += "0123456789abcdef";
    std::string data;
    data.reserve(megabytes * kMB);
    // The block is 64 * 16 = 1024 bytes, so 2 megabytes append 2048 blocks, 2,097,152 bytes.
    for (size_t i = 0; i < megabytes * 1024; ++i) data += block;
    return data;
}

bool BenchmarkWork::writeThrough(const std::filesystem::path& path, const std::string& data) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so each pass resumes at `done`.
        const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // Without the sync, success would only mean that the page cache had the data.
    return ::fdatasync(fd.get()) == 0;
}

// Syncs first because the kernel drops only clean pages; length 0 means up to the end of the file.
void BenchmarkWork::evictFromCache(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return;
    ::fdatasync(fd.get());
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

uint64_t BenchmarkWork::readWhole(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return 0;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // An unknown size gives an empty buffer, so the result is 0.
    std::vector<char> buffer(error ? 0 : size);
    uint64_t total = 0;
    while (total < buffer.size()) {
        const ssize_t n = ::read(fd.get(), buffer.data() + total, buffer.size() - total);
        if (n <= 0) break;
        total += static_cast<uint64_t>(n);
    }
    return total;
}

void BenchmarkWork::copyTimes(const double* source, double* destination, size_t count, int times) {
    for (int i = 0; i < times; ++i) std::memcpy(destination, source, count * sizeof(double));
}

// Returns the size of the last encoding, not the sum; 0 when `times` is 0.
size_t BenchmarkWork::encodeTimes(const gfx::Image& image, int times) {
    size_t bytes = 0;
    for (int i = 0; i < times; ++i) bytes = image.jpegData(0.5).size();
    return bytes;
}
