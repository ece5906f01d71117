// Feeds arbitrary bytes to the disc image reader and the ISO 9660 index.
#include <cstdint>
#include <cstdio>

#include "disc/index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::tmpfile();
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::rewind(f);
    auto image = kq::disc::open_image(f);
    if (!image) return 0;
    auto index = kq::disc::build_index(*image);
    if (index) {
        for (const auto& entry : index->entries) {
            auto bytes = kq::disc::read_extent(*image, entry.lba, entry.size);
            (void)bytes;
        }
    }
    return 0;
}
