/*
 * Loads, builds, converts and saves images whose pixels are held in shared Cairo bitmaps. File and
 * resource loading both end in fromData(), which picks a decoder from the leading bytes; failures
 * come back as a null image rather than an exception. A still image holds one bitmap, while an
 * animated one holds a list of still frames and answers pixel queries from the first. Stored
 * colours are premultiplied by alpha, so input is multiplied on the way in and the readers divide
 * it out again. Cairo surfaces are flushed before their memory is touched directly.
 */
#include "gfx/Image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "gfx/CairoSupport.h"
#include "gfx/ImageCodec.h"
#include "gfx/NamedImages.h"
#include "os/Sandbox.h"

namespace gfx {

namespace fs = std::filesystem;

namespace {

// "name@3x.png" -> 3; 0 when the name carries no scale.
double scaleFromName(const std::string& stem) {
    // The '@' must be third from the end: "name@3x" has 7 characters and its '@' at index 4. A
    // two-digit scale such as "@10x" fails that test and "@0x" fails the digit range, so both
    // count as carrying no scale.
    auto at = stem.rfind('@');
    if (at == std::string::npos || stem.size() != at + 3 || stem[at + 2] != 'x') return 0;
    char d = stem[at + 1];
    return d >= '1' && d <= '9' ? d - '0' : 0;
}

std::optional<std::string> readFile(const fs::path& path) {
    return os::file::read(path);
}

}  // namespace

// A scale of zero or less becomes 1, because size() divides by it.
Image::Image(std::shared_ptr<const Bitmap> bitmap, double scale, RenderingMode mode)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1), mode_(mode) {}

// An animated image has no bitmap of its own, so its first frame stands in. The reference points
// into this image or its frame list and must not outlive them; the pointer itself is null for a
// null image.
const std::shared_ptr<const Bitmap>& Image::bitmap() const {
    if (!bitmap_ && frames_ && !frames_->empty()) return frames_->front().bitmap_;
    return bitmap_;
}

// Pixels divided by scale give points: 300 pixels at scale 3 measure 100 points.
Size Image::size() const {
    const auto& b = bitmap();
    if (!b) return {};
    return {b->width() / scale_, b->height() / scale_};
}

int Image::pixelWidth() const {
    return bitmap() ? bitmap()->width() : 0;
}
int Image::pixelHeight() const {
    return bitmap() ? bitmap()->height() : 0;
}

// Pixels stay shared, but the frame list is copied before the mode is changed, since other images
// may hold the same list. Frames carry their own mode, so they must be updated along with the
// outer image.
Image Image::withRenderingMode(RenderingMode mode) const {
    Image copy = *this;
    copy.mode_ = mode;
    if (frames_) {
        auto frames = std::make_shared<std::vector<Image>>(*frames_);
        for (auto& f : *frames) f.mode_ = mode;
        copy.frames_ = std::move(frames);
    }
    return copy;
}

// Judges the format by signature, so a wrong file extension does not matter. Data that matches
// none of the three formats, or that fails to decode, gives a null image.
Image Image::fromData(const std::string& bytes, double scale) {
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        auto b = codec::decodePNG(bytes);
        return b ? Image(std::move(b), scale) : Image();
    }
    // The casts matter where char is signed: the byte 0xFF would otherwise read as -1 and never
    // equal 0xFF.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8) {
        auto b = codec::decodeJPEG(bytes);
        return b ? Image(std::move(b), scale) : Image();
    }
    if (bytes.size() >= 6 &&
        (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0)) {
        auto gif = codec::decodeGIF(bytes);
        if (gif.frames.empty()) return {};
        // A GIF with one frame becomes an ordinary still image, so it is not treated as animated.
        if (gif.frames.size() == 1) return Image(std::move(gif.frames[0]), scale);
        std::vector<Image> frames;
        double total = 0;
        for (size_t i = 0; i < gif.frames.size(); ++i) {
            frames.emplace_back(std::move(gif.frames[i]), scale);
            // The delays are merged into one total, which frameAt() shares out equally: delays of
            // 0.1 and 0.3 seconds show both frames for 0.2.
            total += gif.delays[i];
        }
        return animated(std::move(frames), total);
    }
    return {};
}

Image Image::fromFile(const fs::path& path, double scale) {
    auto bytes = readFile(path);
    if (!bytes) return {};
    double named = scaleFromName(path.stem().string());
    return fromData(*bytes, named > 0 ? named : scale);
}

namespace {

// Which files a name stands for: the screen's scale variants first ("@3x", "@2x"), or the one file.
enum class Variants { ByScale, ExactFile };

// Never outside the resource folder: no parent steps, no absolute name.
Image loadNamed(const fs::path& root, const std::string& name,
                Variants variants = Variants::ByScale) {
    // The test looks for ".." anywhere in the text, so a harmless name like "a..b" is refused too.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return {};
    fs::path requested(name);
    std::string stem = requested.stem().string();
    // A name without an extension is taken as PNG. Anything after the last dot counts as an
    // extension, so "icon.v2" is looked up with ".v2".
    std::string ext = requested.has_extension() ? requested.extension().string() : ".png";
    fs::path dir = requested.parent_path();
    std::vector<fs::path> candidates;
    for (const fs::path& base : {root / "images", root}) {
        if (variants == Variants::ExactFile || scaleFromName(stem) > 0) {
            candidates.push_back(base / dir / (stem + ext));
            continue;
        }
        for (const char* suffix : {"@3x", "@2x", ""})
            candidates.push_back(base / dir / (stem + suffix + ext));
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        // The error_code overload reports a bad path as "not a file" instead of throwing.
        if (!fs::is_regular_file(c, ec)) continue;
        Image img = Image::fromFile(c, 1);
        // A file that exists but cannot be decoded does not end the search; the next candidate is
        // tried.
        if (img) return img;
    }
    return {};
}

}  // namespace

// The key joins the resource folder and the name, so the same name under a different folder gets a
// different key. With no current NamedImages, each call searches and decodes again.
Image Image::named(const std::string& name) {
    const fs::path root = os::Sandbox::shared().resourceDir();
    NamedImages* kept = NamedImages::current();
    if (!kept) return loadNamed(root, name);
    return kept->get(root.string() + '\n' + name, [&] { return loadNamed(root, name); });
}

Image Image::fromBundleFile(const std::string& name) {
    return loadNamed(os::Sandbox::shared().resourceDir(), name, Variants::ExactFile);
}

Image Image::withColor(const Color& color, Size size, double scale) {
    Context ctx(size, scale);
    ctx.setFillColor(color);
    // Copy stores the colour with its own alpha instead of blending it with what is there.
    ctx.setBlendMode(BlendMode::Copy);
    ctx.fillRect({0, 0, size.width, size.height});
    return ctx.makeImage();
}

// Expects tightly packed rows of R, G, B, A with colour not yet multiplied by alpha, at least
// width * height * 4 bytes in all. The destination is addressed by its stride, which may be wider
// than the pixels in a row.
Image Image::fromRGBA(int width, int height, const uint8_t* rgba, double scale) {
    if (!rgba || width <= 0 || height <= 0) return {};
    auto bitmap = makeBitmap(width, height);
    if (!bitmap) return {};
    cairo_surface_flush(bitmap->surface);
    unsigned char* data = cairo_image_surface_get_data(bitmap->surface);
    int stride = cairo_image_surface_get_stride(bitmap->surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba + (size_t(y) * width + x) * 4;
            uint32_t a = p[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 is (25600 + 127) / 255 = 100.
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
    }
    // Cairo must be told that its memory was written directly, or it may go on using stale cached
    // contents.
    cairo_surface_mark_dirty(bitmap->surface);
    return Image(std::move(bitmap), scale);
}

// Null frames are dropped first, and the scale comes from the first one left. The duration must
// end up positive because frameAt() divides by it; otherwise 0.1 seconds per frame is used, so 5
// frames last 0.5.
Image Image::animated(std::vector<Image> frames, double duration) {
    std::erase_if(frames, [](const Image& f) { return f.isNull(); });
    if (frames.empty()) return {};
    Image img;
    img.scale_ = frames.front().scale();
    img.duration_ = duration > 0 ? duration : 0.1 * double(frames.size());
    img.frames_ = std::make_shared<const std::vector<Image>>(std::move(frames));
    return img;
}

const std::vector<Image>& Image::frames() const {
    // A static empty list lets still images return a reference that stays valid.
    static const std::vector<Image> none;
    return frames_ ? *frames_ : none;
}

// Loops forever with equal time per frame: with 4 frames over 0.4 seconds, 0.95 wraps to 0.15 and
// selects index 1. Negative times show the first frame, and the clamp to the last index guards
// against rounding in t / per.
Image Image::frameAt(double elapsed) const {
    if (!frames_ || frames_->empty()) return *this;
    double per = duration_ / double(frames_->size());
    double t = std::fmod(std::max(0.0, elapsed), duration_);
    size_t i = std::min(frames_->size() - 1, static_cast<size_t>(t / per));
    return (*frames_)[i];
}

// Animated images are tinted frame by frame and keep their duration.
Image Image::tinted(const Color& color) const {
    if (frames_) {
        std::vector<Image> out;
        for (const auto& f : *frames_) out.push_back(f.tinted(color));
        return animated(std::move(out), duration_);
    }
    if (!bitmap_) return {};
    auto out = makeBitmap(bitmap_->width(), bitmap_->height());
    if (!out) return {};
    CairoPtr cr(cairo_create(out->surface));
    cairo_set_source_surface(cr.get(), bitmap_->surface, 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    // The image was copied in as it is; IN then replaces its colours with the tint and multiplies
    // the alphas, so a half-covered pixel under a half-transparent tint ends at a quarter. The
    // result is marked AlwaysOriginal so that drawing it does not recolour it as a template.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_IN);
    cairo_set_source_rgba(cr.get(), color.r, color.g, color.b, color.a);
    cairo_paint(cr.get());
    cairo_surface_flush(out->surface);
    return Image(std::move(out), scale_, RenderingMode::AlwaysOriginal);
}

// Takes points, so 20 by 20 at scale 2 makes 40 by 40 pixels. The image is drawn as AlwaysOriginal
// because a template would be painted in the context's fill colour; its own mode is put back on
// the result.
Image Image::resized(Size size, double scale, bool smooth) const {
    if (isNull() || size.isEmpty()) return {};
    Context ctx(size, scale);
    ctx.setSmoothImages(smooth);
    ctx.drawImage(withRenderingMode(RenderingMode::AlwaysOriginal),
                  {0, 0, size.width, size.height});
    return ctx.makeImage().withRenderingMode(mode_);
}

// Takes pixel coordinates, not points, and returns clear outside the image. Colour is divided by
// alpha again: a stored red of 64 under alpha 128 reads as 0.5. The cap at 1 absorbs rounding.
Color Image::pixel(int x, int y) const {
    const auto& b = bitmap();
    if (!b || x < 0 || y < 0 || x >= b->width() || y >= b->height()) return Color::clear();
    cairo_surface_flush(b->surface);
    const unsigned char* data = cairo_image_surface_get_data(b->surface);
    int stride = cairo_image_surface_get_stride(b->surface);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
    if ((v >> 24) == 255)  // opaque: nothing to undo
        return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, 1};
    double a = (v >> 24) / 255.0;
    if (a <= 0) return Color::clear();
    auto un = [a](uint32_t c) { return std::min(1.0, c / 255.0 / a); };
    return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a};
}

std::vector<uint8_t> Image::rgba() const {
    std::vector<uint8_t> out;
    const auto& b = bitmap();
    if (!b) return out;
    int w = b->width(), h = b->height();
    out.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        rgbaRow(y, std::span<uint8_t>(out).subspan(size_t(y) * w * 4, size_t(w) * 4));
    return out;
}

// Writes whole pixels up to the shorter of the row and the buffer: a 10-byte span receives 2
// pixels and the call still returns true. On false the buffer is untouched.
bool Image::rgbaRow(int y, std::span<uint8_t> into) const {
    const auto& b = bitmap();
    if (!b || y < 0 || y >= b->height()) return false;
    cairo_surface_flush(b->surface);
    const unsigned char* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    const size_t n = std::min(static_cast<size_t>(b->width()), into.size() / 4);
    for (size_t x = 0; x < n; ++x) unpremultiplied(row[x], into.data() + x * 4);
    return true;
}

std::array<uint8_t, 4> Image::rgbaAt(int x, int y) const {
    std::array<uint8_t, 4> out{};
    const auto& b = bitmap();
    if (!b || x < 0 || y < 0 || x >= b->width() || y >= b->height()) return out;
    cairo_surface_flush(b->surface);
    const unsigned char* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    unpremultiplied(reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x], out.data());
    return out;
}

// Returns packed rows with alpha forced to 255 and any stride padding left out. Partly covered
// pixels get their full colour back rather than being blended onto a background.
std::vector<uint8_t> Image::opaqueBGRA() const {
    // Cairo keeps a pixel as a native 32-bit ARGB word: in memory, B G R A on this byte order.
    static_assert(std::endian::native == std::endian::little);
    std::vector<uint8_t> out;
    const auto& b = bitmap();
    if (!b) return out;
    cairo_surface_flush(b->surface);
    const unsigned char* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    const auto width = static_cast<size_t>(b->width());
    const auto height = static_cast<size_t>(b->height());
    out.reserve(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        const unsigned char* row = data + y * static_cast<size_t>(stride);
        out.insert(out.end(), row, row + width * 4);
    }
    // Only pixels left partly covered need their colour undone from the alpha.
    for (size_t i = 0; i < out.size(); i += 4) {
        if (out[i + 3] == 255) continue;
        uint32_t v;
        std::memcpy(&v, out.data() + i, 4);
        uint8_t rgba[4];
        unpremultiplied(v, rgba);
        // unpremultiplied() writes R, G, B, A, so red and blue swap places here.
        out[i] = rgba[2], out[i + 1] = rgba[1], out[i + 2] = rgba[0], out[i + 3] = 255;
    }
    return out;
}

// Lends the bitmap's own memory without a copy, so the span is valid only while that bitmap lives.
// This needs rows without padding and full alpha throughout, where premultiplied and plain colours
// are equal; otherwise the span is empty and opaqueBGRA() can supply a converted copy.
std::span<const uint8_t> Image::opaqueBGRAPixels() const {
    static_assert(std::endian::native == std::endian::little);
    if (isAnimated() || !bitmap_) return {};
    cairo_surface_t* s = bitmap_->surface;
    cairo_surface_flush(s);
    const auto width = static_cast<size_t>(bitmap_->width());
    const auto height = static_cast<size_t>(bitmap_->height());
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 ||
        static_cast<size_t>(cairo_image_surface_get_stride(s)) != width * 4)
        return {};
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return {};
    const size_t size = width * height * 4;
    // In little-endian ARGB words the alpha is the fourth byte, hence the start at 3. The scan
    // stops at the first pixel that is not opaque.
    for (size_t alpha = 3; alpha < size; alpha += 4)
        if (data[alpha] != 255) return {};
    return {data, size};
}

std::string Image::pngData(PngFilter filter) const {
    const auto& b = bitmap();
    return b ? codec::encodePNG(*b, filter) : std::string();
}

std::string Image::jpegData(double quality) const {
    const auto& b = bitmap();
    // Rounds instead of truncating: 0.29 * 100 falls just below 29 in floating point and would
    // otherwise become 28.
    return b ? codec::encodeJPEG(*b, static_cast<int>(std::lround(quality * 100))) : std::string();
}

namespace {
bool writeBytes(const fs::path& path, const std::string& bytes) {
    // The encoders' callers return an empty string when there is no image; stopping here keeps an
    // existing file from being replaced by an empty one.
    if (bytes.empty()) return false;
    // Its folders are made as needed.
    return os::file::writeAtomically(path, bytes);
}
}  // namespace

bool Image::writePNG(const fs::path& path, PngFilter filter) const {
    return writeBytes(path, pngData(filter));
}
bool Image::writeJPEG(const fs::path& path, double quality) const {
    return writeBytes(path, jpegData(quality));
}

}  // namespace gfx
