#include "formats/movie/movie.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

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

namespace {

// The frame being assembled. Chunks are held as views on the input sectors
// and only the chunks that arrived take room, so a hostile chunk count costs
// nothing up front.
struct PendingFrame {
    std::uint32_t frame_number = 0;
    std::uint16_t chunk_count = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::map<std::uint16_t, const std::uint8_t*> chunks;
};

}  // namespace

Result<StrMovie> read_str_stream(std::span<const disc::RawSector> sectors) {
    StrMovie movie;
    XaHistory history;
    std::optional<PendingFrame> pending;
    for (std::size_t index = 0; index < sectors.size(); ++index) {
        const StrSector sector = classify_sector(sectors[index]);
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
            if (video->chunk_number < video->chunk_count) {
                pending->chunks[video->chunk_number] = video->data.data();
                if (pending->chunks.size() == pending->chunk_count) {
                    StrFrame frame{
                        .frame_number = pending->frame_number,
                        .sector_index = static_cast<std::uint32_t>(index),
                        .width = pending->width,
                        .height = pending->height,
                    };
                    frame.bitstream.reserve(pending->chunks.size() * kStrChunkSize);
                    for (const auto& [number, data] : pending->chunks) {
                        frame.bitstream.insert(frame.bitstream.end(), data, data + kStrChunkSize);
                    }
                    movie.frames.push_back(std::move(frame));
                    pending.reset();
                }
            }
        } else if (const auto* audio = std::get_if<StrAudio>(&sector)) {
            KQ_TRY(const XaFormat format, xa_format(audio->coding));
            movie.sample_rate = format.sample_rate;
            movie.channels = format.channels;
            decode_xa_adpcm(history, audio->coding, audio->data, movie.samples);
        }
    }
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
// first; past the end it yields zero bits.
class BitReader {
public:
    explicit BitReader(View stream) : data_(stream.data()), size_(stream.size()) { refill(); }

    std::uint64_t position() const { return position_; }
    std::uint64_t size_bits() const { return static_cast<std::uint64_t>(size_) * 8; }

    // The next n bits (1 <= n <= 32) without consuming them.
    std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(cache_ >> (64 - n)); }

    void skip(int n) {
        cache_ <<= n;
        cache_bits_ -= n;
        position_ += static_cast<std::uint64_t>(n);
        refill();
    }

    std::uint32_t read(int n) {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }

private:
    std::uint16_t word(std::uint64_t k) const {
        const std::uint64_t offset = k * 2;
        if (offset + 1 < size_) return bytes::le16(data_ + offset);
        if (offset < size_) return data_[offset];
        return 0;
    }

    void refill() {
        while (cache_bits_ <= 48) {
            cache_ |= static_cast<std::uint64_t>(word(next_word_++)) << (48 - cache_bits_);
            cache_bits_ += 16;
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t position_ = 0;
    std::uint64_t cache_ = 0;
    int cache_bits_ = 0;
    std::uint64_t next_word_ = 0;
};

// Coefficients and samples of a block: wide enough that no scale, level or
// DC predictor that a stream can code overflows.
using Sample = std::int64_t;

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

struct BlockContext {
    int version = 2;
    std::int32_t header_scale = 0;
    const AcCodeTable* codes = nullptr;
};

// Decodes one block's coefficients into `coef` (natural order, zero on entry
// but for what the caller clears). `luma` chooses the DC size table and
// `predictor` is the DC predictor; `touched` receives the natural positions of
// the coded AC coefficients.
Status decode_block(BitReader& bits, const BlockContext& ctx, bool luma, Sample& predictor, Sample* coef,
                    std::uint8_t* touched, int& touched_count) {
    const Sample q = ctx.header_scale;
    if (ctx.version == 2) {
        coef[0] = sign_extend(bits.read(kV2DcBits), kV2DcBits) * 2;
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
        Sample v = 0;
        if (size > 0) {
            v = static_cast<Sample>(bits.read(size));
            if ((v >> (size - 1)) == 0) v -= (1 << size) - 1;
        }
        predictor += v;
        coef[0] = predictor * 8;
    }

    int k = 0;
    touched_count = 0;
    for (;;) {
        const std::uint32_t next = bits.peek(16);
        if ((next >> 14) == 0b10) {
            bits.skip(2);
            break;
        }
        std::int32_t run;
        std::int32_t level;
        if ((next >> 10) == 0b000001) {
            bits.skip(6);
            run = static_cast<std::int32_t>(bits.read(6));
            level = sign_extend(bits.read(10), 10);
        } else {
            const AcCode code = (*ctx.codes)[next];
            if (code.length == 0) return invalid_data("no AC code at bit {}", bits.position());
            bits.skip(code.length);
            run = code.run;
            level = bits.read(1) ? -static_cast<std::int32_t>(code.level) : code.level;
        }
        k += run + 1;
        if (k > 63) return invalid_data("coefficient past 63 at bit {}", bits.position());
        const int natural = kZigZag[static_cast<std::size_t>(k)];
        coef[natural] = (level * q * kQuantMatrix[static_cast<std::size_t>(natural)] + 4) / 8;
        touched[touched_count++] = static_cast<std::uint8_t>(natural);
    }
    if (bits.position() > bits.size_bits()) return invalid_data("bitstream ended inside a macroblock");
    return {};
}

// Rounds to the nearest integer, halves away from zero, as std::round does
// (exact for |v| < 2^63: the truncation and the difference are exact).
[[gnu::always_inline]] inline Sample round_half_away(double v) {
    const auto r = static_cast<Sample>(v);
    const double fraction = v - static_cast<double>(r);
    return r + static_cast<Sample>(fraction >= 0.5) - static_cast<Sample>(fraction <= -0.5);
}

// Inverse DCT of one block in double precision, rounded to integers. Each sum
// runs over u (or v) from 0 to 7; a zero coefficient adds nothing to it, so
// skipping zeros leaves every result unchanged. `only_dc` says no AC
// coefficient was coded; `tt` is the cosine table transposed, tt[u][x] =
// T[x][u].
void inverse_dct(const IdctTable& t, const IdctTable& tt, const Sample* coef, bool only_dc, Sample* out) {
    if (only_dc) {
        // Every T[x][0] is the same value, so every sample is too.
        const double row = 0.5 * (t[0][0] * static_cast<double>(coef[0]));
        std::fill(out, out + 64, round_half_away(0.5 * (t[0][0] * row)));
        return;
    }
    double rows[8][8];
    int used_rows[8];
    int used = 0;
    for (int r = 0; r < 8; ++r) {
        const Sample* f = coef + r * 8;
        double sum[8] = {};
        bool any = false;
        for (int u = 0; u < 8; ++u) {
            if (f[u] == 0) continue;
            any = true;
            const double fu = static_cast<double>(f[u]);
#pragma GCC unroll 8
            for (int x = 0; x < 8; ++x) sum[x] += tt[u][x] * fu;
        }
        if (!any) continue;
        used_rows[used++] = r;
        for (int x = 0; x < 8; ++x) rows[r][x] = 0.5 * sum[x];
    }
    for (int y = 0; y < 8; ++y) {
        double sum[8] = {};
        for (int k = 0; k < used; ++k) {
            const double ty = t[y][used_rows[k]];
            const double* row = rows[used_rows[k]];
#pragma GCC unroll 8
            for (int x = 0; x < 8; ++x) sum[x] += ty * row[x];
        }
#pragma GCC unroll 8
        for (int x = 0; x < 8; ++x) out[y * 8 + x] = round_half_away(0.5 * sum[x]);
    }
}

[[gnu::always_inline]] inline std::uint8_t clamp_byte(double v) {
    return static_cast<std::uint8_t>(std::clamp<Sample>(round_half_away(v), 0, 255));
}

// The colour of a pixel is round(Y' + 1.402 Cr), round((Y' - 0.3437 Cb) -
// 0.7143 Cr) and round(Y' + 1.772 Cb), clamped, with Y' an integer from 0 to
// 255. When a chroma term lies clearly away from a half (and the values are
// small enough that the sums round by far less than that margin), each
// rounding equals Y' plus an integer offset, so the four pixels that share a
// chroma sample need only integer additions; otherwise the pixel takes the
// formula itself.
struct ChromaTerms {
    std::int32_t red = 0;    // red = Y' + red
    std::int32_t green = 0;  // green = Y' + green
    std::int32_t blue = 0;   // blue = Y' + blue
    bool exact = false;
    Sample cr = 0;
    Sample cb = 0;
};

constexpr double kHalfMargin = 0x1p-30;
// Chroma values below this size keep every offset within the clamp table.
constexpr std::int32_t kExactLimit = 512;

// clamp(i - kClampBias, 0, 255) for i from 0 to 2303: Y' (0..255) plus an
// offset of at most 1.772 * 512 in size.
constexpr std::int32_t kClampBias = 1024;
constexpr auto kClampTable = [] {
    std::array<std::uint8_t, 256 + 2 * kClampBias> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(static_cast<std::int32_t>(i) - kClampBias, 0, 255));
    }
    return t;
}();

// The nearest integer to `v`; false when `v` lies within the margin of a half.
[[gnu::always_inline]] inline bool clear_of_half(double v, std::int32_t& k) {
    k = static_cast<std::int32_t>(round_half_away(v));
    return std::abs(v - k) < 0.5 - kHalfMargin;
}

ChromaTerms chroma_terms(Sample cr, Sample cb) {
    ChromaTerms t{.cr = cr, .cb = cb};
    if (cr <= -kExactLimit || cr >= kExactLimit || cb <= -kExactLimit || cb >= kExactLimit) return t;
    // The sum of the two green parts is off the exact sum by far less than
    // the margin, as are the roundings of the formula itself.
    t.exact = clear_of_half(1.402 * cr, t.red) && clear_of_half(1.772 * cb, t.blue) &&
              clear_of_half(0.3437 * cb + 0.7143 * cr, t.green);
    t.green = -t.green;
    return t;
}

// Writes the RGBA pixel of this Y' with these chroma terms.
[[gnu::always_inline]] inline void put_pixel(std::uint8_t* dst, std::int32_t yp, const ChromaTerms& ct) {
    if (ct.exact) [[likely]] {
        const std::uint8_t* clamp = kClampTable.data() + kClampBias + yp;
        dst[0] = clamp[ct.red];
        dst[1] = clamp[ct.green];
        dst[2] = clamp[ct.blue];
    } else {
        const double ypd = yp;
        const auto cr = static_cast<double>(ct.cr);
        const auto cb = static_cast<double>(ct.cb);
        dst[0] = clamp_byte(ypd + 1.402 * cr);
        dst[1] = clamp_byte((ypd - 0.3437 * cb) - 0.7143 * cr);
        dst[2] = clamp_byte(ypd + 1.772 * cb);
    }
    dst[3] = 255;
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
        .header_scale = bytes::le16(bitstream.data() + 4),
        .codes = &ac_code_table(),
    };
    const IdctTable& t = idct_table();
    IdctTable tt;
    for (int x = 0; x < 8; ++x) {
        for (int u = 0; u < 8; ++u) tt[u][x] = t[x][u];
    }
    Bytes out(static_cast<std::size_t>(width) * height * 4);
    BitReader bits(stream);
    Sample predictor[3] = {0, 0, 0};  // Cr, Cb, Y
    Sample coef[64] = {};
    std::uint8_t touched[64];
    Sample blocks[6][64];  // Cr, Cb, Y1..Y4
    for (std::uint64_t column = 0; column < columns; ++column) {
        for (std::uint64_t row = 0; row < rows; ++row) {
            for (int b = 0; b < 6; ++b) {
                const int component = b < 2 ? b : 2;
                int touched_count = 0;
                KQ_CHECK(decode_block(bits, ctx, component == 2, predictor[component], coef, touched, touched_count));
                inverse_dct(t, tt, coef, touched_count == 0, blocks[b]);
                // Only the coded coefficients are cleared for the next block.
                coef[0] = 0;
                for (int i = 0; i < touched_count; ++i) coef[touched[i]] = 0;
            }
            ChromaTerms terms[64];
            for (int c = 0; c < 64; ++c) terms[c] = chroma_terms(blocks[0][c], blocks[1][c]);
            // Y' of each pixel, luminance clamped to -128..127 and raised by 128.
            std::uint8_t luma[4][64];
            for (int b = 0; b < 4; ++b) {
                for (int i = 0; i < 64; ++i) {
                    luma[b][i] = static_cast<std::uint8_t>(std::clamp<Sample>(blocks[2 + b][i], -128, 127) + 128);
                }
            }
            const std::uint64_t x0 = column * 16;
            const std::uint64_t y0 = row * 16;
            const int visible_w = static_cast<int>(std::min<std::uint64_t>(16, width - x0));
            const int visible_h = static_cast<int>(std::min<std::uint64_t>(16, height - y0));
            for (int y = 0; y < visible_h; ++y) {
                std::uint8_t* dst = out.data() + ((y0 + static_cast<std::uint64_t>(y)) * width + x0) * 4;
                const ChromaTerms* line = terms + (y / 2) * 8;
                const std::uint8_t* left = luma[(y / 8) * 2] + (y % 8) * 8;
                const std::uint8_t* right = left + 64;
                if (visible_w == 16) {
                    for (int x = 0; x < 8; ++x) put_pixel(dst + 4 * x, left[x], line[x / 2]);
                    for (int x = 0; x < 8; ++x) put_pixel(dst + 32 + 4 * x, right[x], line[4 + x / 2]);
                } else {
                    for (int x = 0; x < visible_w; ++x) {
                        put_pixel(dst + 4 * x, x < 8 ? left[x] : right[x - 8], line[x / 2]);
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace kq::movie
