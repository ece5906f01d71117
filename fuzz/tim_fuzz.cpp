// Feeds arbitrary bytes to the TIM reader, the VRAM upload and the RGBA
// conversion, and traps when a parsed TIM breaks what the reader promises.
#include <algorithm>
#include <cstdint>
#include <span>

#include "formats/psx/tim.hpp"
#include "formats/psx/vram.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kq::vram::Vram vram = kq::vram::new_vram();
    const std::span<const std::uint8_t> bytes(data, size);
    const kq::tim::TimList list = kq::tim::parse_all(bytes);
    std::uint64_t covered = 0;
    for (const kq::tim::TimEntry& entry : list.entries) {
        const kq::tim::Tim& tim = entry.tim;
        if (entry.offset != covered) __builtin_trap();
        covered += tim.size;
        const std::uint32_t palettes = std::min<std::uint32_t>(std::max<std::uint32_t>(tim.palette_count, 1), 4);
        for (std::uint32_t p = 0; p <= palettes; ++p) {
            auto rgba = kq::tim::to_rgba(tim, p);
            if (p < palettes && (!rgba || rgba->size() != std::size_t{tim.pixel_width} * tim.image.h * 4)) {
                __builtin_trap();
            }
        }
        (void)kq::tim::upload_at(vram, tim, tim.image.x, tim.image.y, 1008, 511);
    }
    if (covered + list.bytes_left != size) __builtin_trap();
    (void)kq::tim::upload_all(vram, bytes);
    return 0;
}
