/*
 * Turns the running battle into flat pictures laid over the 3D view. Two systems, the HUD and the
 * flee bubbles, depend on actors and a camera that move on their own, so they rebuild their input
 * on each run and compare it with the copy kept in their layer component. The numbers, the shout
 * and the title text rely on the scene resource's change flag instead. The ageing and pushing of
 * numbers alter only the battle record; the numbers system later draws what they left there.
 */
#include "game/scene_view/battle_overlays.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "formats/battle/battle_text.hpp"
#include "formats/battle/command_shout.hpp"
#include "formats/battle/field_setup.hpp"
#include "formats/battle/flee_bubble.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// Visibility is optional in the query, so an actor without that component is still found.
ActorQuery actor_query(engine::World& world) {
    return world.query<engine::Entity, engine::Mut<puppet::Puppet>, const SceneModelTag,
                       engine::Maybe<const engine::Visibility>>();
}

// The battle when one runs.
const SceneBattle* running_battle(const Overworld& scene) {
    // A battle record can still be present with state None; it counts as no battle here, so the
    // layers that ask through this function come down before the record itself goes.
    if (!scene.battle || scene.battle->battle_state == BattleState::None) return nullptr;
    return &*scene.battle;
}

// The first entity of a marker.
template <typename Marker>
std::optional<engine::Entity> first_layer(engine::World& world) {
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) return e;
    return std::nullopt;
}

bool same_bubbles(const std::vector<flee_bubble::BubbleItem>& a, const std::vector<flee_bubble::BubbleItem>& b) {
    const auto same = [](const flee_bubble::BubbleItem& x, const flee_bubble::BubbleItem& y) {
        return x.position.x == y.position.x && x.position.y == y.position.y && x.screen.x == y.screen.x &&
               x.screen.y == y.screen.y && x.size == y.size && x.kind == y.kind && x.angle == y.angle;
    };
    // The four-iterator form also compares the lengths, so a bubble that came or went counts as a
    // change, as does a different order.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// A number lives this many frames.
constexpr std::uint8_t kNumberFrames = 31;

}  // namespace

Result<std::vector<OpponentGauge>> opponent_gauges(const SceneBattle& b, const MapScene& map, ActorQuery& actors) {
    std::vector<OpponentGauge> out;
    // Entry 0 of the fighter list is the partner, whose gauges are on the panel, so the opponents
    // start at 1.
    for (std::size_t i = 1; i < b.fighter_list.size(); ++i) {
        // The show flags have no entry for the partner: fighter i reads flag i - 1, and an
        // opponent past the end of the flags is skipped.
        if (i - 1 >= b.enemy_show_flag.size() || b.enemy_show_flag[i - 1] != 1) continue;
        const std::uint8_t key = b.fighter_list[i];
        const auto row = find_actor(actors, key);
        if (!row) continue;
        // A failed bone ends the whole function with the error, whereas a missing actor or a point
        // that does not project only skips that opponent.
        KQ_TRY(const model::Vec3d bone, zendrak::bone_position(actor_puppet(std::as_const(*row)).model, 1));
        const auto point = screen_point(map, bone);
        // Actor keys 0 and 1 are the tamer and the partner, so key 2 is NPC record 0. The range
        // test also guards the record lookup further down.
        if (!point || key < 2 || key - 2u >= map.npc_records.size()) continue;
        // Moves the origin from the top left corner to the centre of the 320 x 240 screen: a point
        // at (200, 90) becomes (40, -30).
        OpponentGauge g{(*point)[0] - 160, (*point)[1] - 120, 0, 0};
        if (b.battle && i < b.battle->fighters.size()) {
            g.hp = b.battle->fighters[i].hp;
            g.max_hp = b.battle->fighters[i].max_hp;
        } else {
            const battle::NpcBattleStats s = battle::npc_battle_stats(map.npc_records[key - 2u]);
            g.hp = s.hp;
            g.max_hp = s.max_hp;
        }
        out.push_back(g);
    }
    return out;
}

// Whatever the HUD drawing depends on has to be copied in here, since the layer system skips the
// redraw while two snapshots compare equal. Without a battle the battle fields keep their
// defaults.
HudSnapshot hud_snapshot(const Overworld& scene, std::vector<OpponentGauge> gauges) {
    HudSnapshot s;
    s.gauges = std::move(gauges);
    const game_state::Partner& p = scene.script_machine.state.game.partner;
    s.max_hp = p.max_hp;
    s.max_mp = p.max_mp;
    s.hp = p.hp;
    s.mp = p.mp;
    if (scene.battle) {
        const SceneBattle& b = *scene.battle;
        s.shown = b.battle.has_value();
        s.anchor = b.hud_anchor;
        s.window = b.command_window;
        s.finisher_glow = b.finisher_glow;
    }
    return s;
}

// How the HUD reads its snapshot (the Parts leave the meaning of the window
// counters to the drawing; to be checked on a real disc):
// - the partner's panel alone (the field has no second player), sliding in
//   from the right as window counters a (its lower gauge row) and b (its
//   upper row) count up to 7;
// - the upper gauge row is the partner's HP of its max HP, the lower one
//   its MP of its max MP;
// - the meter shows once counter c has reached 7, with the finisher's glow
//   step as its segment count (8 and more: the fill strip and the cap);
// - the grey level is the finisher blink's brightness (128 while it does not
//   blink), on every segment once the blink is done, else on the growing
//   segment alone;
// - no charge bar: no field battle state counts a charge for it;
// - a callout over each opponent's gauge with its HP.
battle_hud::HudState hud_state(const HudSnapshot& s) {
    battle_hud::HudState h;
    h.panel_mode = battle_hud::kSinglePanel;
    // The limit is applied to the 64-bit counter before it is narrowed; narrowing first would turn
    // a counter of 256 into step 0.
    const auto step = [](std::uint64_t counter) {
        return static_cast<std::uint8_t>(std::min<std::uint64_t>(counter, 7));
    };
    h.first_gauge_step = step(s.window.menu_steps[0]);
    h.second_gauge_step = step(s.window.menu_steps[1]);
    battle_hud::FighterPanel& panel = h.partner;
    // MP comes before HP in this list, each value followed by its maximum.
    panel.values = {s.mp, s.max_mp, s.hp, s.max_hp};
    panel.meter_shown = s.window.menu_steps[2] >= 7;
    panel.segments = s.finisher_glow;
    const battle_hud::BlinkState& blink = s.window.blink;
    // A brightness of 0 in blink mode also gives 128, so the panel is not drawn with a zero grey
    // level.
    panel.grey = blink.mode == battle_hud::kBlinkMode && blink.brightness != 0 ? blink.brightness : 128;
    panel.mode_bits = blink.done ? battle_hud::kGreyAll : 0;
    for (const OpponentGauge& g : s.gauges) h.callouts.push_back({g.x, g.y, g.hp, g.max_hp});
    return h;
}

bool has_numbers(const battle_hud::NumberRows& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const battle_hud::NumberRow& r) {
        return std::any_of(r.slots.begin(), r.slots.end(), [](const battle_hud::NumberSlot& s) { return s.in_use; });
    });
}

// A number's age is its slot's spare byte, which no drawing reads.
void age_numbers(SceneBattle& b) {
    for (battle_hud::NumberRow& row : b.numbers) {
        bool any = false;
        for (std::size_t n = 0; n < row.slots.size(); ++n) {
            battle_hud::NumberSlot& slot = row.slots[n];
            if (!slot.in_use) continue;
            // The age is raised before the test, so a slot that starts at age 0 is emptied by the
            // 31st call.
            if (++slot.spare >= kNumberFrames) {
                // Clearing the whole slot also puts its age back to 0. Its index must leave the
                // row's order list too, or the list would still name an empty slot.
                slot = {};
                std::erase(row.order, static_cast<std::uint8_t>(n));
            } else {
                any = true;
            }
        }
        // The row's count is not lowered as single numbers expire, and a row at the limit refuses
        // new ones. Only this reset, once the last number has gone, opens the row again.
        if (!any) row = {};
    }
}

void push_fighter_number(SceneBattle& b, std::size_t row, dialogue::Point point, std::uint8_t colour,
                         std::int32_t value, std::uint8_t sign) {
    // A row is full when its count has reached the limit, even if some slots have been freed
    // since, or when its slots are all in use. The range test comes first because the row indexes
    // the array.
    const bool full = row < b.numbers.size() && (b.numbers[row].count >= battle_hud::kRowSlots ||
                                                 std::all_of(b.numbers[row].slots.begin(), b.numbers[row].slots.end(),
                                                             [](const battle_hud::NumberSlot& s) { return s.in_use; }));
    if (full) {
        print_out(fmt::format("Battle: frame {}: number {} over fighter {} dropped, its row is full\n",
                              b.battle ? b.battle->frame : 0, value, row));
        return;
    }
    battle_hud::push_number(b.numbers, row, point, colour, value, sign);
}

Status battle_hud_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map) return {};
    const SceneBattle* b = running_battle(*scene);
    // The HUD stays away during the start countdown, and a layer left from before is removed.
    if (b == nullptr || b->start_countdown > 0) {
        remove_layers<BattleHudLayer>(world);
        return {};
    }
    ActorQuery actors = actor_query(world);
    KQ_TRY(std::vector<OpponentGauge> gauges, opponent_gauges(*b, *map, actors));
    HudSnapshot snapshot = hud_snapshot(*scene, std::move(gauges));
    if (const auto e = first_layer<BattleHudLayer>(world)) {
        // The layer carries the snapshot it was drawn from; an equal one means the picture is
        // still right and the drawing can be skipped.
        if (const auto* shown = world.get<BattleHudLayer>(*e); shown && shown->snapshot == snapshot) return {};
    }
    // An error returns here, before the layer is touched, so the old snapshot stays with the old
    // picture and the next run tries again.
    KQ_TRY(std::vector<std::uint8_t> picture, battle_hud::draw(data->vram, hud_state(snapshot)));
    return show_layer(world, std::move(picture), kHudDepth, BattleHudLayer{std::move(snapshot)});
}

Status numbers_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data || !scene.is_changed()) return {};
    // The old layer goes before the tests, so the early return below leaves no expired numbers on
    // the screen.
    remove_layers<NumbersLayer>(world);
    // This asks for the battle record itself and not for a running battle, so numbers still float
    // while the state is None.
    if (!scene->battle || !has_numbers(scene->battle->numbers)) return {};
    KQ_TRY(std::vector<std::uint8_t> picture,
           battle_hud::draw_numbers(data->vram, scene->battle->numbers, data->font.tints));
    return show_layer(world, std::move(picture), kNumbersDepth, NumbersLayer{});
}

Status shout_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data || !scene.is_changed()) return {};
    // Removed first, so a shout that has ended, or a battle that has, leaves nothing behind.
    remove_layers<ShoutLayer>(world);
    const SceneBattle* b = running_battle(*scene);
    if (b == nullptr || !b->shout) return {};
    return show_layer(world, command_shout::render(*b->shout, data->shouts.records, data->font), kShoutDepth,
                      ShoutLayer{});
}

Status start_text_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    const SceneBattle* b = running_battle(*scene);
    // The title needs this frame's tiles as well as the intro; an intro without them shows no
    // text.
    if (b == nullptr || !b->intro || !b->intro->piece_prims) {
        remove_layers<StartTextLayer>(world);
        return {};
    }
    // Both tests are needed: a missing layer is drawn even when the scene has not changed, and an
    // existing one is redrawn only when it has.
    if (first_layer<StartTextLayer>(world) && !scene.is_changed()) return {};
    KQ_TRY(std::vector<std::uint8_t> picture,
           battle_text::draw(data->vram, b->intro->piece_prims->items, b->intro->piece_prims->clut));
    return show_layer(world, std::move(picture), kStartTextDepth, StartTextLayer{});
}

Status flee_bubble_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map) return {};
    const SceneBattle* b = running_battle(*scene);
    if (b == nullptr || !b->flee_bubbles) {
        remove_layers<FleeBubbleLayer>(world);
        return {};
    }
    // The list is built afresh on each run, because an actor or the camera can move the bubbles
    // while the battle's own list stays the same.
    std::vector<flee_bubble::BubbleItem> bubbles;
    ActorQuery actors = actor_query(world);
    for (const FleeBubble& bubble : *b->flee_bubbles) {
        const auto row = find_actor(actors, bubble.key);
        if (!row) continue;
        const battle::Position root = root_position(actor_puppet(std::as_const(*row)).model.player);
        const model::Vec3d p{double(root[0]), double(root[1]), double(root[2])};
        const auto image = map::project_to_image(map->camera, p);
        const double depth = map->camera.to_view_space(p)[2];
        // A depth of 0 or less is not in front of the camera, and the size below divides by it.
        if (!image || depth <= 0) continue;
        // Takes the map's scroll off the projected point, then counts from the screen's centre as
        // the gauges do.
        const dialogue::Point screen{map::round_to_i32((*image)[0]) - static_cast<std::int32_t>(map->scroll[0]) - 160,
                                     map::round_to_i32((*image)[1]) - static_cast<std::int32_t>(map->scroll[1]) - 120};
        // The full size shrinks with distance: with a focal length of 500, a depth of 500 gives
        // 144 and a depth of 1000 gives 72.
        const double size = map->camera.focal * 144.0 / depth;
        // Kinds 0 to 4 grow in fifths, from 0.2 to 1.0. Later kinds read the ten percentages in
        // turn, so kinds 5 and 15 share entry 0. For example, kind 1 at a full size of 72 gives 72
        // * 0.4 = 28.8 before rounding.
        const double scale = bubble.kind < 5
                                 ? (bubble.kind + 1) / 5.0
                                 : b->bubble_percents[(bubble.kind - 5) % b->bubble_percents.size()] / 100.0;
        bubbles.push_back(new_bubble_item(screen, map::round_to_i32(size * scale), bubble.kind));
    }
    if (const auto e = first_layer<FleeBubbleLayer>(world)) {
        if (const auto* shown = world.get<FleeBubbleLayer>(*e); shown && same_bubbles(shown->bubbles, bubbles))
            return {};
    }
    // A picture that cannot be drawn leaves the layer as it was.
    auto picture = flee_bubble::render(data->vram, data->flee_bubble, bubbles);
    // The failure is not passed on as the frame's error. The layer also keeps its old bubble list,
    // so the next run finds a difference and renders again.
    if (!picture) return {};
    // The list is moved into the layer only after the rendering has read it, and is what the next
    // run compares against.
    return show_layer(world, std::move(*picture), kFleeBubbleDepth, FleeBubbleLayer{std::move(bubbles)});
}

}  // namespace kq::scene_view
