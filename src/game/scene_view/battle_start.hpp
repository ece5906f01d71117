#pragma once
// The move effects of a field battle, made once at its start: every usable
// move of every fighter starts its effect record in the battle's effect
// engine; a record's texture goes to the battle's own VRAM copy, never the
// field's, at the place of its turn among the textured records, and its
// model is moved onto that texture.

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/battle/moves.hpp"
#include "formats/effects/efe.hpp"
#include "formats/effects/efe_host.hpp"
#include "formats/psx/vram.hpp"
#include "game/scene_view/battle_driver.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// The data a start reads: the move table, the effect records (one a block of
// the effect file), the data set's VRAM, which the battle copies, and the
// finisher aura's TIM (empty: none; the data set loads none).
struct EffectSources {
    const moves::MoveTable* moves = nullptr;
    const std::vector<std::optional<efe::EfeRecord>>* records = nullptr;
    const vram::Vram* vram = nullptr;
    efe::View aura{};
};
EffectSources effect_sources(const main::GameData& data);

// For each summary in order and each of its move slots with a move: the
// effect record, its texture and its model, then the start of the record in
// `b.effects` with `host`; the slot goes to `b.fighter_effect_slots`.
// Makes `b.effect_images` from a copy of the sources' VRAM first (a zeroed
// one without), with the finisher aura in it (`upload_finisher_aura`). Each failure is a trace line, and the move stays
// without an effect. Prints "Battle: {} move effects loaded" and gives that number.
std::size_t load_move_effects(SceneBattle& b, const std::vector<FighterSummary>& summaries,
                              const EffectSources& sources, efe_engine::EfeHost& host);

// The finisher aura's TIM into the battle's VRAM: its image at (768, 448),
// its CLUT at (192, 500). Bytes no TIM reader takes are passed over quietly;
// an upload the VRAM refuses prints "Battle: finisher aura TIM: {}".
void upload_finisher_aura(vram::Vram& vram, efe::View aura);

}  // namespace kq::scene_view
