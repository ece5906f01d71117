/*
 * Decodes the bubble's tables from the boot executable into plain values, so drawing needs no
 * further access to the file. load parses the header first because the later reads translate
 * addresses with it, then fills one BubbleAssets table by table. parse_sprite works on bytes alone
 * and serves both the main sprites and the extra one.
 */
#include "formats/script/bubble.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/exe_tables.hpp"
#include "formats/text/font.hpp"

namespace kq::bubble {

SpriteRecord parse_sprite(std::span<const std::uint8_t> r) {
    SpriteRecord s;
    // Bit 6 is the flag and bits 4-5 the rate: a byte of 0x50 gives 1 and 1.
    s.semi_transparent = (r[3] >> 6) & 1;
    s.blend_rate = (r[3] >> 4) & 3;
    s.width = r[8];
    s.height = r[10];
    s.texture_page = bytes::le16s(r.data() + 12);
    s.u = r[14];
    s.v = r[15];
    const std::uint16_t clut_x = bytes::le16(r.data() + 16);
    const std::uint16_t clut_y = bytes::le16(r.data() + 18);
    // Packs the position the way ClutWord unpacks it: (96, 500) becomes (500 << 6) | 6 = 32006.
    // The low four bits of x are lost, so x has to be a multiple of 16.
    s.clut = static_cast<std::uint16_t>((clut_y << 6) | (clut_x >> 4));
    s.anchor_x = bytes::le16s(r.data() + 24);
    s.anchor_y = bytes::le16s(r.data() + 26);
    return s;
}

Result<BubbleAssets> load(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    BubbleAssets out;

    KQ_TRY(const font::Bytes sprites, font::exe_bytes(image, exe, kSpritesAddress, kSpriteCount * kSpriteRecordSize));
    for (std::size_t i = 0; i < kSpriteCount; ++i) {
        out.sprites[i] = parse_sprite(std::span(sprites).subspan(i * kSpriteRecordSize, kSpriteRecordSize));
    }

    KQ_TRY(const font::Bytes pointers, font::exe_bytes(image, exe, kFrameListsAddress, 4 * kKindCount));
    for (std::size_t kind = 0; kind < kKindCount; ++kind) {
        const std::uint32_t start = bytes::le32(pointers.data() + 4 * kind);
        for (std::size_t n = 0; n < kMaxFrameEntries; ++n) {
            // The list's length is unknown beforehand, so entries are fetched one by one; a list
            // near the end of the data does not fail on bytes behind its last entry.
            KQ_TRY(const font::Bytes e, font::exe_bytes(image, exe, start + static_cast<std::uint32_t>(6 * n), 6));
            const FrameEntry entry{bytes::le16s(e.data()), bytes::le16s(e.data() + 2), bytes::le16s(e.data() + 4)};
            out.frame_lists[kind].push_back(entry);
            // Tested after the push, so the ending entry is kept with its step for the reader of
            // the list.
            if (entry.step <= 0) break;
        }
    }

    KQ_TRY(const font::Bytes groups, font::exe_bytes(image, exe, kGroupsAddress, 177 * 8));
    out.groups.resize(177);
    for (std::size_t g = 0; g < 177; ++g) {
        // Value k of group g lies at byte 8g + 2k; the last one of group 2 is at 22.
        for (std::size_t k = 0; k < 4; ++k) out.groups[g][k] = bytes::le16s(groups.data() + 8 * g + 2 * k);
    }
    KQ_TRY(const font::Bytes values, font::exe_bytes(image, exe, kValuesAddress, 180 * 2));
    out.values.resize(180);
    for (std::size_t i = 0; i < 180; ++i) out.values[i] = bytes::le16s(values.data() + 2 * i);

    KQ_TRY(out.cycle_a, exe::read_block<19>(exe, kCycleAAddress));
    KQ_TRY(out.cycle_b, exe::read_block<13>(exe, kCycleBAddress));
    KQ_TRY(out.cycle_c, exe::read_block<20>(exe, kCycleCAddress));
    KQ_TRY(out.cycle_d, exe::read_block<19>(exe, kCycleDAddress));
    // The outer parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    KQ_TRY(out.wobble_u, (exe::read_16s<std::int16_t, 14>(exe, kWobbleUAddress)));
    KQ_TRY(out.wobble_y, (exe::read_16s<std::int16_t, 14>(exe, kWobbleYAddress)));
    KQ_TRY(out.sine, (exe::read_16s<std::int16_t, 129>(exe, kSineAddress)));
    KQ_TRY(const font::Bytes extra, font::exe_bytes(image, exe, kExtraSpriteAddress, kSpriteRecordSize));
    out.extra_sprite = parse_sprite(extra);
    return out;
}

}  // namespace kq::bubble
