/*
 * Turns the state of the slot machine and of the burst pool into what is drawn. render reads a
 * machine as step left it and paints either the moving outline or the open window on an empty
 * canvas, with draw_symbol cutting the symbols to the reel window. Bursts take a separate path:
 * update_effect_slots ages the pool and bursts_to_rings copies it, entry by entry, into the
 * engine's ring pool. With the ageing run first, a burst that has just ended is handed over as not
 * in use.
 */
#include "formats/state/training_view.hpp"

#include <algorithm>

#include "formats/text/dialogue.hpp"

namespace kq::training_view {

std::uint32_t slot_kinds(const std::array<std::uint8_t, 3>& stops, const std::array<std::uint8_t, 3>& reels) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 3; ++j) {
        std::uint32_t kind = 0;
        if (reels[j] < training_slots::kReels && stops[j] < training_slots::kStripLength) {
            // Stops 6, 12 and 0 on reels 0, 1 and 2 all read 7 and pack to 0x070707. Strip symbols
            // start at 1, so a 0 byte marks a bad stop or reel.
            kind = training_slots::kStrips[reels[j]][stops[j]];
        }
        word |= kind << (8 * j);
    }
    return word;
}

}  // namespace kq::training_view

namespace kq::training_slots {

bool window_shown(const SlotMachine& m) {
    if (m.box.closing) return false;
    return m.box.state == kBoxStill || (m.box.state == kBoxAnimating && m.box.step > 4);
}

namespace {

// The rows of one symbol that fall on the reel window, drawn from its sheet row.
Status draw_symbol(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint8_t kind, std::int32_t x,
                   std::int32_t y) {
    if (kind == 0) return {};
    const std::int32_t top = std::max(y, kReelTop);
    const std::int32_t bottom = std::min(y + kSymbolSize, kReelBottom);
    if (top >= bottom) return {};
    // Rows cut off at the top are skipped in the sheet too: kind 3 at y = 14 starts at row 39, 25
    // rows in, so v is 64 + 25 = 89.
    const std::int32_t v = (kind - 1) * kSymbolSize + (top - y);
    const auto source = static_cast<std::uint16_t>(kSymbolSheetU | (v & 0xff) << 8);
    return dialogue::blit_vram_sprite(canvas, vram, kSlotPage, kSlotClut, {x, top, kSymbolSize, bottom - top}, source,
                                      0x808080);
}

}  // namespace

Result<std::vector<std::uint8_t>> render(const SlotMachine& m, const vram::Vram& vram) {
    dialogue::Canvas canvas(kImageWidth, kImageHeight);
    const bool moving = m.box.closing || (m.box.state == kBoxAnimating && m.box.step <= 4);
    // With closing set and state kBoxNone neither branch runs, and the picture stays transparent.
    if (moving && m.box.state != kBoxNone) {
        if (m.drawn) {
            const Rect& r = *m.drawn;
            dialogue::draw_outline(canvas, r.x, r.y, r.x + r.w, r.y + r.h, kOutlineColour);
        }
    } else if (window_shown(m)) {
        KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, kSlotPage, kSlotClut,
                                            {m.box.to.x, m.box.to.y, kFrameWidth, kFrameHeight}, kFrameSource,
                                            0x808080));
        for (std::size_t i = 0; i < kReels; ++i) {
            const std::int32_t x = kFirstReelX + kReelStep * static_cast<std::int32_t>(i);
            const std::int32_t shift = std::clamp<std::int32_t>(m.sub_position[i], 0, kSymbolSize - 1);
            for (std::int32_t k = 0; k < 4; ++k) {
                // k = 2 adds 13 and so gives the index itself; k = 1 is the symbol above, which
                // arrives next. When the index drops by one, a symbol moves one place down, and
                // those 32 rows cancel the 32 taken off the sub-position, so the motion does not
                // jump.
                const std::size_t index = (m.index[i] % kStripLength + 11 + static_cast<std::size_t>(k)) % kStripLength;
                const std::int32_t y = kLineY + kSymbolSize * (k - 2) + shift;
                KQ_CHECK(draw_symbol(canvas, vram, kStrips[i][index], x, y));
            }
        }
    }
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::training_slots

namespace kq::training {

void update_effect_slots(BurstPool& pool) {
    for (Burst& b : pool) {
        if (b.state != kBurstLive) continue;
        const std::uint8_t life = kBurstLives[b.kind % kBurstLives.size()];
        // Held at 255 so that the byte cannot wrap to 0 and start the life again.
        b.age = static_cast<std::uint8_t>(std::min<std::uint32_t>(b.age + 1u, 255u));
        if (b.age >= life) {
            b.state = kBurstFree;
            b.age = 0;
        }
    }
}

void bursts_to_rings(const BurstPool& pool, efe_engine::EfeEngine& engine) {
    for (std::size_t i = 0; i < pool.size() && i < engine.ring_pool.size(); ++i) {
        const Burst& b = pool[i];
        efe_engine::RingEntry& e = engine.ring_pool[i];
        // Clearing first empties the entry of a burst that has since been freed.
        e = {};
        if (b.state != kBurstLive) continue;
        const std::uint8_t kind = static_cast<std::uint8_t>(b.kind % kBurstLives.size());
        const auto& colour = kBurstColours[b.colour % kBurstColours.size()];
        e.in_use = 1;
        e.counter = b.age;
        e.shape = kind;
        e.lifetime = kBurstLives[kind];
        e.position = {b.point[0], b.point[1], b.point[2]};
        e.point_size = 64;
        e.colour_word = static_cast<std::uint16_t>(colour[0] | colour[1] << 8);
        e.colour_byte = colour[2];
    }
}

}  // namespace kq::training
