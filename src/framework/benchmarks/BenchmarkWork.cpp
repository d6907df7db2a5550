#include "framework/benchmarks/BenchmarkWork.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "os/FileDescriptor.h"
#include "os/Sandbox.h"

namespace {

using os::FileDescriptor;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using AlignedBlock = std::unique_ptr<char, FreeDeleter>;

// Direct I/O wants block-aligned buffers, offsets and sizes.
constexpr size_t kBlock = 4096;
constexpr size_t kChunk = 8 * BenchmarkWork::kMB;

AlignedBlock alignedBlock(size_t size) {
    const size_t rounded = std::max(kBlock, (size + kBlock - 1) / kBlock * kBlock);
    return AlignedBlock(static_cast<char*>(std::aligned_alloc(kBlock, rounded)));
}

bool isAligned(const char* p) {
    return reinterpret_cast<uintptr_t>(p) % kBlock == 0;
}

void dropDirect(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
}

// Writes all of it; a file system that refuses direct writes (EINVAL) gets buffered ones.
bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL && (::fcntl(fd, F_GETFL) & O_DIRECT)) {
            dropDirect(fd);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Direct I/O when the file system has it (the time is then the storage's, not the page cache's);
// buffered otherwise, as on tmpfs. Only a regular file of its own is opened either way: a link,
// pipe or device at the name (or a link on the way) is refused, never followed or waited on.
FileDescriptor openDirectOrBuffered(const std::filesystem::path& path, int flags) {
    FileDescriptor fd = os::file::openRegular(path, flags | O_DIRECT);
    if (fd || errno != EINVAL) return fd;
    return os::file::openRegular(path, flags);
}

}  // namespace

std::string BenchmarkWork::scratchData(size_t megabytes) {
    std::string data(megabytes * kMB, '\0');
    fillScratch(data);
    return data;
}

void BenchmarkWork::fillScratch(std::span<char> into) {
    if (into.empty()) return;
    static constexpr char kText[] = "0123456789abcdef";
    constexpr size_t kTextLength = sizeof kText - 1;
    const size_t start = std::min(into.size(), kTextLength);
    std::memcpy(into.data(), kText, start);
    // Doubles what is filled with each copy, so that even an unoptimised build is quick.
    for (size_t filled = start; filled < into.size();) {
        const size_t n = std::min(filled, into.size() - filled);
        std::memcpy(into.data() + filled, into.data(), n);
        filled += n;
    }
}

void BenchmarkWork::fillRandom(std::span<double> into, std::mt19937& random) {
    constexpr size_t kDrawn = 4096;
    const size_t start = std::min(into.size(), kDrawn);
    for (size_t i = 0; i < start; ++i) into[i] = static_cast<double>(random());
    for (size_t filled = start; filled < into.size();) {
        const size_t n = std::min(filled, into.size() - filled);
        std::memcpy(into.data() + filled, into.data(), n * sizeof(double));
        filled += n;
    }
}

bool BenchmarkWork::writeThrough(const std::filesystem::path& path, std::span<const char> data) {
    const FileDescriptor fd = openDirectOrBuffered(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!fd) return false;
    const size_t whole = data.size() / kBlock * kBlock;
    if (whole > 0 && isAligned(data.data())) {
        if (!writeAll(fd.get(), data.data(), whole)) return false;
    } else if (whole > 0) {
        const AlignedBlock block = alignedBlock(std::min(kChunk, whole));
        if (!block) return false;
        for (size_t done = 0; done < whole;) {
            const size_t n = std::min(kChunk, whole - done);
            std::memcpy(block.get(), data.data() + done, n);
            if (!writeAll(fd.get(), block.get(), n)) return false;
            done += n;
        }
    }
    if (whole < data.size()) {
        // A tail shorter than a block cannot go direct.
        dropDirect(fd.get());
        if (!writeAll(fd.get(), data.data() + whole, data.size() - whole)) return false;
    }
    return ::fdatasync(fd.get()) == 0;
}

void BenchmarkWork::evictFromCache(const std::filesystem::path& path) {
    const FileDescriptor fd = os::file::openRegular(path, O_RDONLY);
    if (!fd) return;
    ::fdatasync(fd.get());
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

uint64_t BenchmarkWork::readWhole(const std::filesystem::path& path, std::span<char> into) {
    const FileDescriptor fd = openDirectOrBuffered(path, O_RDONLY);
    if (!fd) return 0;
    // The size of the file opened, not of whatever the name leads to now.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || info.st_size <= 0) return 0;
    const auto size = static_cast<uint64_t>(info.st_size);
    // Room for the last partial block, which a direct read still fills whole.
    const size_t room = static_cast<size_t>(size) + kBlock;
    AlignedBlock own;
    char* buffer = into.data();
    if (into.size() < room || !isAligned(buffer)) {
        own = alignedBlock(room);
        buffer = own.get();
    }
    if (buffer == nullptr) return 0;
    uint64_t total = 0;
    bool triedBuffered = false;
    while (total < size) {
        const ssize_t n = ::read(fd.get(), buffer + total, size - total + kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL && !triedBuffered) {
            triedBuffered = true;
            dropDirect(fd.get());
            continue;
        }
        if (n <= 0) break;
        total += static_cast<uint64_t>(n);
    }
    return std::min<uint64_t>(total, size);
}

void BenchmarkWork::copyTimes(const double* source, double* destination, size_t count, int times) {
    for (int i = 0; i < times; ++i) std::memcpy(destination, source, count * sizeof(double));
}

size_t BenchmarkWork::encodeTimes(const gfx::Image& image, int times) {
    size_t bytes = 0;
    for (int i = 0; i < times; ++i) bytes = image.jpegData(0.5).size();
    return bytes;
}

namespace {

// Why the bundle's picture `name` did not load: each place it may lie is opened again, and the
// system's reason for the first that is there is given ("Too many open files", "Permission
// denied"); one that opens holds no picture the app can read.
std::string whyNotLoaded(const std::string& name) {
    const std::filesystem::path root = os::Sandbox::shared().resourceDir();
    for (const auto& place : {root / "images" / name, root / name}) {
        const FileDescriptor file = os::file::openRegular(place, O_RDONLY);
        if (file) return "it is not a picture the app can read";
        if (errno != ENOENT) return std::error_code(errno, std::generic_category()).message();
    }
    return std::error_code(ENOENT, std::generic_category()).message();
}

}  // namespace

bool BenchmarkWork::compressImage(const std::string& name, int times, std::string* why) {
    const gfx::Image image = gfx::Image::fromBundleFile(name);
    if (!image) {
        if (why) *why = whyNotLoaded(name);
        return false;
    }
    encodeTimes(image, times);
    return true;
}
