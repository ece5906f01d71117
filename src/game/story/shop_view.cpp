/*
 * Turns the scene's shop state into one overlay picture. shown_now takes a copy of what is open,
 * the system compares it with the copy kept on the layer entity, and on a difference build_texts
 * or build_chooser decodes the text lines, gathers the assets and hands both to the menu
 * renderers. The scene and the game data are only read here; what the system writes is the layer.
 * A decoding or drawing failure travels up as a Result to the system, which records the state as
 * shown before it returns the error.
 */
#include "game/story/shop_view.hpp"

#include <algorithm>

#include "formats/menus/shop_draw.hpp"
#include "formats/script/script.hpp"
#include "formats/text/dialogue.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::shop_view {

namespace {

// What the screens draw with, and the storage the assets point into.
struct AssetParts {
    // Holds one palette row for an item record, in the order of the item table.
    std::vector<std::uint8_t> palette_rows;
    std::array<Bytes, 2> confirm_lines;
};

AssetParts parts_of(const main::GameData& data) {
    AssetParts parts;
    parts.palette_rows.reserve(data.item_box_tables.items.size());
    for (const item_box::ItemRecord& record : data.item_box_tables.items)
        parts.palette_rows.push_back(record.palette_row);
    // An absent confirm line becomes an empty one, so the drawing code gets both slots without
    // having to test an optional.
    for (std::size_t k = 0; k < parts.confirm_lines.size(); ++k) {
        parts.confirm_lines[k] = data.shop_confirm_lines[k].value_or(Bytes{});
    }
    return parts;
}

// The parts must outlive the returned assets. Callers therefore keep them in a named local
// declared before the assets; a temporary passed here would be gone before the drawing starts.
dialogue::ShopAssets assets_of(const main::GameData& data, const vram::Vram& vram, const AssetParts& parts) {
    return dialogue::ShopAssets{data.font,
                                vram,
                                data.icons_4x4,
                                0,  // the message box's window colour: no other is known for the shop's windows
                                data.shop_destination_names,
                                parts.confirm_lines,
                                data.card_table,
                                data.card_class_prices,
                                parts.palette_rows};
}

// A missing line and an empty text both come back as empty bytes, which build_texts reads as
// having no title; a decoding failure is passed on as an error instead.
Result<Bytes> first_line(const main::GameData& data, const scene_view::Overworld& scene, std::uint16_t section,
                         std::uint8_t line) {
    KQ_TRY(const std::vector<Bytes> lines, line_lines(data, scene, section, line));
    return lines.empty() ? Bytes{} : lines.front();
}

}  // namespace

Result<std::vector<Bytes>> line_lines(const main::GameData& data, const scene_view::Overworld& scene,
                                      std::uint16_t section, std::uint8_t line) {
    const bytes::View script = data.map_script;
    // A line the section does not have is drawn empty.
    const Result<std::uint64_t> entry = script::maphead_entry(script, section, line);
    if (!entry) return std::vector<Bytes>{};
    const save::State& state = scene.script_machine.state;
    // The context points at the font and takes names, money, merit and script values as they stand
    // now, so the same line can read differently when it is decoded again later.
    dialogue::TextContext context;
    context.font = &data.font;
    context.values = state.pstats;
    context.tamer_name = data.tamer_name;
    context.partner_name = data.partner_name;
    context.money = state.game.money;
    context.merit = state.game.merit;
    context.partner_kind = state.game.partner.kind;
    KQ_TRY(dialogue::DialogueText text,
           dialogue::decode_script_text(script, script.size(), *entry, dialogue::kSpeakerNone, context));
    // The lines are a member of a local, which a plain return would copy; the explicit move hands
    // their storage over.
    return std::move(text.lines);
}

std::vector<Bytes> schedule_names(const main::GameData& data) {
    // The calendar's cells are one or two characters wide and the day codes
    // name a cup in their low six bits: the names are the executable's 23
    // schedule strings, one a cup. Section 1240 cannot hold them: its lines
    // are the calendar counter's own (line 0 the chooser's prompt, lines 2
    // and 3 what the counter says of the partner's entry).
    return data.start_tables.schedule_strings;
}

Result<Bytes> build_texts(const scene_view::Overworld& scene, const main::GameData& data, const vram::Vram& vram,
                          const shop::ShopCounter& counter) {
    const AssetParts parts = parts_of(data);
    const dialogue::ShopAssets assets = assets_of(data, vram, parts);
    const dialogue::ShopScreen screen = shop_draw::screen_of(counter);
    // The title comes from view_section, which may differ from the counter's own section. It is
    // decoded before the kind is looked at, so a failure here ends the build for the Keeper and
    // Kepra kinds too, although their pictures do not use it.
    KQ_TRY(const Bytes title,
           first_line(data, scene, counter.view_section, counter.kind == shop::ShopKind::Merit ? 7 : 6));
    switch (counter.kind) {
        case shop::ShopKind::Keeper: {
            KQ_TRY(Bytes kept, first_line(data, scene, kKeeperSection, 4));
            KQ_TRY(Bytes bag, first_line(data, scene, kKeeperSection, 5));
            return dialogue::render_shop_detail(screen, assets, {std::move(kept), std::move(bag)});
        }
        case shop::ShopKind::Kepra: {
            KQ_TRY(const Bytes trades, first_line(data, scene, kKepraSection, 15));
            // The flag tells the renderer whether there is a title at all, since a line the
            // section lacks arrives here as empty bytes.
            return dialogue::render_shop_list(screen, assets, trades, !trades.empty());
        }
        case shop::ShopKind::Schedule: {
            const std::vector<Bytes> names = schedule_names(data);
            return dialogue::render_shop_prompt(screen, assets, title, !title.empty(), names);
        }
        // Kinds without a case of their own, Merit among them, get the main screen.
        default: return dialogue::render_shop_screen(screen, assets, title, !title.empty());
    }
}

Result<Bytes> build_chooser(const scene_view::Overworld& scene, const main::GameData& data, const vram::Vram& vram,
                            const vm::DiscardChooser& chooser) {
    const AssetParts parts = parts_of(data);
    const dialogue::ShopAssets assets = assets_of(data, vram, parts);
    KQ_TRY(std::vector<Bytes> prompt, line_lines(data, scene, kChooserSection, 0));
    // Only the first two prompt lines are passed on: a text of three lines loses its last one, a
    // shorter one is left alone.
    if (prompt.size() > 2) prompt.resize(2);
    // The chooser is recast as a shop list, so the shop's item list drawing serves it as well; its
    // first row, cursor and row count become the list's scroll state.
    shop::ShopList list;
    list.entries.reserve(chooser.entries.size());
    for (const vm::DiscardEntry& e : chooser.entries) {
        // Item in the low byte, flags in the high one: item 5 with flags 1 gives 5 | 256 = 261.
        // The shift binds tighter than the or, so no brackets are needed.
        list.entries.push_back(static_cast<std::uint16_t>(e.item | e.flags << 8));
    }
    list.top = chooser.first_row;
    list.cursor = chooser.cursor;
    list.rows = vm::kDiscardRows;
    shop_draw::ItemList items;
    items.list = std::move(list);
    items.prompt = chooser.confirming;
    items.choice = chooser.answer;
    return shop_draw::render(items, assets, prompt);
}

// The thread's open counter comes before a preview, and a preview before the chooser. Exactly one
// of the two optionals is filled in what is returned, and shop_view_system relies on this when it
// takes the chooser for granted wherever the counter is empty.
std::optional<ShopShown> shown_now(const scene_view::Overworld& scene) {
    const vm::ScriptMachine& thread = scene.script_machine;
    if (thread.shop) return ShopShown{*thread.shop, std::nullopt};
    if (scene.shop_preview) {
        // A counter of the section with empty lists, its screen open.
        shop::ShopCounter preview;
        preview.section = scene.shop_preview->section;
        // Set along with the section because build_texts looks up the title through view_section.
        preview.view_section = scene.shop_preview->section;
        preview.owner = scene.shop_preview->owner;
        preview.screen_open = true;
        return ShopShown{std::move(preview), std::nullopt};
    }
    // All three conditions count: the discard data can be present while the thread waits on
    // something else or the chooser is in another phase, and then nothing is shown.
    if (thread.wait == vm::WaitState::Discard && thread.discard && thread.discard->phase == 1) {
        return ShopShown{std::nullopt, *thread.discard};
    }
    return std::nullopt;
}

Status shop_view_system(engine::World& world) {
    const auto scene = world.resource<scene_view::Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    std::optional<ShopShown> now = shown_now(*scene);
    if (!now) {
        // Removing the layer also drops the state it remembered, so opening the same counter again
        // draws a new picture.
        scene_view::remove_layers<ShopLayer>(world);
        return {};
    }
    std::optional<engine::Entity> layer;
    for (auto [e, shown] : world.query<engine::Entity, const ShopLayer>()) {
        if (shown.shown == *now) return {};
        layer = e;
    }
    const auto map = world.resource<scene_view::MapScene>();
    // The map's own VRAM comes first; the game data's copy serves when there is no map scene.
    const vram::Vram& vram = map ? map->vram : data->vram;
    Result<Bytes> picture = now->counter ? build_texts(*scene, *data, vram, *now->counter)
                                         : build_chooser(*scene, *data, vram, *now->chooser);
    if (!picture) {
        // The layer keeps its picture (a clear one when there was none) and
        // takes what it should have shown, so the failure is told once.
        if (layer) {
            if (auto held = world.get_mut<ShopLayer>(*layer)) held->shown = std::move(*now);
        } else {
            KQ_CHECK(scene_view::show_layer(world,
                                            Bytes(std::size_t{dialogue::kScreenWidth} * dialogue::kScreenHeight * 4, 0),
                                            kShopLayerDepth, ShopLayer{std::move(*now)}));
        }
        // The layer already holds this state, so the next frames match it and return before
        // drawing. Another attempt follows once the state changes.
        return std::unexpected(std::move(picture.error()));
    }
    return scene_view::show_layer(world, std::move(*picture), kShopLayerDepth, ShopLayer{std::move(*now)});
}

void ShopViewPlugin::build(engine::App& app) const { app.add_system(engine::Update, shop_view_system); }

}  // namespace kq::shop_view
