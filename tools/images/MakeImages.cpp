// kv_make_images <manifest.json> <output folder>: draws every image of the manifest as PNG files
// (GIF files for animations).
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "GifWriter.h"
#include "ImageManifest.h"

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
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    if (manifest.is_discarded()) {
        std::fprintf(stderr, "kv_make_images: %s is not valid JSON\n", manifestPath.c_str());
        return 1;
    }
    try {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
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
                ++written;
            }
        }
        std::ofstream stamp(out / ".generated", std::ios::trunc);
        stamp << written << " files\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kv_make_images: %s\n", e.what());
        return 1;
    }
    return 0;
}
