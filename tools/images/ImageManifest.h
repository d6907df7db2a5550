#pragma once
// Draws the images a manifest describes. Each entry names an image, its size in points, the
// scales to write and a list of drawing operations in points (y down):
//   {"name": "maker_fix.png", "size": [28, 28], "scales": [1, 3], "ops": [...]}
// Operations: fill, rect, ellipse, circle, line, polygon, arc, path (SVG-like "d" with M L H V C Q
// Z, absolute), text, gradient and group (alpha, translate, rotate, scale, ops). Shapes take
// "fill", "stroke" ("#RRGGBB" or "#RRGGBBAA"), "width", "cap", "join", "dash" and "blend"
// ("normal", "clear", "sourceIn", "sourceAtop").
// A name ending in .gif is an animation that turns its operations about the image's centre:
//   {"name": "spinner.gif", "size": [60, 60], "frames": 12, "frameSeconds": 0.08, "ops": [...]}
// draws frame i turned by i x 360 / frames degrees.
// A "tiles" object beside "images" makes the test tiles: each picture's name with the suffix of
// every variant, drawn as the frame's operations, the picture's and the variant's:
//   "tiles": {"size": [120, 120], "frame": [...], "variants": [{"suffix": "_pass", "ops": [...]},
//             {"suffix": "_pro", "pro": true, ...}], "pictures": [{"name": "x", "ops": [...]}]}
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gfx/Image.h"

namespace kvtools {

struct ManifestImage {
    std::string name;  // file name; "x.png" is written as x.png (scale 1) and x@Nx.png
    gfx::Size size;
    std::vector<double> scales;
    nlohmann::json ops;
    int frames = 0;  // a GIF's frame count; 0 for a PNG
    double frameSeconds = 0;
    bool isAnimation() const { return frames > 0; }
};

// Parses the manifest; throws std::runtime_error naming the entry and field at fault.
std::vector<ManifestImage> readManifest(const nlohmann::json& manifest);
// Draws one image at `scale`; throws std::runtime_error on an unknown or malformed operation.
gfx::Image drawImage(const ManifestImage& image, double scale);
// The frames of an animation at `scale`.
std::vector<gfx::Image> drawFrames(const ManifestImage& image, double scale);
// The file names an entry is written as, with their scales.
std::vector<std::pair<std::string, double>> outputFiles(const ManifestImage& image);

}  // namespace kvtools
