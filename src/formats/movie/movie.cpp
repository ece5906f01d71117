#include "formats/movie/movie.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.hpp"

namespace kq::movie {

// ===========================================================================
// XA audio

Result<XaFormat> xa_format(std::uint8_t coding) {
    if ((coding >> 4) & 3) return invalid_data("XA coding {:#x}: 8-bit samples", static_cast<unsigned>(coding));
    return XaFormat{
        .sample_rate = ((coding >> 2) & 3) != 0 ? 18900u : 37800u,
        .channels = static_cast<std::uint16_t>((coding & 3) == 1 ? 2 : 1),
    };
}

namespace {

constexpr std::int32_t kXaFilters[4][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}};

// Decodes the 28 samples of unit `unit` of one sound group into `out`, each
// `stride` values apart.
void decode_xa_unit(const std::uint8_t* group, int unit, XaChannelHistory& history, std::int16_t* out,
                    std::size_t stride) {
    const std::uint8_t p = group[4 + unit];
    const int filter = (p >> 4) & 3;
    const int shift = std::min(p & 0x0f, 12);
    const std::int32_t k0 = kXaFilters[filter][0];
    const std::int32_t k1 = kXaFilters[filter][1];
    std::int32_t s1 = history.s1;
    std::int32_t s2 = history.s2;
    const int nibble_shift = (unit & 1) ? 4 : 0;
    const std::uint8_t* samples = group + 16 + unit / 2;
    for (int j = 0; j < 28; ++j) {
        const std::uint16_t nibble = (samples[4 * j] >> nibble_shift) & 0x0f;
        const std::int32_t n = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
        std::int32_t v = n + ((k0 * s1 + k1 * s2 + 32) >> 6);
        v = std::clamp<std::int32_t>(v, -32768, 32767);
        s2 = s1;
        s1 = v;
        out[static_cast<std::size_t>(j) * stride] = static_cast<std::int16_t>(v);
    }
    history.s1 = static_cast<std::int16_t>(s1);
    history.s2 = static_cast<std::int16_t>(s2);
}

}  // namespace

void decode_xa_adpcm(XaHistory& history, std::uint8_t coding, View data, std::vector<std::int16_t>& out) {
    const bool stereo = (coding & 3) == 1;
    const std::size_t groups = std::min(kXaGroupsPerSector, data.size() / kXaGroupSize);
    const std::size_t first = out.size();
    out.resize(first + groups * 224);
    std::int16_t* dst = out.data() + first;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint8_t* group = data.data() + g * kXaGroupSize;
        for (int unit = 0; unit < 8; ++unit) {
            if (stereo) {
                // Units in pairs: 28 frames of left (even unit) and right (odd unit).
                const int channel = unit & 1;
                decode_xa_unit(group, unit, history.channel[channel], dst + (unit / 2) * 56 + channel, 2);
            } else {
                decode_xa_unit(group, unit, history.channel[0], dst + unit * 28, 1);
            }
        }
        dst += 224;
    }
}

// ===========================================================================
// STR sectors

StrSector classify_sector(const disc::RawSector& sector) {
    const std::uint8_t* s = sector.data();
    if (s[15] != 2) return StrOther{};
    const std::uint8_t submode = s[18];
    if (submode & disc::kSubmodeAudio) {
        return StrAudio{
            .coding = s[kXaCodingOffset],
            .data = std::span<const std::uint8_t, kXaSectorDataSize>(s + kXaDataOffset, kXaSectorDataSize),
        };
    }
    if ((submode & disc::kSubmodeData) && bytes::le16(s + 24) == kStrMagic0 && bytes::le16(s + 26) == kStrMagic1) {
        return StrVideo{
            .chunk_number = bytes::le16(s + 28),
            .chunk_count = bytes::le16(s + 30),
            .frame_number = bytes::le32(s + 32),
            .width = bytes::le16(s + 40),
            .height = bytes::le16(s + 42),
            .data = std::span<const std::uint8_t, kStrChunkSize>(s + kStrChunkOffset, kStrChunkSize),
        };
    }
    return StrOther{};
}

// ===========================================================================
// STR streams

namespace {

// Sectors read at once by the pass over the whole movie.
constexpr std::uint32_t kIndexBatch = 64;

// The frame being assembled: for each chunk number that arrived, the movie
// sector holding its latest copy. Only the chunks that arrived take room, so
// a hostile chunk count costs nothing up front.
struct PendingFrame {
    std::uint32_t frame_number = 0;
    std::uint16_t chunk_count = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::map<std::uint16_t, std::uint32_t> chunks;
};

Result<std::vector<disc::RawSector>> read_sectors(const SectorReader& read, std::uint32_t first, std::uint32_t count) {
    KQ_TRY(std::vector<disc::RawSector> sectors, read(first, count));
    if (sectors.size() != count) {
        return invalid_data("movie read of {} sectors at sector {} gave {}", count, first, sectors.size());
    }
    return sectors;
}

}  // namespace

SectorReader disc_sector_reader(disc::DiscImage& image, std::uint32_t lba, std::uint32_t count) {
    return [&image, lba, count](std::uint32_t first, std::uint32_t n) -> Result<std::vector<disc::RawSector>> {
        if (static_cast<std::uint64_t>(first) + n > count) {
            return invalid_data("movie sectors {}..{} outside its {} sectors", first,
                                static_cast<std::uint64_t>(first) + n, count);
        }
        return disc::read_raw_sectors(image, lba + first, n);
    };
}

SectorReader span_sector_reader(std::span<const disc::RawSector> sectors) {
    return [sectors](std::uint32_t first, std::uint32_t n) -> Result<std::vector<disc::RawSector>> {
        if (static_cast<std::uint64_t>(first) + n > sectors.size()) {
            return invalid_data("movie sectors {}..{} outside its {} sectors", first,
                                static_cast<std::uint64_t>(first) + n, sectors.size());
        }
        return std::vector<disc::RawSector>(sectors.begin() + first, sectors.begin() + first + n);
    };
}

Result<StrIndex> index_str_stream(const SectorReader& read, std::uint32_t sector_count) {
    StrIndex index;
    index.sector_count = sector_count;
    std::optional<PendingFrame> pending;
    for (std::uint32_t first = 0; first < sector_count; first += kIndexBatch) {
        const std::uint32_t count = std::min(kIndexBatch, sector_count - first);
        KQ_TRY(const auto sectors, read_sectors(read, first, count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = first + i;
            const StrSector sector = classify_sector(sectors[i]);
            if (const auto* video = std::get_if<StrVideo>(&sector)) {
                if (!pending || pending->frame_number != video->frame_number ||
                    pending->chunk_count != video->chunk_count) {
                    pending = PendingFrame{
                        .frame_number = video->frame_number,
                        .chunk_count = video->chunk_count,
                        .width = video->width,
                        .height = video->height,
                    };
                }
                if (video->chunk_number >= video->chunk_count) continue;
                pending->chunks[video->chunk_number] = at;
                if (pending->chunks.size() < pending->chunk_count) continue;
                index.frames.push_back(StrFrameInfo{
                    .frame_number = pending->frame_number,
                    .sector_index = at,
                    .width = pending->width,
                    .height = pending->height,
                    .first_chunk = static_cast<std::uint32_t>(index.chunk_sectors.size()),
                    .chunk_count = pending->chunk_count,
                });
                for (const auto& [number, chunk_at] : pending->chunks) index.chunk_sectors.push_back(chunk_at);
                pending.reset();
            } else if (const auto* audio = std::get_if<StrAudio>(&sector)) {
                KQ_TRY(const XaFormat format, xa_format(audio->coding));
                index.sample_rate = format.sample_rate;
                index.channels = format.channels;
                index.audio_sectors.push_back(at);
            }
        }
    }
    return index;
}

Result<std::vector<std::int16_t>> read_str_sound(const SectorReader& read, const StrIndex& index) {
    std::vector<std::int16_t> samples;
    samples.reserve(index.sample_count());
    XaHistory history;
    const auto& at = index.audio_sectors;
    for (std::size_t i = 0; i < at.size();) {
        // A run of neighbouring audio sectors is read at once.
        std::size_t run = 1;
        while (i + run < at.size() && at[i + run] == at[i] + run && run < kIndexBatch) ++run;
        KQ_TRY(const auto sectors, read_sectors(read, at[i], static_cast<std::uint32_t>(run)));
        for (const disc::RawSector& raw : sectors) {
            const StrSector sector = classify_sector(raw);
            const auto* audio = std::get_if<StrAudio>(&sector);
            if (audio == nullptr) return invalid_data("movie sector {} is no longer an audio sector", at[i]);
            KQ_CHECK(xa_format(audio->coding));
            decode_xa_adpcm(history, audio->coding, audio->data, samples);
            ++i;
        }
    }
    return samples;
}

Status read_str_frame(const SectorReader& read, const StrIndex& index, std::size_t number, StrFrame& frame) {
    if (number >= index.frames.size()) {
        return invalid_data("movie frame {} of {}", number, index.frames.size());
    }
    const StrFrameInfo& info = index.frames[number];
    if (static_cast<std::uint64_t>(info.first_chunk) + info.chunk_count > index.chunk_sectors.size()) {
        return invalid_data("movie frame {} has no chunk list", number);
    }
    const std::uint32_t* chunks = index.chunk_sectors.data() + info.first_chunk;
    frame.frame_number = info.frame_number;
    frame.sector_index = info.sector_index;
    frame.width = info.width;
    frame.height = info.height;
    frame.bitstream.resize(static_cast<std::size_t>(info.chunk_count) * kStrChunkSize);
    for (std::uint32_t c = 0; c < info.chunk_count;) {
        // Chunks in neighbouring sectors are read at once.
        std::uint32_t run = 1;
        while (c + run < info.chunk_count && chunks[c + run] == chunks[c] + run && run < kIndexBatch) ++run;
        KQ_TRY(const auto sectors, read_sectors(read, chunks[c], run));
        for (const disc::RawSector& raw : sectors) {
            const StrSector sector = classify_sector(raw);
            const auto* video = std::get_if<StrVideo>(&sector);
            if (video == nullptr || video->frame_number != info.frame_number || video->chunk_number != c) {
                return invalid_data("movie sector {} no longer holds chunk {} of frame {}", chunks[c], c,
                                    info.frame_number);
            }
            std::memcpy(frame.bitstream.data() + static_cast<std::size_t>(c) * kStrChunkSize, video->data.data(),
                        kStrChunkSize);
            ++c;
        }
    }
    return {};
}

Result<StrMovie> read_str_stream(std::span<const disc::RawSector> sectors) {
    if (sectors.size() > UINT32_MAX) return invalid_data("movie of {} sectors", sectors.size());
    const SectorReader read = span_sector_reader(sectors);
    KQ_TRY(const StrIndex index, index_str_stream(read, static_cast<std::uint32_t>(sectors.size())));
    StrMovie movie;
    movie.sample_rate = index.sample_rate;
    movie.channels = index.channels;
    KQ_TRY(movie.samples, read_str_sound(read, index));
    movie.frames.resize(index.frames.size());
    for (std::size_t i = 0; i < index.frames.size(); ++i) KQ_CHECK(read_str_frame(read, index, i, movie.frames[i]));
    return movie;
}

// ===========================================================================
// Fixed tables

const std::array<std::uint8_t, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

const std::array<std::uint8_t, 64> kQuantMatrix = {
    2,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,  //
};

namespace {

// The run/level codes of the MPEG-1 DCT coefficient table (the form used
// after the first coefficient), without their sign bit.
struct RunLevelCode {
    std::uint16_t code;
    std::uint8_t length;
    std::uint8_t run;
    std::uint8_t level;
};

constexpr RunLevelCode kRunLevelCodes[111] = {
    // run 0
    {0x3, 2, 0, 1},
    {0x4, 4, 0, 2},
    {0x5, 5, 0, 3},
    {0x6, 7, 0, 4},
    {0x26, 8, 0, 5},
    {0x21, 8, 0, 6},
    {0xa, 10, 0, 7},
    {0x1d, 12, 0, 8},
    {0x18, 12, 0, 9},
    {0x13, 12, 0, 10},
    {0x10, 12, 0, 11},
    {0x1a, 13, 0, 12},
    {0x19, 13, 0, 13},
    {0x18, 13, 0, 14},
    {0x17, 13, 0, 15},
    {0x1f, 14, 0, 16},
    {0x1e, 14, 0, 17},
    {0x1d, 14, 0, 18},
    {0x1c, 14, 0, 19},
    {0x1b, 14, 0, 20},
    {0x1a, 14, 0, 21},
    {0x19, 14, 0, 22},
    {0x18, 14, 0, 23},
    {0x17, 14, 0, 24},
    {0x16, 14, 0, 25},
    {0x15, 14, 0, 26},
    {0x14, 14, 0, 27},
    {0x13, 14, 0, 28},
    {0x12, 14, 0, 29},
    {0x11, 14, 0, 30},
    {0x10, 14, 0, 31},
    {0x18, 15, 0, 32},
    {0x17, 15, 0, 33},
    {0x16, 15, 0, 34},
    {0x15, 15, 0, 35},
    {0x14, 15, 0, 36},
    {0x13, 15, 0, 37},
    {0x12, 15, 0, 38},
    {0x11, 15, 0, 39},
    {0x10, 15, 0, 40},
    // run 1
    {0x3, 3, 1, 1},
    {0x6, 6, 1, 2},
    {0x25, 8, 1, 3},
    {0xc, 10, 1, 4},
    {0x1b, 12, 1, 5},
    {0x16, 13, 1, 6},
    {0x15, 13, 1, 7},
    {0x1f, 15, 1, 8},
    {0x1e, 15, 1, 9},
    {0x1d, 15, 1, 10},
    {0x1c, 15, 1, 11},
    {0x1b, 15, 1, 12},
    {0x1a, 15, 1, 13},
    {0x19, 15, 1, 14},
    {0x13, 16, 1, 15},
    {0x12, 16, 1, 16},
    {0x11, 16, 1, 17},
    {0x10, 16, 1, 18},
    // runs 2 to 16
    {0x5, 4, 2, 1},
    {0x4, 7, 2, 2},
    {0xb, 10, 2, 3},
    {0x14, 12, 2, 4},
    {0x14, 13, 2, 5},
    {0x7, 5, 3, 1},
    {0x24, 8, 3, 2},
    {0x1c, 12, 3, 3},
    {0x13, 13, 3, 4},
    {0x6, 5, 4, 1},
    {0xf, 10, 4, 2},
    {0x12, 12, 4, 3},
    {0x7, 6, 5, 1},
    {0x9, 10, 5, 2},
    {0x12, 13, 5, 3},
    {0x5, 6, 6, 1},
    {0x1e, 12, 6, 2},
    {0x14, 16, 6, 3},
    {0x4, 6, 7, 1},
    {0x15, 12, 7, 2},
    {0x7, 7, 8, 1},
    {0x11, 12, 8, 2},
    {0x5, 7, 9, 1},
    {0x11, 13, 9, 2},
    {0x27, 8, 10, 1},
    {0x10, 13, 10, 2},
    {0x23, 8, 11, 1},
    {0x1a, 16, 11, 2},
    {0x22, 8, 12, 1},
    {0x19, 16, 12, 2},
    {0x20, 8, 13, 1},
    {0x18, 16, 13, 2},
    {0xe, 10, 14, 1},
    {0x17, 16, 14, 2},
    {0xd, 10, 15, 1},
    {0x16, 16, 15, 2},
    {0x8, 10, 16, 1},
    {0x15, 16, 16, 2},
    // runs 17 to 31, level 1
    {0x1f, 12, 17, 1},
    {0x1a, 12, 18, 1},
    {0x19, 12, 19, 1},
    {0x17, 12, 20, 1},
    {0x16, 12, 21, 1},
    {0x1f, 13, 22, 1},
    {0x1e, 13, 23, 1},
    {0x1d, 13, 24, 1},
    {0x1c, 13, 25, 1},
    {0x1b, 13, 26, 1},
    {0x1f, 16, 27, 1},
    {0x1e, 16, 28, 1},
    {0x1d, 16, 29, 1},
    {0x1c, 16, 30, 1},
    {0x1b, 16, 31, 1},
};

}  // namespace

const IdctTable& idct_table() {
    static const IdctTable table = [] {
        IdctTable t{};
        for (int x = 0; x < 8; ++x) {
            for (int u = 0; u < 8; ++u) {
                const double c = u == 0 ? std::sqrt(0.5) : 1.0;
                t[x][u] = c * std::cos((2 * x + 1) * u * std::numbers::pi / 16.0);
            }
        }
        return t;
    }();
    return table;
}

const AcCodeTable& ac_code_table() {
    // Built on first use; a function-local static is initialised exactly once
    // even when several threads ask at the same time.
    static const std::unique_ptr<const AcCodeTable> table = [] {
        auto t = std::make_unique<AcCodeTable>();
        for (const RunLevelCode& c : kRunLevelCodes) {
            const unsigned first = static_cast<unsigned>(c.code) << (16 - c.length);
            const unsigned count = 1u << (16 - c.length);
            for (unsigned i = 0; i < count; ++i) (*t)[first + i] = AcCode{c.length, c.run, c.level};
        }
        return std::unique_ptr<const AcCodeTable>(std::move(t));
    }();
    return *table;
}

// ===========================================================================
// Frame decoding

namespace {

// Version 2 opens each block with its DC as a signed 10-bit value; every
// block takes the quantisation scale of the frame header.
constexpr int kV2DcBits = 10;

// Reads the stream as 16-bit little-endian words, most significant bit
// first; past the end it yields zero bits. At least 32 bits are held ready
// between calls.
class BitReader {
public:
    explicit BitReader(View stream) : data_(stream.data()), size_(stream.size()) { refill(); }

    std::uint64_t position() const { return next_byte_ * 8 - static_cast<std::uint64_t>(cache_bits_); }
    std::uint64_t size_bits() const { return static_cast<std::uint64_t>(size_) * 8; }

    // The next n bits (1 <= n <= 32) without consuming them.
    std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(cache_ >> (64 - n)); }

    // Consumes n bits (0 <= n <= 32).
    void skip(int n) {
        cache_ <<= n;
        cache_bits_ -= n;
        if (cache_bits_ < 32) refill();
    }

    std::uint32_t read(int n) {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }

private:
    void refill() {
        if (next_byte_ + 4 <= size_) [[likely]] {
            const std::uint64_t two_words =
                (std::uint64_t{bytes::le16(data_ + next_byte_)} << 16) | bytes::le16(data_ + next_byte_ + 2);
            cache_ |= two_words << (32 - cache_bits_);
            cache_bits_ += 32;
            next_byte_ += 4;
            return;
        }
        while (cache_bits_ <= 48) {
            std::uint64_t w = 0;
            if (next_byte_ + 1 < size_) {
                w = bytes::le16(data_ + next_byte_);
            } else if (next_byte_ < size_) {
                w = data_[next_byte_];
            }
            next_byte_ += 2;
            cache_ |= w << (48 - cache_bits_);
            cache_bits_ += 16;
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t next_byte_ = 0;  // of the next word to load; past the end too
    std::uint64_t cache_ = 0;
    int cache_bits_ = 0;
};

constexpr std::int32_t sign_extend(std::uint32_t v, int bits) {
    const std::uint32_t m = 1u << (bits - 1);
    return static_cast<std::int32_t>((v ^ m) - m);
}

// DC size codes of MPEG-1: code, length, size.
struct DcSizeCode {
    std::uint8_t code;
    std::uint8_t length;
};
constexpr DcSizeCode kLumaDcSizes[9] = {{0b100, 3},  {0b00, 2},    {0b01, 2},     {0b101, 3},    {0b110, 3},
                                        {0b1110, 4}, {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}};
constexpr DcSizeCode kChromaDcSizes[9] = {{0b00, 2},    {0b01, 2},     {0b10, 2},      {0b110, 3},     {0b1110, 4},
                                          {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}};

// The fewest bits a macroblock can take: a valid frame never has less data.
constexpr std::uint64_t kMinMacroblockBits[2] = {
    6 * (kV2DcBits + 2),       // version 2: each block's DC and an end-of-block code
    2 * (2 + 2) + 4 * (3 + 2)  // version 3: the shortest DC size codes and end-of-block codes
};

// The short AC codes looked up by the next kShortBits bits at once, sign bit
// included: most of the codes of a frame are a few bits long. Longer codes
// go through the full code table.
constexpr int kShortBits = 12;
struct ShortCode {
    std::uint8_t length = 0;  // bits with the sign; 0: look in the full table
    std::uint8_t run = 0;     // or one of the two markers below
    std::int16_t level = 0;   // signed
};
constexpr std::uint8_t kEndOfBlock = 0xff;
constexpr std::uint8_t kEscape = 0xfe;
using ShortCodeTable = std::array<ShortCode, 1u << kShortBits>;

const ShortCodeTable& short_code_table() {
    static const ShortCodeTable table = [] {
        ShortCodeTable t{};
        const AcCodeTable& full = ac_code_table();
        for (unsigned i = 0; i < t.size(); ++i) {
            if ((i >> (kShortBits - 2)) == 0b10) {
                t[i] = ShortCode{2, kEndOfBlock, 0};
            } else if ((i >> (kShortBits - 6)) == 0b000001) {
                t[i] = ShortCode{6, kEscape, 0};
            } else {
                const AcCode code = full[i << (16 - kShortBits)];
                if (code.length == 0 || code.length + 1 > kShortBits) continue;
                const bool negative = ((i >> (kShortBits - 1 - code.length)) & 1) != 0;
                t[i] = ShortCode{static_cast<std::uint8_t>(code.length + 1), code.run,
                                 static_cast<std::int16_t>(negative ? -code.level : code.level)};
            }
        }
        return t;
    }();
    return table;
}

struct BlockContext {
    int version = 2;
    std::int64_t scale = 0;
    const AcCodeTable* codes = nullptr;
    const ShortCodeTable* short_codes = nullptr;
    std::array<std::int64_t, 64> step{};  // scale times the quantisation matrix, by scan position
};

// One block's coefficients: the DC and the coded AC coefficients, in the
// order they were coded, with their natural positions.
struct Coefficients {
    std::int64_t dc = 0;
    float value[64];
    std::uint16_t position[64];  // (not a byte type, whose stores the compiler must assume alias everything)
    int coded_count = 0;
    unsigned rows = 0;  // bit r: row r holds a coded AC coefficient
};

// Decodes one block. `luma` chooses the DC size table and `predictor` is the
// DC predictor of the block's component.
Status decode_block(BitReader& bits, const BlockContext& ctx, bool luma, std::int64_t& predictor, Coefficients& c) {
    if (ctx.version == 2) {
        c.dc = std::int64_t{sign_extend(bits.read(kV2DcBits), kV2DcBits)} * 2;
    } else {
        const DcSizeCode* sizes = luma ? kLumaDcSizes : kChromaDcSizes;
        const std::uint64_t at = bits.position();
        int size = -1;
        for (int s = 0; s < 9; ++s) {
            if (bits.peek(sizes[s].length) == sizes[s].code) {
                size = s;
                bits.skip(sizes[s].length);
                break;
            }
        }
        if (size < 0) return invalid_data("no DC size code at bit {}", at);
        std::int64_t v = 0;
        if (size > 0) {
            v = bits.read(size);
            if ((v >> (size - 1)) == 0) v -= (std::int64_t{1} << size) - 1;
        }
        predictor += v;
        c.dc = predictor * 8;
    }
    c.coded_count = 0;
    c.rows = 0;

    int k = 0;
    for (;;) {
        const ShortCode code = (*ctx.short_codes)[bits.peek(kShortBits)];
        std::int32_t run;
        std::int32_t level;
        if (code.length != 0 && code.run < kEscape) [[likely]] {
            bits.skip(code.length);
            run = code.run;
            level = code.level;
        } else if (code.run == kEndOfBlock) {
            bits.skip(2);
            break;
        } else if (code.run == kEscape) {
            bits.skip(6);
            run = static_cast<std::int32_t>(bits.read(6));
            level = sign_extend(bits.read(10), 10);
        } else {
            const AcCode full = (*ctx.codes)[bits.peek(16)];
            if (full.length == 0) return invalid_data("no AC code at bit {}", bits.position());
            bits.skip(full.length);
            run = full.run;
            level = bits.read(1) ? -static_cast<std::int32_t>(full.level) : full.level;
        }
        k += run + 1;
        if (k > 63) return invalid_data("coefficient past 63 at bit {}", bits.position());
        const int natural = kZigZag[static_cast<std::size_t>(k)];
        // Truncated toward zero, as the division does.
        c.value[c.coded_count] = static_cast<float>((level * ctx.step[static_cast<std::size_t>(k)] + 4) / 8);
        c.position[c.coded_count++] = static_cast<std::uint16_t>(natural);
        c.rows |= 1u << (natural >> 3);
    }
    if (bits.position() > bits.size_bits()) return invalid_data("bitstream ended inside a macroblock");
    return {};
}

// Rounds to the nearest integer, halves away from zero, as std::round does
// (exact for |v| < 2^63: the truncation and the difference are exact).
[[gnu::always_inline]] inline std::int64_t round_half_away(double v) {
    const auto r = static_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(r);
    return r + static_cast<std::int64_t>(fraction >= 0.5) - static_cast<std::int64_t>(fraction <= -0.5);
}

// Four floats or four 32-bit integers, for the transform's rows.
using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));

// The transform's basis in single precision with the factor 0.5 of each
// pass folded in: half[u][x] = 0.5 T[x][u]. For the columns' fast form
// (below), the rows are computed with scaled[r][u][x] = half[u][x] aan[r].
struct HalfBasis {
    alignas(16) float half[8][8];
    alignas(16) float scaled[8][8][8];
};

// The factors the columns' fast form expects its inputs multiplied by:
// 0.5 c(v) for v = 0 and 0.5 cos(v pi / 16) otherwise, with the fast form's
// own factor (a gain of 2 sqrt 2 on everything) taken out, which leaves
// 0.5 sqrt 0.5 and 0.5 cos(v pi / 16) sqrt 2 sqrt 0.5 ... namely:
double column_factor(int v) {
    const double gain = 0.5 * std::sqrt(0.5);
    return v == 0 ? gain : gain * std::sqrt(2.0) * std::cos(v * std::numbers::pi / 16.0);
}

const HalfBasis& half_basis() {
    static const HalfBasis basis = [] {
        HalfBasis b{};
        const IdctTable& t = idct_table();
        for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x) {
                b.half[u][x] = static_cast<float>(0.5 * t[x][u]);
                for (int r = 0; r < 8; ++r) b.scaled[r][u][x] = static_cast<float>(0.5 * t[x][u] * column_factor(r));
            }
        }
        return b;
    }();
    return basis;
}

[[gnu::always_inline]] inline Floats load4(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rounds four floats to integers, halves away from zero, after clamping
// them to lo..hi (integers well inside the 32-bit range).
[[gnu::always_inline]] inline Ints round_clamped(Floats v, float lo, float hi) {
    v = v < lo ? Floats{} + lo : v;
    v = v > hi ? Floats{} + hi : v;
    const Ints whole = __builtin_convertvector(v, Ints);  // toward zero
    const Floats fraction = v - __builtin_convertvector(whole, Floats);
    // A true comparison is -1.
    return whole - (fraction >= 0.5f) + (fraction <= -0.5f);
}

// The one-dimensional inverse DCT of eight inputs (each four columns wide)
// multiplied by their column factors, in the factored form of Arai, Agui
// and Nakajima: five multiplications instead of sixty-four.
[[gnu::always_inline]] inline void fast_columns(const Floats* in, Floats* out) {
    constexpr float kSqrt2 = 1.414213562373095f;
    constexpr float k1847 = 1.847759065022573f;  // 2 cos(pi / 8)
    constexpr float k1082 = 1.082392200292394f;  // 2 (cos(pi / 8) - cos(3 pi / 8))
    constexpr float k2613 = 2.613125929752753f;  // 2 (cos(pi / 8) + cos(3 pi / 8))
    // Even part.
    const Floats e10 = in[0] + in[4];
    const Floats e11 = in[0] - in[4];
    const Floats e13 = in[2] + in[6];
    const Floats e12 = (in[2] - in[6]) * kSqrt2 - e13;
    const Floats e0 = e10 + e13;
    const Floats e3 = e10 - e13;
    const Floats e1 = e11 + e12;
    const Floats e2 = e11 - e12;
    // Odd part.
    const Floats z13 = in[5] + in[3];
    const Floats z10 = in[5] - in[3];
    const Floats z11 = in[1] + in[7];
    const Floats z12 = in[1] - in[7];
    const Floats o7 = z11 + z13;
    const Floats o11 = (z11 - z13) * kSqrt2;
    const Floats z5 = (z10 + z12) * k1847;
    const Floats o10 = z12 * k1082 - z5;
    const Floats o12 = z5 - z10 * k2613;
    const Floats o6 = o12 - o7;
    const Floats o5 = o11 - o6;
    const Floats o4 = o10 + o5;
    out[0] = e0 + o7;
    out[7] = e0 - o7;
    out[1] = e1 + o6;
    out[6] = e1 - o6;
    out[2] = e2 + o5;
    out[5] = e2 - o5;
    out[4] = e3 + o4;
    out[3] = e3 - o4;
}

// Inverse DCT of one block with coded AC coefficients, separable, in single
// precision: the rows that hold coefficients, each a sum over its coded
// coefficients only, then the columns, as sums over the rows that hold
// coefficients when they are few and in the fast form otherwise. Samples are
// clamped to lo..hi.
void inverse_dct(const Coefficients& c, float lo, float hi, std::int32_t* out) {
    const HalfBasis& b = half_basis();
    alignas(16) float rows[8][8];
    const unsigned used = c.rows | 1u;  // the DC sits in row 0
    const bool fast = __builtin_popcount(used) >= 3;
    if (fast) {
        std::memset(rows, 0, sizeof rows);
    } else {
        for (unsigned mask = used; mask != 0; mask &= mask - 1)
            std::memset(rows[__builtin_ctz(mask)], 0, sizeof rows[0]);
    }
    auto add = [&](int position, float f) {
        const int r = position >> 3;
        float* row = rows[r];
        const float* basis = fast ? b.scaled[r][position & 7] : b.half[position & 7];
        const Floats lo4 = load4(row) + load4(basis) * f;
        const Floats hi4 = load4(row + 4) + load4(basis + 4) * f;
        std::memcpy(row, &lo4, sizeof lo4);
        std::memcpy(row + 4, &hi4, sizeof hi4);
    };
    add(0, static_cast<float>(c.dc));
    for (int i = 0; i < c.coded_count; ++i) add(c.position[i], c.value[i]);
    auto put = [&](int y, Floats lo4, Floats hi4) {
        const Ints a = round_clamped(lo4, lo, hi);
        const Ints d = round_clamped(hi4, lo, hi);
        std::memcpy(out + y * 8, &a, sizeof a);
        std::memcpy(out + y * 8 + 4, &d, sizeof d);
    };
    if (fast) {
        Floats in[8];
        Floats result[8];
        for (int half = 0; half < 2; ++half) {
            for (int v = 0; v < 8; ++v) in[v] = load4(rows[v] + 4 * half);
            fast_columns(in, result);
            for (int y = 0; y < 8; ++y) {
                const Ints a = round_clamped(result[y], lo, hi);
                std::memcpy(out + y * 8 + 4 * half, &a, sizeof a);
            }
        }
        return;
    }
    for (int y = 0; y < 8; ++y) {
        Floats lo4{};
        Floats hi4{};
        for (unsigned mask = used; mask != 0; mask &= mask - 1) {
            const int r = __builtin_ctz(mask);
            const float ty = b.half[r][y];
            lo4 += load4(rows[r]) * ty;
            hi4 += load4(rows[r] + 4) * ty;
        }
        put(y, lo4, hi4);
    }
}

// Chroma samples are kept within this size; far beyond the colours saturate.
constexpr float kChromaLimit = 0x1p30f;

// The samples of a block: a flat block when no AC coefficient was coded.
void block_samples(const Coefficients& c, bool luma, std::int32_t* out) {
    const float lo = luma ? -128.0f : -kChromaLimit;
    const float hi = luma ? 127.0f : kChromaLimit;
    if (c.coded_count == 0) {
        // Every T[x][0] is the same value, so every sample is too (the
        // double-precision product, as the rows and columns would give it).
        const double t00 = idct_table()[0][0];
        const double row = 0.5 * (t00 * static_cast<double>(c.dc));
        const double v = std::clamp(0.5 * (t00 * row), static_cast<double>(lo), static_cast<double>(hi));
        std::fill(out, out + 64, static_cast<std::int32_t>(round_half_away(v)));
        return;
    }
    inverse_dct(c, lo, hi, out);
}

// The colour of a pixel is round(Y' + 1.402 Cr), round((Y' - 0.3437 Cb) -
// 0.7143 Cr) and round(Y' + 1.772 Cb), clamped to 0..255, with Y' an integer
// from 0 to 255. In integers, 1402 Cr / 1000 (and the others) is a whole part
// and a remainder; the rounding of Y' plus it is Y' plus the whole part, plus
// one when the remainder is above a half. A remainder of exactly a half is
// where the formula's floating-point products may round either way, so those
// pixels take the formula itself.
struct ChromaTerms {
    std::int16_t red = 0;  // red = clamp(Y' + red), each within -256..256
    std::int16_t green = 0;
    std::int16_t blue = 0;
    bool half = false;
};

// round((Y' + n / d)) - Y' for integers Y', n, d with the remainder not a half;
// `half` is set when it is.
[[gnu::always_inline]] inline std::int16_t chroma_offset(std::int64_t n, std::int64_t d, bool& half) {
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    if (r < 0) {
        q -= 1;
        r += d;
    }
    half |= 2 * r == d;
    q += 2 * r > d;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(q, -256, 256));
}

// Chroma samples below this size take the tables and 32-bit sums.
constexpr std::int32_t kSmallChroma = 1024;

// The red and blue offsets of the small chroma values, twice the offset plus
// one when the remainder is a half.
struct RedBlueTables {
    std::array<std::int16_t, 2 * kSmallChroma> red;
    std::array<std::int16_t, 2 * kSmallChroma> blue;
};

const RedBlueTables& red_blue_tables() {
    static const RedBlueTables tables = [] {
        RedBlueTables t{};
        for (std::int32_t v = -kSmallChroma; v < kSmallChroma; ++v) {
            bool half = false;
            t.red[static_cast<std::size_t>(v + kSmallChroma)] =
                static_cast<std::int16_t>(2 * chroma_offset(std::int64_t{1402} * v, 1000, half) + half);
            half = false;
            t.blue[static_cast<std::size_t>(v + kSmallChroma)] =
                static_cast<std::int16_t>(2 * chroma_offset(std::int64_t{1772} * v, 1000, half) + half);
        }
        return t;
    }();
    return tables;
}

ChromaTerms chroma_terms(std::int32_t cr, std::int32_t cb, const RedBlueTables& tables) {
    ChromaTerms t;
    if (cr > -kSmallChroma && cr < kSmallChroma && cb > -kSmallChroma && cb < kSmallChroma) [[likely]] {
        const std::int16_t red = tables.red[static_cast<std::size_t>(cr + kSmallChroma)];
        const std::int16_t blue = tables.blue[static_cast<std::size_t>(cb + kSmallChroma)];
        // Rounded up from a half: the whole part of (n + 5000) / 10000,
        // with n moved up by a multiple of 10000 to divide without sign.
        constexpr std::uint32_t kLift = 2000;
        const std::uint32_t n =
            static_cast<std::uint32_t>(-(3437 * cb + 7143 * cr) + 5000 + static_cast<std::int32_t>(kLift) * 10000);
        const std::uint32_t q = n / 10000;
        t.red = static_cast<std::int16_t>(red >> 1);
        t.blue = static_cast<std::int16_t>(blue >> 1);
        t.green = static_cast<std::int16_t>(
            std::clamp(static_cast<std::int32_t>(q) - static_cast<std::int32_t>(kLift), -256, 256));
        t.half = ((red | blue) & 1) != 0 || n == q * 10000;
        return t;
    }
    t.red = chroma_offset(std::int64_t{1402} * cr, 1000, t.half);
    t.blue = chroma_offset(std::int64_t{1772} * cb, 1000, t.half);
    t.green = chroma_offset(-(std::int64_t{3437} * cb + std::int64_t{7143} * cr), 10000, t.half);
    return t;
}

// clamp(i - 256, 0, 255) for i from 0 to 767: Y' (0..255) plus an offset of
// -256..256.
constexpr auto kClampTable = [] {
    std::array<std::uint8_t, 768> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(static_cast<std::int32_t>(i) - 256, 0, 255));
    }
    return t;
}();

[[gnu::always_inline]] inline std::uint8_t clamp_byte(double v) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(round_half_away(v), 0, 255));
}

// The formula itself, for the pixels of a chroma sample on a half.
void put_exact_pixel(std::uint8_t* dst, std::int32_t yp, std::int32_t cr_sample, std::int32_t cb_sample) {
    const double ypd = yp;
    const auto cr = static_cast<double>(cr_sample);
    const auto cb = static_cast<double>(cb_sample);
    dst[0] = clamp_byte(ypd + 1.402 * cr);
    dst[1] = clamp_byte((ypd - 0.3437 * cb) - 0.7143 * cr);
    dst[2] = clamp_byte(ypd + 1.772 * cb);
    dst[3] = 255;
}

// Samples of one macroblock: Cr, Cb, then Y1..Y4 (top left, top right,
// bottom left, bottom right).
struct Macroblock {
    alignas(16) std::int32_t block[6][64];
};

// The chroma terms of a macroblock's 64 chroma samples, one array a channel.
struct MacroblockTerms {
    alignas(16) std::int16_t red[64];
    alignas(16) std::int16_t green[64];
    alignas(16) std::int16_t blue[64];
    bool half[64];
    bool any_half = false;
};

// Writes one row of 16 pixels: Y' from the two luminance rows `left` and
// `right` (8 samples each), the chroma terms of its 8 chroma samples.
void put_row(std::uint8_t* dst, int visible_w, const std::int32_t* left, const std::int32_t* right,
             const MacroblockTerms& t, int chroma) {
#if defined(__SSE2__)
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i y_lo = _mm_add_epi16(_mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(left)),
                                                       _mm_load_si128(reinterpret_cast<const __m128i*>(left + 4))),
                                       bias);
    const __m128i y_hi = _mm_add_epi16(_mm_packs_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(right)),
                                                       _mm_load_si128(reinterpret_cast<const __m128i*>(right + 4))),
                                       bias);
    // Each chroma term covers two neighbouring pixels; the sums are within
    // -256..511 and the packing clamps them to 0..255.
    auto channel = [&](const std::int16_t* terms) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(terms + chroma));
        return _mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(v, v)),
                                _mm_add_epi16(y_hi, _mm_unpackhi_epi16(v, v)));
    };
    const __m128i r = channel(t.red);
    const __m128i g = channel(t.green);
    const __m128i b = channel(t.blue);
    const __m128i a = _mm_set1_epi8(static_cast<char>(0xff));
    const __m128i rg_lo = _mm_unpacklo_epi8(r, g);
    const __m128i rg_hi = _mm_unpackhi_epi8(r, g);
    const __m128i ba_lo = _mm_unpacklo_epi8(b, a);
    const __m128i ba_hi = _mm_unpackhi_epi8(b, a);
    alignas(16) std::uint8_t pixels[64];
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(rg_lo, ba_lo));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 16), _mm_unpackhi_epi16(rg_lo, ba_lo));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 32), _mm_unpacklo_epi16(rg_hi, ba_hi));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 48), _mm_unpackhi_epi16(rg_hi, ba_hi));
    if (visible_w == 16) [[likely]] {
        std::memcpy(dst, pixels, 64);
    } else {
        std::memcpy(dst, pixels, static_cast<std::size_t>(visible_w) * 4);
    }
#else
    for (int x = 0; x < visible_w; ++x) {
        const std::int32_t yp = (x < 8 ? left[x] : right[x - 8]) + 128;
        const int c = chroma + x / 2;
        const std::uint8_t* clamp = kClampTable.data() + 256 + yp;
        dst[4 * x] = clamp[t.red[c]];
        dst[4 * x + 1] = clamp[t.green[c]];
        dst[4 * x + 2] = clamp[t.blue[c]];
        dst[4 * x + 3] = 255;
    }
#endif
}

// Writes the visible part of a macroblock at (x0, y0) into the RGBA image.
void put_macroblock(const Macroblock& mb, std::uint8_t* image, std::uint64_t width, std::uint64_t x0, std::uint64_t y0,
                    int visible_w, int visible_h) {
    const RedBlueTables& tables = red_blue_tables();
    MacroblockTerms terms;
    for (int i = 0; i < 64; ++i) {
        const ChromaTerms t = chroma_terms(mb.block[0][i], mb.block[1][i], tables);
        terms.red[i] = t.red;
        terms.green[i] = t.green;
        terms.blue[i] = t.blue;
        terms.half[i] = t.half;
        terms.any_half |= t.half;
    }
    for (int y = 0; y < visible_h; ++y) {
        std::uint8_t* dst = image + ((y0 + static_cast<std::uint64_t>(y)) * width + x0) * 4;
        // Y' of the row: luminance (clamped already to -128..127) raised by 128.
        const std::int32_t* left = mb.block[2 + (y / 8) * 2] + (y % 8) * 8;
        const std::int32_t* right = left + 64;
        put_row(dst, visible_w, left, right, terms, (y / 2) * 8);
        if (terms.any_half) [[unlikely]] {
            for (int x = 0; x < visible_w; ++x) {
                const int c = (y / 2) * 8 + x / 2;
                if (!terms.half[c]) continue;
                const std::int32_t yp = (x < 8 ? left[x] : right[x - 8]) + 128;
                put_exact_pixel(dst + 4 * x, yp, mb.block[0][c], mb.block[1][c]);
            }
        }
    }
}

}  // namespace

Result<Bytes> decode_frame(View bitstream, std::uint16_t width, std::uint16_t height) {
    if (bitstream.size() < kFrameHeaderSize || bytes::le16(bitstream.data() + 2) != kMdecMagic) {
        return invalid_data("not an MDEC frame (no 0x3800)");
    }
    const std::uint16_t version = bytes::le16(bitstream.data() + 6);
    if (version != 2 && version != 3) return invalid_data("STR version {}", version);

    const View stream = bitstream.subspan(kFrameHeaderSize);
    const std::uint64_t columns = (static_cast<std::uint64_t>(width) + 15) / 16;
    const std::uint64_t rows = (static_cast<std::uint64_t>(height) + 15) / 16;
    // Refuse before allocating the image when the data cannot hold the frame.
    if (columns * rows * kMinMacroblockBits[version - 2] > static_cast<std::uint64_t>(stream.size()) * 8) {
        return invalid_data("bitstream too short for a {}x{} frame", width, height);
    }

    BlockContext ctx{
        .version = version,
        .scale = bytes::le16(bitstream.data() + 4),
        .codes = &ac_code_table(),
        .short_codes = &short_code_table(),
    };
    for (std::size_t k = 0; k < 64; ++k) ctx.step[k] = ctx.scale * kQuantMatrix[kZigZag[k]];

    Bytes out(static_cast<std::size_t>(width) * height * 4);
    BitReader bits(stream);
    std::int64_t predictor[3] = {0, 0, 0};  // Cr, Cb, Y
    Coefficients coef;
    Macroblock mb;
    for (std::uint64_t column = 0; column < columns; ++column) {
        for (std::uint64_t row = 0; row < rows; ++row) {
            for (int b = 0; b < 6; ++b) {
                const int component = b < 2 ? b : 2;
                KQ_CHECK(decode_block(bits, ctx, component == 2, predictor[component], coef));
                block_samples(coef, component == 2, mb.block[b]);
            }
            const std::uint64_t x0 = column * 16;
            const std::uint64_t y0 = row * 16;
            put_macroblock(mb, out.data(), width, x0, y0, static_cast<int>(std::min<std::uint64_t>(16, width - x0)),
                           static_cast<int>(std::min<std::uint64_t>(16, height - y0)));
        }
    }
    return out;
}

}  // namespace kq::movie
