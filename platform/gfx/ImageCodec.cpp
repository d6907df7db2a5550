#include "gfx/ImageCodec.h"

#include <gif_lib.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace gfx::codec {

namespace {

struct ReadCursor {
    const std::string* bytes;
    size_t pos = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* cur = static_cast<ReadCursor*>(closure);
    if (cur->pos + length > cur->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cur->bytes->data() + cur->pos, length);
    cur->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto pm = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return (uint32_t(a) << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
}

// Writes unpremultiplied RGBA rows into a new bitmap.
std::shared_ptr<Bitmap> bitmapFromRGBA(int w, int h, const uint8_t* rgba) {
    auto bitmap = makeBitmap(w, h);
    if (!bitmap) return nullptr;
    cairo_surface_flush(bitmap->surface);
    unsigned char* data = cairo_image_surface_get_data(bitmap->surface);
    int stride = cairo_image_surface_get_stride(bitmap->surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        const uint8_t* src = rgba + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x)
            row[x] = premultiply(src[4 * x], src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]);
    }
    cairo_surface_mark_dirty(bitmap->surface);
    return bitmap;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// Holds what the decoder fills, outside the frame that setjmp protects.
struct JpegOut {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

bool decodeJPEGInto(const std::string& bytes, JpegOut* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The header's size decides what the decoder allocates: refused before it starts.
    if (int64_t(cinfo.image_width) * cinfo.image_height > kMaxFramePixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->rgba.resize(size_t(out->width) * out->height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->rgba.data() + size_t(cinfo.output_scanline) * out->width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct JpegIn {
    const uint8_t* pixels = nullptr;  // the surface's rows, four bytes a pixel
    size_t stride = 0;
    int width = 0, height = 0, quality = 90;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool encodeJPEGFrom(JpegIn* in) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &in->buffer, &in->size);
    cinfo.image_width = static_cast<JDIMENSION>(in->width);
    cinfo.image_height = static_cast<JDIMENSION>(in->height);
    // The surface's native-endian 0xAARRGGBB words, read as they lie in memory; no alpha in JPEG:
    // premultiplied colours are the image over black.
    cinfo.input_components = 4;
    cinfo.in_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, in->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library only reads its input rows.
        JSAMPROW row = const_cast<JSAMPROW>(in->pixels + size_t(cinfo.next_scanline) * in->stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

int gifRead(GifFileType* gif, GifByteType* buf, int len) {
    auto* cur = static_cast<ReadCursor*>(gif->UserData);
    size_t n = std::min<size_t>(static_cast<size_t>(len), cur->bytes->size() - cur->pos);
    std::memcpy(buf, cur->bytes->data() + cur->pos, n);
    cur->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

// Width and height from a PNG's header chunk, which comes first.
bool pngSize(const std::string& bytes, int64_t& width, int64_t& height) {
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return false;
    auto word = [&](size_t at) {
        int64_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    width = word(16);
    height = word(20);
    return true;
}

// How many images a GIF holds, found without decoding them; nullopt when the file is damaged or
// one of them is larger than a frame may be.
std::optional<int> gifImageCount(const std::string& bytes) {
    ReadCursor cur{&bytes};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&cur, gifRead, &err));
    if (!gif) return std::nullopt;
    int count = 0;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
        GifByteType* block = nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
            const GifImageDesc& d = gif->Image;
            if (d.Width <= 0 || d.Height <= 0 || int64_t(d.Width) * d.Height > kMaxFramePixels ||
                ++count > kMaxFrames)
                return std::nullopt;
            int codeSize = 0;
            if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) return std::nullopt;
            while (block)
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
        }
    } while (type != TERMINATE_RECORD_TYPE);
    return count;
}

// Reads the rows of the image whose descriptor was just read, in file order (interlaced images
// come in four passes), handing each to `row` with its index.
template <typename Row>
bool readRows(GifFileType* gif, std::vector<GifPixelType>& line, Row&& row) {
    const GifImageDesc& d = gif->Image;
    line.resize(static_cast<size_t>(d.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return false;
        row(y, line.data());
        return true;
    };
    if (!d.Interlace) {
        for (int y = 0; y < d.Height; ++y)
            if (!readRow(y)) return false;
        return true;
    }
    constexpr int kOffsets[] = {0, 4, 2, 1}, kSteps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kOffsets[pass]; y < d.Height; y += kSteps[pass])
            if (!readRow(y)) return false;
    return true;
}

bool isOpaque(const unsigned char* data, size_t stride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x)
            if ((row[x] >> 24) != 255) return false;
    }
    return true;
}

void pngWriteChunk(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

void pngFlush(png_structp) {}

void pngSilence(png_structp, png_const_charp) {}

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// The pixels to write: premultiplied ARGB32 rows, written as RGB (opaque) or RGBA, 8 bits a
// channel, through a buffer of one row.
struct PngSource {
    const unsigned char* data;
    size_t stride;
    int width, height;
    bool opaque;
    uint8_t* row;  // room for one row of four bytes a pixel
};

// Holds nothing that needs destroying: the library's errors jump out of it.
bool writePNGRows(const PngSource& source, PngFilter filter, std::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngSilence);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngWriteChunk, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(source.width),
                 static_cast<png_uint_32>(source.height), 8,
                 source.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Drawn art's long runs pack best as they are, and the reader then has no filter to undo.
    if (filter == PngFilter::None) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    if (filter == PngFilter::Quick) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < source.height; ++y) {
        const auto* pixels =
            reinterpret_cast<const uint32_t*>(source.data + size_t(y) * source.stride);
        uint8_t* at = source.row;
        if (source.opaque) {
            // Every alpha is full: the colour bytes as they are, three a pixel (a copy of a
            // pixel's bytes through a buffer was most of a screenshot's encoding time).
            for (int x = 0; x < source.width; ++x, at += 3) {
                const uint32_t v = pixels[x];
                at[0] = static_cast<uint8_t>(v >> 16);
                at[1] = static_cast<uint8_t>(v >> 8);
                at[2] = static_cast<uint8_t>(v);
            }
        } else {
            for (int x = 0; x < source.width; ++x, at += 4) unpremultiplied(pixels[x], at);
        }
        png_write_row(png, source.row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The decoder's own surface as the bitmap, without copying its pixels: an ARGB32 one as it is,
// an RGB24 one made opaque in place and seen as ARGB32 over the same memory.
std::shared_ptr<Bitmap> adoptDecoded(SurfacePtr decoded) {
    cairo_surface_t* raw = decoded.get();
    const cairo_format_t format = cairo_image_surface_get_format(raw);
    if (format == CAIRO_FORMAT_ARGB32) return std::make_shared<Bitmap>(decoded.release());
    if (format != CAIRO_FORMAT_RGB24) return copyBitmap(raw);
    cairo_surface_flush(raw);
    unsigned char* data = cairo_image_surface_get_data(raw);
    const int width = cairo_image_surface_get_width(raw);
    const int height = cairo_image_surface_get_height(raw);
    const int stride = cairo_image_surface_get_stride(raw);
    if (data == nullptr || stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        return copyBitmap(raw);
    // The fourth byte of an RGB24 pixel is unused; as ARGB32 it is the alpha.
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, sizeof pixel);
            pixel |= 0xFF000000u;
            std::memcpy(row + 4 * x, &pixel, sizeof pixel);
        }
    }
    cairo_surface_mark_dirty(raw);
    SurfacePtr view(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(view.get()) != CAIRO_STATUS_SUCCESS) return copyBitmap(raw);
    return std::make_shared<Bitmap>(view.release(), decoded.release());
}

}  // namespace

std::shared_ptr<Bitmap> decodePNG(const std::string& bytes) {
    int64_t width = 0, height = 0;
    // Each side may take 32 bits: their product is compared without being formed.
    if (!pngSize(bytes, width, height) || (height > 0 && width > kMaxFramePixels / height))
        return nullptr;
    ReadCursor cur{&bytes};
    SurfacePtr s(cairo_image_surface_create_from_png_stream(readChunk, &cur));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return adoptDecoded(std::move(s));
}

std::shared_ptr<Bitmap> decodeJPEG(const std::string& bytes) {
    auto out = std::make_unique<JpegOut>();
    if (!decodeJPEGInto(bytes, out.get())) return nullptr;
    return bitmapFromRGBA(out->width, out->height, out->rgba.data());
}

GifFrames decodeGIF(const std::string& bytes) {
    ReadCursor cur{&bytes};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&cur, gifRead, &err));
    if (!gif) return {};
    // Each frame is a bitmap of the whole logical screen: the screen's size and the number of
    // frames are checked before anything is allocated for them. The file is read a record at a
    // time, so that no frame's raster is held whole either.
    const int W = gif->SWidth, H = gif->SHeight;
    const int64_t screenPixels = int64_t(W) * H;
    if (W <= 0 || H <= 0 || screenPixels > kMaxFramePixels) return {};
    const auto images = gifImageCount(bytes);
    if (!images || *images * screenPixels > kMaxTotalPixels) return {};
    GifFrames result;
    int64_t pixels = 0;
    int frames = 0;
    std::vector<uint8_t> canvas, previous;
    std::vector<GifPixelType> line;
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return {};
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return {};
            if (code == GRAPHICS_EXT_FUNC_CODE && ext) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return {};
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return {};
            const GifImageDesc d = gif->Image;
            if (d.Width <= 0 || d.Height <= 0 || int64_t(d.Width) * d.Height > kMaxFramePixels ||
                ++frames > kMaxFrames)
                return {};
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            if (map) {
                pixels += screenPixels;
                if (pixels > kMaxTotalPixels) return {};
                if (canvas.empty()) canvas.assign(size_t(screenPixels) * 4, 0);
                if (gcb.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
            }
            const bool read = readRows(gif.get(), line, [&](int y, const GifPixelType* row) {
                if (!map) return;
                const int cy = d.Top + y;
                if (cy < 0 || cy >= H) return;
                for (int x = 0; x < d.Width; ++x) {
                    const int cx = d.Left + x;
                    if (cx < 0 || cx >= W) continue;
                    const int index = row[x];
                    if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    uint8_t* p = &canvas[(size_t(cy) * W + cx) * 4];
                    p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
                }
            });
            if (!read) return {};
            if (map) {
                if (auto frame = bitmapFromRGBA(W, H, canvas.data())) {
                    result.frames.push_back(std::move(frame));
                    result.delays.push_back(gcb.DelayTime > 0 ? gcb.DelayTime / 100.0 : 0.1);
                }
                if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
                    for (int y = std::max(0, d.Top); y < std::min(H, d.Top + d.Height); ++y)
                        for (int x = std::max(0, d.Left); x < std::min(W, d.Left + d.Width); ++x)
                            std::memset(&canvas[(size_t(y) * W + x) * 4], 0, 4);
                } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !previous.empty()) {
                    canvas = previous;
                }
            }
            // A control block applies to the one image after it.
            gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        }
    } while (type != TERMINATE_RECORD_TYPE);
    return result;
}

std::string encodePNG(const Bitmap& bitmap, PngFilter filter) {
    cairo_surface_flush(bitmap.surface);
    const int width = bitmap.width(), height = bitmap.height();
    const unsigned char* data = cairo_image_surface_get_data(bitmap.surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap.surface));
    if (data == nullptr || width <= 0 || height <= 0) return {};
    std::vector<uint8_t> row(size_t(width) * 4);
    const PngSource source{data,      stride, width, height, isOpaque(data, stride, width, height),
                           row.data()};
    std::string out;
    if (!writePNGRows(source, filter, &out)) return {};
    return out;
}

std::string encodeJPEG(const Bitmap& bitmap, int quality) {
    auto in = std::make_unique<JpegIn>();
    in->width = bitmap.width();
    in->height = bitmap.height();
    in->quality = std::clamp(quality, 0, 100);
    cairo_surface_flush(bitmap.surface);
    in->pixels = cairo_image_surface_get_data(bitmap.surface);
    in->stride = static_cast<size_t>(cairo_image_surface_get_stride(bitmap.surface));
    bool ok = encodeJPEGFrom(in.get());
    std::string out;
    if (ok && in->buffer) out.assign(reinterpret_cast<const char*>(in->buffer), in->size);
    if (in->buffer) std::free(in->buffer);
    return out;
}

}  // namespace gfx::codec
