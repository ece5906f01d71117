/*
 * Loads the cloud sprite and its frame tables from the boot executable, using the bubble's sprite
 * parser for the same 36-byte record. Every table is fetched before the loop merges them by frame,
 * so the loop itself cannot fail.
 */
#include "formats/script/cloud.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/text/font.hpp"

namespace kq::cloud {

Result<CloudAssets> load(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    CloudAssets out;
    KQ_TRY(const font::Bytes sprite, font::exe_bytes(image, exe, kSpriteAddress, bubble::kSpriteRecordSize));
    out.sprite = bubble::parse_sprite(sprite);
    KQ_TRY(const font::Bytes u, font::exe_bytes(image, exe, kUOffsetsAddress, kFrameCount));
    KQ_TRY(const font::Bytes heights, font::exe_bytes(image, exe, kHeightsAddress, 2 * kFrameCount));
    KQ_TRY(const font::Bytes scales, font::exe_bytes(image, exe, kScalesAddress, 2 * kFrameCount));
    KQ_TRY(const font::Bytes shades, font::exe_bytes(image, exe, kShadesAddress, kFrameCount));
    for (std::size_t i = 0; i < kFrameCount; ++i) {
        out.u_offsets[i] = u[i];
        // Two bytes a frame, so frame 3 is at byte 6; the cast makes 0xfff6 a height of -10.
        out.heights[i] = static_cast<std::int16_t>(bytes::le16(heights.data() + 2 * i));
        out.scales[i] = static_cast<std::int16_t>(bytes::le16(scales.data() + 2 * i));
        out.shades[i] = shades[i];
    }
    return out;
}

}  // namespace kq::cloud
