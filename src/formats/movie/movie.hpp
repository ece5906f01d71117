#pragma once
// Movies: STR streams of interleaved Form 2 sectors that carry MDEC-compressed
// video chunks and CD-ROM XA ADPCM sound. read_str_stream sorts a movie's raw
// sectors into whole frames and one PCM track; decode_frame turns one frame's
// bitstream into RGBA pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "disc/image.hpp"

namespace kq::movie {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// ---------------------------------------------------------------------------
// XA audio

inline constexpr std::size_t kXaGroupSize = 128;
inline constexpr std::size_t kXaGroupsPerSector = 18;
inline constexpr std::size_t kXaSectorDataSize = kXaGroupSize * kXaGroupsPerSector;  // 2304
inline constexpr std::size_t kXaDataOffset = 24;                                     // within the raw sector
inline constexpr std::size_t kXaCodingOffset = 19;

// The last two output samples of one channel.
struct XaChannelHistory {
    std::int16_t s1 = 0;
    std::int16_t s2 = 0;
    bool operator==(const XaChannelHistory&) const = default;
};

// The ADPCM history of both channels (0 = left or mono, 1 = right), kept by the
// caller across sound groups and sectors; all zero at the start of a movie.
struct XaHistory {
    std::array<XaChannelHistory, 2> channel{};
    bool operator==(const XaHistory&) const = default;
};

struct XaFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    bool operator==(const XaFormat&) const = default;
};

// Sample rate and channel count of an audio sector's coding byte; fails on
// 8-bit samples ("XA coding 0x10: 8-bit samples").
Result<XaFormat> xa_format(std::uint8_t coding);

// Decodes min(18, data.size() / 128) sound groups and appends their samples
// (stereo interleaved left then right) to `out`.
void decode_xa_adpcm(XaHistory& history, std::uint8_t coding, View data, std::vector<std::int16_t>& out);

// ---------------------------------------------------------------------------
// STR sectors and frames

inline constexpr std::size_t kStrChunkOffset = 56;  // within the raw sector
inline constexpr std::size_t kStrChunkSize = 2016;
inline constexpr std::uint16_t kStrMagic0 = 0x0160;
inline constexpr std::uint16_t kStrMagic1 = 0x8001;

// A video sector's header fields and a view on its chunk (inside the
// classified raw sector, which must outlive the view).
struct StrVideo {
    std::uint16_t chunk_number = 0;
    std::uint16_t chunk_count = 0;
    std::uint32_t frame_number = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::span<const std::uint8_t, kStrChunkSize> data;
};

// An audio sector's coding byte and a view on its 2304 data bytes.
struct StrAudio {
    std::uint8_t coding = 0;
    std::span<const std::uint8_t, kXaSectorDataSize> data;
};

struct StrOther {};

using StrSector = std::variant<StrVideo, StrAudio, StrOther>;

StrSector classify_sector(const disc::RawSector& sector);

struct StrFrame {
    Bytes bitstream;  // the chunks' data in chunk order
    std::uint32_t frame_number = 0;
    std::uint32_t sector_index = 0;  // the sector that completed the frame
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct StrMovie {
    std::vector<StrFrame> frames;       // in completion order
    std::vector<std::int16_t> samples;  // stereo interleaved left then right
    std::uint32_t sample_rate = 0;      // 0 without audio sectors
    std::uint16_t channels = 0;         // 0 without audio sectors
};

// Sorts a movie's raw sectors (in disc order) into frames and one PCM track.
// Fails only on an audio sector with an unusable coding byte.
Result<StrMovie> read_str_stream(std::span<const disc::RawSector> sectors);

// ---------------------------------------------------------------------------
// Frame decoding

inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::uint16_t kMdecMagic = 0x3800;

// width * height * 4 bytes of 8-bit RGBA, rows top to bottom.
Result<Bytes> decode_frame(View bitstream, std::uint16_t width, std::uint16_t height);

// The cosine table T[x][u] = c(u) cos((2x + 1) u pi / 16), c(0) = sqrt(0.5).
using IdctTable = std::array<std::array<double, 8>, 8>;
const IdctTable& idct_table();

// One entry of the AC code table: empty when length is 0; otherwise the code's
// length in bits (without its sign bit), its run of zeros and its level.
struct AcCode {
    std::uint8_t length = 0;
    std::uint8_t run = 0;
    std::uint8_t level = 0;
};
// Indexed by the next 16 bits of the stream.
using AcCodeTable = std::array<AcCode, 65536>;
const AcCodeTable& ac_code_table();

// Zig-zag scan order (scan position -> natural index) and the quantisation
// matrix in natural order.
extern const std::array<std::uint8_t, 64> kZigZag;
extern const std::array<std::uint8_t, 64> kQuantMatrix;

}  // namespace kq::movie
