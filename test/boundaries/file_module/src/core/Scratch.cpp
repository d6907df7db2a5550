// Each way of reaching a path by itself, once: the check names every line.
#include <cstdio>
#include <filesystem>
#include <fstream>

void scratch(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::filesystem::remove(path);
    ::rename("a", "b");
    std::remove(path.c_str());
}
