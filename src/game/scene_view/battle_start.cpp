/*
 * Loads what the fighters' moves need to be drawn, working on a VRAM copy held in the battle's
 * `effect_images`. For each move the texture is uploaded and the model parsed before the record is
 * started, because only the start yields the engine slot under which palette, placement and model
 * are then filed. That slot number is what links a fighter's move to its images. A failure costs
 * only the piece or the move it concerns, and the loop goes on.
 */
#include "game/scene_view/battle_start.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "formats/battle/effect_placement.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/tim.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// The CLUT word the effects' models are made for.
constexpr std::uint16_t kAuthoredClut = 0x7a08;

// Parse errors go back to the caller, which prints them. Image coordinates above 0xffff are
// refused because the casts below would cut them: 65536 would land at 0.
Status upload_texture(vram::Vram& vram, efe::View bytes, const EffectTexturePlace& place) {
    KQ_TRY(const tim::Tim image, tim::parse(bytes));
    if (place.image_x > 0xffff || place.image_y > 0xffff)
        return invalid_data("image at ({}, {})", place.image_x, place.image_y);
    return tim::upload_at(vram, image, static_cast<std::uint16_t>(place.image_x),
                          static_cast<std::uint16_t>(place.image_y), static_cast<std::uint16_t>(place.clut_x),
                          static_cast<std::uint16_t>(place.clut_y));
}

constexpr std::uint16_t kAuraX = 768;
constexpr std::uint16_t kAuraY = 448;
constexpr std::uint16_t kAuraClutX = 192;
constexpr std::uint16_t kAuraClutY = 500;

}  // namespace

void upload_finisher_aura(vram::Vram& vram, efe::View aura) {
    if (aura.empty()) return;
    const Result<tim::Tim> image = tim::parse(aura);
    if (!image) return;
    if (const Status up = tim::upload_at(vram, *image, kAuraX, kAuraY, kAuraClutX, kAuraClutY); !up) {
        print_out(fmt::format("Battle: finisher aura TIM: {}\n", up.error().message));
    }
}

EffectSources effect_sources(const main::GameData& data) {
    // The aura is left at its default, an empty view, so `upload_finisher_aura` returns at once
    // for these sources. The pointers lead into `data`, which must outlive the result.
    return {data.moves.get(), &data.effect_records, &data.vram};
}

// `b.effects` must already hold an engine, since it is used without a test. Calling this again
// replaces the earlier images and slot numbers.
std::size_t load_move_effects(SceneBattle& b, const std::vector<FighterSummary>& summaries,
                              const EffectSources& sources, efe_engine::EfeHost& host) {
    // Gives the reference below something to bind to when there are no records; each move then
    // gets the "no effect file" line.
    static const std::vector<std::optional<efe::EfeRecord>> kNoRecords;
    const std::vector<std::optional<efe::EfeRecord>>& records = sources.records ? *sources.records : kNoRecords;
    b.effect_images.emplace();
    EffectImages& images = *b.effect_images;
    if (sources.vram) images.vram = *sources.vram;
    upload_finisher_aura(images.vram, sources.aura);
    images.palettes.assign(efe_engine::kSlotCount, EffectPalette{});
    // -1 marks a move slot without an effect, and stays there when the move is empty or its record
    // is missing or does not start.
    b.fighter_effect_slots.assign(summaries.size(), {-1, -1, -1, -1});
    std::uint32_t textured = 0;
    std::size_t loaded = 0;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const FighterSummary& s = summaries[i];
        for (std::size_t slot = 0; slot < s.moves.size(); ++slot) {
            const std::uint8_t move = s.moves[slot];
            if (move == moves::kNoMove) continue;
            const std::uint8_t e = effect_number(sources.moves, s.kind, move);
            if (e >= records.size() || !records[e]) {
                print_out(fmt::format("Battle: no effect file for move {}\n", e));
                continue;
            }
            const efe::EfeRecord& record = *records[e];
            const efe::View texture = record.second_block();
            std::optional<EffectTexturePlace> place;
            if (!texture.empty()) {
                // The turn is used up even if the upload or the start then fails. Records without
                // a texture take none: with textures on the first and third, those get places 0
                // and 1. Two fighters sharing a record take two places.
                place = effect_texture_place(textured++);
                if (const Status up = upload_texture(images.vram, texture, *place); !up) {
                    print_out(fmt::format("Battle: effect {} texture: {}\n", e, up.error().message));
                }
            }
            const efe::View model_bytes = record.first_block();
            // Three cases are kept apart: no model block, a block that did not parse, and a model
            // ready to be moved.
            std::optional<Result<model::TmdModel>> model;
            if (!model_bytes.empty()) model = model::parse_tmd(model_bytes);
            const efe_engine::StartResult started = b.effects->start_effect(record, host);
            if (!started) {
                print_out(fmt::format("Battle: effect {} did not load ({})\n", e, started.error()));
                continue;
            }
            const std::uint32_t engine_slot = *started;
            b.fighter_effect_slots[i][slot] = static_cast<std::int32_t>(engine_slot);
            // Counted as soon as the engine has started the record, so an effect whose texture or
            // model failed is still in the total.
            ++loaded;
            if (place && engine_slot < images.palettes.size()) {
                images.palettes[engine_slot] = {1, place->clut_word};
                images.placements[engine_slot] = {1, static_cast<std::uint16_t>(place->page), place->clut_word,
                                                  place->u, place->v};
            }
            if (!model) continue;
            if (!*model) {
                print_out(fmt::format("Battle: effect {} model: {}\n", e, model->error().message));
                continue;
            }
            if (engine_slot < images.models.size()) {
                model::TmdModel& m = **model;
                const EffectPlacement& at = images.placements[engine_slot];
                // The third word carries v in its high byte and 0 in its low byte: v = 32 becomes
                // 0x2000. The widening cast comes before the shift.
                model::retarget_textures({at.page, at.clut, static_cast<std::uint16_t>(std::uint16_t{at.v} << 8)}, m,
                                         kAuthoredClut);
                images.models[engine_slot] = std::move(m);
            }
        }
    }
    print_out(fmt::format("Battle: {} move effects loaded\n", loaded));
    return loaded;
}

}  // namespace kq::scene_view
