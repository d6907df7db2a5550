#include "gfx/ImageCodec.h"

#include <gif_lib.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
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
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width > 32768 || cinfo.output_height > 32768) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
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
    std::vector<uint8_t> rgb;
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
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, in->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = in->rgb.data() + size_t(cinfo.next_scanline) * in->width * 3;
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

}  // namespace

std::shared_ptr<Bitmap> decodePNG(const std::string& bytes) {
    ReadCursor cur{&bytes};
    SurfacePtr s(cairo_image_surface_create_from_png_stream(readChunk, &cur));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return copyBitmap(s.get());
}

std::shared_ptr<Bitmap> decodeJPEG(const std::string& bytes) {
    auto out = std::make_unique<JpegOut>();
    if (!decodeJPEGInto(bytes, out.get())) return nullptr;
    return bitmapFromRGBA(out->width, out->height, out->rgba.data());
}

GifFrames decodeGIF(const std::string& bytes) {
    GifFrames result;
    ReadCursor cur{&bytes};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&cur, gifRead, &err));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK) return result;
    int W = gif->SWidth, H = gif->SHeight;
    if (W <= 0 || H <= 0 || W > 16384 || H > 16384) return result;
    std::vector<uint8_t> canvas(size_t(W) * H * 4, 0), previous;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), i, &gcb);
        const ColorMapObject* map =
            img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        if (!map) continue;
        const auto& d = img.ImageDesc;
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                int cx = d.Left + x, cy = d.Top + y;
                if (cx < 0 || cy < 0 || cx >= W || cy >= H) continue;
                int index = img.RasterBits[size_t(y) * d.Width + x];
                if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                uint8_t* p = &canvas[(size_t(cy) * W + cx) * 4];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
            }
        }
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
    return result;
}

std::string encodePNG(const Bitmap& bitmap) {
    std::string out;
    cairo_surface_flush(bitmap.surface);
    if (cairo_surface_write_to_png_stream(bitmap.surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS)
        return {};
    return out;
}

std::string encodeJPEG(const Bitmap& bitmap, int quality) {
    auto in = std::make_unique<JpegIn>();
    in->width = bitmap.width();
    in->height = bitmap.height();
    in->quality = std::clamp(quality, 0, 100);
    cairo_surface_flush(bitmap.surface);
    const unsigned char* data = cairo_image_surface_get_data(bitmap.surface);
    int stride = cairo_image_surface_get_stride(bitmap.surface);
    in->rgb.resize(size_t(in->width) * in->height * 3);
    for (int y = 0; y < in->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < in->width; ++x) {
            // No alpha in JPEG: premultiplied colours are the image over black.
            uint8_t* p = &in->rgb[(size_t(y) * in->width + x) * 3];
            p[0] = (row[x] >> 16) & 0xff, p[1] = (row[x] >> 8) & 0xff, p[2] = row[x] & 0xff;
        }
    }
    bool ok = encodeJPEGFrom(in.get());
    std::string out;
    if (ok && in->buffer) out.assign(reinterpret_cast<const char*>(in->buffer), in->size);
    if (in->buffer) std::free(in->buffer);
    return out;
}

}  // namespace gfx::codec
