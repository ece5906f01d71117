/*
 * Encodes RGBA pixels as PNG bytes in memory with libpng and, on request, stores them in a file.
 * libpng calls back into the functions here, and WriteState links them to the encoder: on_write
 * appends to its output, while on_error keeps the message and jumps back. The file is opened only
 * after encoding has succeeded, so a refused image leaves an existing file untouched.
 */
#include "engine/png.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>

namespace kq::engine {

namespace {

struct WriteState {
    std::vector<std::uint8_t>* out;
    std::string error;
};

void on_write(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void on_flush(png_structp) {}

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    state->error = message ? message : "unknown libpng error";
    // libpng does not allow its error handler to return; this lands at the setjmp in
    // encode_png_rgba.
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                                  std::span<const std::uint8_t> rgba) {
    if (width == 0 || height == 0) return invalid_data("PNG of {}x{} pixels has no area", width, height);
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    const std::uint64_t want = std::uint64_t{width} * height * 4;
    if (rgba.size() != want)
        return invalid_data("PNG of {}x{} pixels needs {} bytes, got {}", width, height, want, rgba.size());
    std::vector<std::uint8_t> out;
    WriteState state{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!png) return io_error("cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return io_error("cannot start the PNG encoder");
    }
    // Built before setjmp, so a jump back does not skip its destructor. Rows are tightly packed:
    // with width 3, row 2 starts at byte 24.
    std::vector<png_const_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = rgba.data() + std::size_t{y} * width * 4;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return io_error("PNG encoding failed: {}", state.error);
    }
    png_set_write_fn(png, &state, on_write, on_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), height);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Status write_png_rgba(const std::string& path, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> rgba) {
    KQ_TRY(const std::vector<std::uint8_t> bytes, encode_png_rgba(width, height, rgba));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return io_error("cannot create {}: {}", path, std::strerror(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return io_error("cannot write {}: {}", path, std::strerror(errno));
    // release() keeps the smart pointer from closing the file again. Buffered bytes are flushed
    // here, so a full disk may only show now.
    if (std::fclose(file.release()) != 0) return io_error("cannot write {}: {}", path, std::strerror(errno));
    return {};
}

}  // namespace kq::engine
