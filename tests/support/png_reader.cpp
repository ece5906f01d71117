/*
 * Decodes a PNG through libpng's simplified interface in two steps: the header gives the size,
 * then the pixels are converted into a buffer sized from it.
 */
#include "support/png_reader.hpp"

#include <cstring>
#include <png.h>

namespace kq::test {

Result<RgbaPicture> read_png_rgba(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return io_error("{}: {}", path, image.message);
    }
    // The format must be set before the resize, since PNG_IMAGE_SIZE works from it: 2 x 2 pixels
    // need 16 bytes.
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return invalid_data("{}: {}", path, message);
    }
    return picture;
}

}  // namespace kq::test
