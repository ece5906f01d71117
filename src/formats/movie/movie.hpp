#pragma once
// Movies: STR streams of interleaved Form 2 sectors that carry MDEC-compressed
// video chunks and CD-ROM XA ADPCM sound. index_str_stream finds a movie's
// frames and sound in one pass over its sectors, read_str_sound decodes the
// sound and read_str_frame assembles one frame at a time (read_str_stream
// does all of it at once); decode_frame turns one frame's bitstream into RGBA
// pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// Fails only on an audio sector with an unusable coding byte. The whole movie
// at once, for tests and short streams; a player reads a movie with the
// streaming functions below, whose rules this shares.
Result<StrMovie> read_str_stream(std::span<const disc::RawSector> sectors);

// ---------------------------------------------------------------------------
// Reading a movie a frame at a time
//
// index_str_stream reads every sector once and keeps only their headers' yield:
// where each complete frame's chunks lie, which sectors hold sound, and the
// sound's format. read_str_sound then decodes the whole sound (small beside
// the pictures), and read_str_frame reads one frame's chunk sectors again and
// assembles its bitstream, so memory holds one frame whatever the length.

inline constexpr std::size_t kXaSamplesPerSector = kXaGroupsPerSector * 224;

// Gives `count` raw sectors of the movie from its sector `first` (0 is the
// movie's first sector), or an error.
using SectorReader = std::function<Result<std::vector<disc::RawSector>>(std::uint32_t first, std::uint32_t count)>;

// Reads the movie of `count` sectors at `lba` of the image, which must outlive
// the reader.
SectorReader disc_sector_reader(disc::DiscImage& image, std::uint32_t lba, std::uint32_t count);
// Reads the movie from sectors in memory, which must outlive the reader.
SectorReader span_sector_reader(std::span<const disc::RawSector> sectors);

// A complete frame of the movie.
struct StrFrameInfo {
    std::uint32_t frame_number = 0;
    std::uint32_t sector_index = 0;  // the sector that completed the frame
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t first_chunk = 0;  // its chunks' sectors from StrIndex::chunk_sectors[first_chunk]
    std::uint16_t chunk_count = 0;
};

struct StrIndex {
    std::uint32_t sector_count = 0;
    std::vector<StrFrameInfo> frames;          // in completion order
    std::vector<std::uint32_t> chunk_sectors;  // each frame's chunk sectors, in chunk order
    std::vector<std::uint32_t> audio_sectors;  // in movie order
    std::uint32_t sample_rate = 0;             // of the last audio sector; 0 without any
    std::uint16_t channels = 0;                // of the last audio sector; 0 without any

    // The sound's 16-bit values (both channels), known before decoding.
    std::uint64_t sample_count() const { return audio_sectors.size() * std::uint64_t{kXaSamplesPerSector}; }
};

// One pass over the movie's `sector_count` sectors; fails on a read error or
// an audio sector with an unusable coding byte.
Result<StrIndex> index_str_stream(const SectorReader& read, std::uint32_t sector_count);

// The whole sound, stereo interleaved left then right.
Result<std::vector<std::int16_t>> read_str_sound(const SectorReader& read, const StrIndex& index);

// Frame `number` (its place in index.frames) into `frame`, whose bitstream
// keeps its room from one call to the next. Fails on a read error or when a
// sector no longer holds what the index found there.
Status read_str_frame(const SectorReader& read, const StrIndex& index, std::size_t number, StrFrame& frame);

// ---------------------------------------------------------------------------
// Frame decoding

inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::uint16_t kMdecMagic = 0x3800;

// width * height * 4 bytes of 8-bit RGBA, rows top to bottom. The inverse
// DCT runs in single precision (a block with no AC coefficient is flat, from
// its DC alone), so a sample can differ by one from the double-precision
// transform of idct_table where that lands next to a half; the colours are
// exact integer roundings of the colour formula.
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
