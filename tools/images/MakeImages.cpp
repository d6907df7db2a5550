// kv_make_images <manifest.json> <output folder>: draws every image of the manifest as PNG files
// (GIF files for animations).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "GifWriter.h"
#include "ImageManifest.h"

// Parses the manifest into entries, expands each entry into its output files and draws, writes and
// opens up the permissions of one file at a time. The first failure ends the run with status 1 and
// a message on stderr, leaving the files written before it in place; a wrong argument count gives
// 2.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <manifest.json> <output folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path manifestPath = argv[1], out = argv[2];
    std::ifstream in(manifestPath);
    if (!in) {
        std::fprintf(stderr, "kv_make_images: cannot read %s\n", manifestPath.c_str());
        return 1;
    }
    // The false argument turns off the parser's exceptions, so bad JSON comes back as a discarded
    // value. This call sits outside the try block below, which would not catch a throw from here.
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    if (manifest.is_discarded()) {
        std::fprintf(stderr, "kv_make_images: %s is not valid JSON\n", manifestPath.c_str());
        return 1;
    }
    try {
        std::error_code made;
        std::filesystem::create_directories(out, made);
        int written = 0;
        for (const auto& image : kvtools::readManifest(manifest)) {
            for (const auto& [file, scale] : kvtools::outputFiles(image)) {
                const bool ok =
                    image.isAnimation()
                        ? kvtools::writeGIF(out / file, kvtools::drawFrames(image, scale),
                                            image.frameSeconds)
                        : kvtools::drawImage(image, scale)
                              .writePNG(out / file, gfx::PngFilter::None);
                if (!ok) throw std::runtime_error("cannot write " + (out / file).string());
                // Written for the owner alone, as a data folder's files are; a program's bundle
                // is read by every user who runs it.
                using std::filesystem::perms;
                std::error_code ec;
                // The default option replaces the whole mode, so the file ends as 0644 whatever
                // the umask was.
                std::filesystem::permissions(
                    out / file,
                    perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                    ec);
                if (ec)
                    throw std::runtime_error("cannot make " + (out / file).string() +
                                             " readable by all: " + ec.message());
                // Counts files, not entries: a PNG entry with scales 1 and 3 adds two.
                ++written;
            }
        }
        // Reached only once every file has been written and made readable.
        std::ofstream stamp(out / ".generated", std::ios::trunc);
        stamp << written << " files\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_make_images: %s\n", e.what());
        return 1;
    }
    return 0;
}
