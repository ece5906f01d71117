// Feeds arbitrary bytes to the movie reader and the frame decoder: the input
// as raw sectors of a movie, whose frames are then decoded, and the input as
// one frame bitstream after a 4-byte width and height.
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/movie/movie.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<kq::disc::RawSector> sectors(size / kq::disc::kRawSectorSize);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        std::memcpy(sectors[i].data(), data + i * kq::disc::kRawSectorSize, kq::disc::kRawSectorSize);
    }
    if (auto movie = kq::movie::read_str_stream(sectors)) {
        for (const auto& frame : movie->frames) {
            (void)kq::movie::decode_frame(frame.bitstream, frame.width, frame.height);
        }
    }
    if (size >= 4) {
        const auto width = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        const auto height = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
        (void)kq::movie::decode_frame(std::span(data + 4, size - 4), width, height);
    }
    return 0;
}
