// Feeds arbitrary bytes to the sound readers as a music font: the VHB split,
// the VAB parse and decode, the sequence table and each SEQ song, then plays
// the first song for a moment on the font's bank and triggers effects on it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/audio/music.hpp"
#include "formats/audio/vab.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)kq::vab::map_sound_bank(bytes, static_cast<std::uint32_t>(size % 23));
    (void)kq::music::parse_seq(bytes);
    auto parts = kq::vab::split_vhb(bytes);
    if (!parts) return 0;
    kq::vab::SharedBank bank;
    if (auto vab = kq::vab::parse_vab(parts->vh, parts->vb)) {
        bank = std::make_shared<const kq::vab::SoundBank>(kq::vab::decode_bank(std::move(*vab)));
    }
    auto tracks = kq::music::sequence_list(*parts);
    if (!tracks) return 0;
    std::vector<std::int16_t> block(2 * kq::music::kBlockFrames);
    for (const auto& track : *tracks) {
        auto song = kq::music::parse_seq(track);
        if (!song) continue;
        auto player = kq::music::new_music_player(std::move(*song), bank, true);
        for (int i = 0; i < 4; ++i) kq::music::render_stereo(player, block);
        break;
    }
    if (bank) {
        kq::music::EffectsSynth synth = kq::music::new_effects_synth();
        for (auto& slot : synth.banks) slot = bank;
        for (int code = 0; code < 256; code += 7) {
            (void)kq::music::trigger_effect(synth, static_cast<std::uint8_t>(code % 9),
                                            static_cast<std::uint8_t>(code));
        }
        kq::music::mix_stereo_i16(synth, block);
    }
    return 0;
}
