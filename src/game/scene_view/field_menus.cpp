/*
 * Runs the field's modal steps one frame at a time: the game menu and its sub-screens, the message
 * window, picking up items, opening chests and the tamer's poses for praise, scolding and sleep.
 * Progress is kept in step fields of Overworld, where kNone means idle, so a call does one frame's
 * work and returns. The Result<bool> steps report whether they are still busy. Opening the menu or
 * a field message stops the play clock, and hand_back restarts it on the way out. Steps that show
 * text share the map's single message window and wait until it is free before opening theirs.
 */
#include "game/scene_view/field_menus.hpp"

#include <fmt/format.h>

#include "formats/battle/moves.hpp"
#include "formats/script/entity_text.hpp"
#include "formats/state/field_helpers.hpp"
#include "formats/state/partner.hpp"
#include "game/main/game_data.hpp"
#include "game/minigames/fishing_view.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/tamer_view.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {

namespace {

using entity_text::kPadCross;

// Animation numbers handed to the tamer's player, either directly through play or as a request in
// tamer_anim.
constexpr std::uint8_t kTamerStand = 0;
constexpr std::uint8_t kTamerBag = 4;
constexpr std::uint8_t kTamerScold = 7;
constexpr std::uint8_t kTamerLieDown = 8;
constexpr std::uint8_t kTamerBend = 12;
constexpr std::uint8_t kTamerPraise = 38;
constexpr std::uint8_t kTamerPraiseHigh = 39;

constexpr std::uint16_t kCueConfirm = 0x0300;
constexpr std::uint16_t kCueTaken = 0x0700;
constexpr std::uint16_t kCueScold = 0x0D00;
constexpr std::uint16_t kCueClosed = 1;

// These equal the game menu's entries 0 to 2, which lets game_menu_step store the chosen entry
// straight into sub_screen.
constexpr std::uint8_t kSubItemBox = 0;
constexpr std::uint8_t kSubCreature = 1;
constexpr std::uint8_t kSubTamer = 2;

// Left, top, width and height: the window covers x 30 to 292 and y 162 to 221.
constexpr BoxRect kMessageRect{30, 162, 262, 59};
// The status views' window.
constexpr BoxRect kViewRect{0, 0, 320, 240};

// A null player counts as success, so callers can pass f.tamer unchecked.
Status play(anim::AnimPlayer* p, std::uint8_t animation) {
    if (!p) return {};
    KQ_TRY(const bool started, anim::start_animation(*p, animation));
    (void)started;  // an empty slot plays nothing
    return {};
}

// A looping animation counts as over, because waiting for its end would never finish.
bool one_shot_over(const anim::AnimPlayer& p) {
    return p.state != anim::kStatePlaying || p.loop_count == anim::kLoopForever;
}

bool walking(const anim::AnimPlayer& p) {
    return p.state == anim::kStatePlaying && (p.animation == 2 || p.animation == 3);
}

// Moves the cues out of a menu or view into the scene's queue; clearing the source keeps a cue
// from sounding again next frame.
void take_cues(Overworld& s, std::vector<std::uint8_t>& cues) {
    for (const std::uint8_t cue : cues) s.sound_cues.push_back(cue);
    cues.clear();
}

void set_menu_box(Overworld& s, const BoxRect& r) {
    s.menu_box.rect = {double(r.x), double(r.y), double(r.w), double(r.h)};
    s.menu_box.visible = 1;
}

// Reads back the box last stored by set_menu_box, cut to whole pixels. The status views use it as
// the rectangle their window grows from.
BoxRect menu_rect(const Overworld& s) {
    return {static_cast<std::int32_t>(s.menu_box.rect[0]), static_cast<std::int32_t>(s.menu_box.rect[1]),
            static_cast<std::int32_t>(s.menu_box.rect[2]), static_cast<std::int32_t>(s.menu_box.rect[3])};
}

// Restarts the play clock that open_game_menu or field_message_step stopped. A path that leaves
// those modes for the field has to come through here or time stays frozen.
void hand_back(Overworld& s) { s.script_machine.state.game.clock.running = true; }

// The partner's marker: the 10 x 10 screen box round its first bone; none
// without a partner or a map, or when the partner does not project.
std::optional<BoxRect> partner_marker(MenuFrame& f) {
    // The projection needs the map's camera and scroll, so the map is tested before the partner is
    // looked up.
    if (!f.map) return std::nullopt;
    const puppet::Puppet* partner = find_actors(f.world).puppets[kPartnerSlot];
    if (!partner) return std::nullopt;
    const auto box = world::bone_screen_box(f.map->camera, f.map->scroll, partner->model);
    if (!box) return std::nullopt;
    return BoxRect{box->x, box->y, box->width, box->height};
}

// A new game menu, its window growing from the partner's marker when the
// partner is on the screen (else shown at once); made again from a
// sub-screen its cursor is on that sub-screen's entry, else where the menu
// puts it (on the Fish entry where the map has fishing).
game_menu::GameMenu new_menu(MenuFrame& f, std::optional<std::uint8_t> entry) {
    // Needs f.data, which is dereferenced here without a test; the callers check it first.
    const bool sleepy = (f.scene.script_machine.state.game.partner.condition & partner::kSleepy) != 0;
    std::optional<dialogue::PixelRect> start;
    if (const auto marker = partner_marker(f)) start = dialogue::PixelRect{marker->x, marker->y, marker->w, marker->h};
    game_menu::GameMenu menu = game_menu::GameMenu::create(f.data->game_menu_tables, f.data->font,
                                                           fishing_menu_mode(f.scene, *f.data), sleepy, start);
    // The cursor stands one above the entry number and is capped at the last row: entry 2 gives
    // cursor 3, but with a count of 3 it gives 2.
    if (entry) menu.cursor = static_cast<std::uint8_t>(std::min<std::uint32_t>(*entry + 1u, menu.count - 1u));
    return menu;
}

// The message window, opened with a layer; it grows from the partner's
// marker when the partner is on the screen.
void open_window(MenuFrame& f, font::TextLayer layer) {
    // Needs f.map and replaces whatever window the map holds, so callers wait for message_window
    // to be empty first.
    MessageWindow w;
    w.kind = 1;
    w.layer = std::move(layer);
    w.rect = kMessageRect;
    const std::optional<BoxRect> marker = partner_marker(f);
    if (marker) w.marker = std::array<std::int32_t, 2>{marker->x, marker->y};
    // The box animates from the marker to the message rectangle. Without a marker both ends are
    // the same rectangle, so the window does not appear to grow.
    w.box = {kBoxAnimating, marker.value_or(kMessageRect), kMessageRect, false, 0};
    f.map->message_window = std::move(w);
}

// Only marks the window as closing; message_window stays set for now, which is why the next step
// that wants a window has to wait.
void close_window(MapScene& map) {
    if (map.message_window) map.message_window->box.closing = true;
}

Bytes item_name(const main::GameData& data, std::uint8_t item) { return font::name_entry(data.font, item); }

// The open message window tells that the bag has no room for the item.
void show_bag_full(MapScene& map, const main::GameData& data) {
    if (map.message_window)
        map.message_window->layer = two_line_layer(data.font, data.pickup_texts.full[0], data.pickup_texts.full[1]);
}

// Tries the item on a copy of the inventory, so the real bag is unchanged whatever the answer. The
// item itself is added later, when the pickup or chest step ends.
bool bag_takes(const game_state::Inventory& bag, std::uint8_t item) {
    game_state::Inventory test = bag;
    return test.add_item(item, 0);
}

// Stops at 10, above the waits of 5 and 6 frames it is compared with, so a long wait cannot wrap
// the byte back to zero.
void count_frames(std::uint8_t& frames) {
    if (frames < 10) ++frames;
}

bool cross_pressed(const Overworld& s) { return (s.pad_pressed & kPadCross) != 0; }
bool cross_held(const Overworld& s) { return (s.pad_held & kPadCross) != 0; }

}  // namespace

// Takes input, moves the window, then acts on the chosen entry. Returns true while the menu object
// exists, including the frames in which its window shrinks.
Result<bool> game_menu_step(MenuFrame& f) {
    Overworld& s = f.scene;
    if (!s.game_menu) return false;
    game_menu::GameMenu& menu = *s.game_menu;
    game_state::Clock& clock = s.script_machine.state.game.clock;
    const bool sleepy = (s.script_machine.state.game.partner.condition & partner::kSleepy) != 0;
    // Once an entry has cleared menu_open the menu takes no more input, yet its window still runs
    // its closing animation below.
    const std::uint8_t entry = s.menu_open ? menu.handle_input(s.pad_pressed, sleepy) : game_menu::kResultNone;
    if (const auto edges = game_menu::window_anim_step(menu)) {
        set_menu_box(s, {edges->left, edges->top, edges->right - edges->left, edges->bottom - edges->top});
    }
    take_cues(s, menu.cues);
    const bool animating = menu.anim.has_value() && menu.step < 5;
    // While the window is animating below step 5 this leaves closing unset; from step 5 on, or
    // with no animation, the menu starts to close.
    const auto close = [&] {
        if (!menu.closing && (!animating || menu.step > 4)) menu.closing = true;
    };
    switch (entry) {
        case 0:
        case 1:
        case 2: {
            static constexpr const char* kNames[] = {"Item", "Zendrak", "Player"};
            print_out(fmt::format("Menu: {}\n", kNames[entry]));
            close();
            // menu_open stays set and the clock stays stopped here, since sub_screen_step takes
            // over and later builds a new menu.
            s.sub_screen = entry;
            break;
        }
        case 6:
            print_out("Menu: Fish\n");
            close();
            s.menu_open = 0;
            KQ_CHECK(take_rod_out(s));
            break;
        case 3:
        case 4:
        case 5:
        case 7:
            print_out(fmt::format("Menu: {}\n", entry));
            close();
            s.menu_open = 0;
            hand_back(s);
            // Entries 3 and 4 start praise kinds 0 and 1, which tamer_poses plays, and entry 5
            // starts the sleep steps. Entry 7 matches none of these, so it just closes the menu
            // and restarts the clock.
            if (entry == 3 || entry == 4) {
                s.praise_step = 0;
                s.praise_kind = entry == 3 ? 0 : 1;
            } else if (entry == 5) {
                print_out(fmt::format("Sleep: chosen at {:02}:{:02}\n", clock.hour, clock.minute));
                s.sleep_step = 0;
            }
            break;
        default: break;
    }
    // The menu is destroyed only after its closing window is back at step 0, or at once when it
    // has no animation. The reference menu must not be used past this point.
    if (menu.closing && (menu.step == 0 || !menu.anim)) s.game_menu.reset();
    return s.game_menu.has_value();
}

// Runs the sub-screen chosen in the game menu, creating its view on the first frame. A finished
// status view destroys itself, clears sub_screen and puts back a menu with the cursor on the entry
// it came from. Returns false when no sub-screen runs, and also on the frame an item is chosen for
// use.
Result<bool> sub_screen_step(MenuFrame& f) {
    Overworld& s = f.scene;
    if (!s.menu_open || s.sub_screen == kNone || !f.data) return false;
    main::GameData& data = *f.data;
    save::State& state = s.script_machine.state;
    if (s.sub_screen == kSubTamer) {
        if (!s.player_view)
            s.player_view =
                player_view::PlayerView::create(data.player_view_tables, data.font, menu_rect(s), kViewRect);
        player_view::PlayerView& view = *s.player_view;
        const player_view::TamerSummary tamer = tamer_record(state, data);
        if (player_view::handle_input(view, s.pad_pressed, data.player_view_tables, tamer)) view.window.closing = true;
        // The step before the animation is kept so that the closing cue sounds once, on the frame
        // the step becomes 4, and not again if the step stays there.
        const std::uint8_t before = view.window.step;
        if (const auto r = step_box_animation(view.window)) set_menu_box(s, *r);
        if (view.window.closing && before != 4 && view.window.step == 4) s.sound_cues.push_back(kCueClosed);
        take_cues(s, view.cues);
        if (view.window.state == kBoxAnimating || !view.window.closing) {
            const player_view::SceneTexts texts{data.tamer_name.value_or(Bytes{}), data.font.creature_names};
            player_view::draw(view, data.player_view_tables, texts, data.font, tamer);
        }
        if (view.card_request) {
            const std::uint8_t card = *view.card_request;
            // Cleared before loading, so a card that fails to load is reported once and not tried
            // again each frame.
            view.card_request.reset();
            auto picture = world::load_card_image(data, card);
            if (picture) {
                view.card_picture = std::move(*picture);
            } else {
                print_error(fmt::format("kq-game: card {}: {}\n", card, picture.error().message));
            }
        }
        if (view.window.closing && (view.window.step == 0 || view.window.state != kBoxAnimating)) {
            s.player_view.reset();
            s.sub_screen = kNone;
            // menu_open is still set, so the new menu accepts input as soon as game_menu_step runs
            // on it.
            s.game_menu = new_menu(f, 2);
            print_out("Player: back to the menu\n");
        }
        return true;
    }
    if (s.sub_screen == kSubCreature) {
        if (!s.zendrak_view)
            s.zendrak_view =
                zendrak_view::ZendrakView::create(data.creature_view_tables, data.font, menu_rect(s), kViewRect);
        zendrak_view::ZendrakView& view = *s.zendrak_view;
        if (data.moves &&
            zendrak_view::handle_input(view, s.pad_pressed, data.font, state.game.partner, *data.moves) != 0) {
            view.window.closing = true;
        }
        const std::uint8_t before = view.window.step;
        if (const auto r = step_box_animation(view.window)) set_menu_box(s, *r);
        if (view.window.closing && before != 4 && view.window.step == 4) s.sound_cues.push_back(kCueClosed);
        take_cues(s, view.cues);
        // The contents are not redrawn once closing has begun; the window shrinks with the last
        // picture.
        if (!view.window.closing) {
            std::vector<Bytes> names;
            if (data.moves) {
                // Names are pushed in id order from 0 to 63, so a move's id is its index in the
                // list. Without move data the list stays empty.
                for (std::uint32_t id = 0; id < 64; ++id) {
                    const auto n = moves::name(*data.moves, static_cast<std::uint8_t>(id));
                    names.emplace_back(n.begin(), n.end());
                }
            }
            zendrak_view::redraw(view, data.creature_view_tables, data.font, world::partner_info(state, data), names);
        }
        if (view.window.closing && (view.window.step == 0 || view.window.state != kBoxAnimating)) {
            s.zendrak_view.reset();
            s.sub_screen = kNone;
            s.game_menu = new_menu(f, 1);
            print_out("Zendrak: back to the menu\n");
        }
        return true;
    }
    // The item box.
    game_state::Inventory& bag = state.game.inventory;
    if (!s.item_box) {
        s.item_box =
            item_box::render_names(bag, data.item_box_tables, data.font, data.item_box_tables.action_words, {0, {}});
    }
    item_box::ItemBox& box = *s.item_box;
    const item_box::UpdateResult r = box.update(s.pad_pressed, s.pad_held, bag, data.item_box_tables, data.font);
    box.draw(bag, data.item_box_tables, data.font);
    take_cues(s, box.cues);
    // Asked for only if the tamer is not already in this animation, so the pose is not restarted
    // on each opening frame.
    if (box.phase == item_box::kPhaseOpening && f.tamer && f.tamer->animation != kTamerBag) {
        s.tamer_anim_request = 1;
        s.tamer_anim = kTamerBag;
    }
    // Using an item leaves the menu altogether: no new menu is made, the clock runs again and
    // feeding starts at step 0. The item is not taken out of the bag here, only remembered in
    // feed_item.
    if (r.result == item_box::kResultUse) {
        s.item_box.reset();
        s.sub_screen = kNone;
        s.menu_open = 0;
        hand_back(s);
        print_out(fmt::format("Items: use 0x{:02x}\n", r.item));
        print_out(fmt::format("Feed: item 0x{:02x} held out\n", r.item));
        s.feed_step = 0;
        s.feed_item = r.item;
        return false;
    }
    if (r.result == item_box::kResultClosed) {
        s.item_box.reset();
        s.sub_screen = kNone;
        s.game_menu = new_menu(f, 0);
        s.tamer_anim_request = 1;
        s.tamer_anim = kTamerStand;
        print_out("Items: back to the menu\n");
    }
    return true;
}

// Does nothing without game data or while a menu exists, so a menu that is still closing is not
// replaced. Stops the clock until hand_back, and asks for the standing pose so the tamer does not
// keep walking behind the menu.
void open_game_menu(MenuFrame& f) {
    Overworld& s = f.scene;
    if (!f.data || s.game_menu) return;
    s.game_menu = new_menu(f, std::nullopt);
    game_state::Clock& clock = s.script_machine.state.game.clock;
    clock.running = false;
    print_out(fmt::format("Menu: opened at {:02}:{:02}\n", clock.hour, clock.minute));
    s.menu_open = 1;
    s.menu_reopened = 1;
    s.tamer_anim_request = 1;
    s.tamer_anim = kTamerStand;
}

// Shortcuts that start sleep or feeding without the menu. Sleep is tested first and sets
// sleep_step to 0, so if both buttons go down in one frame the feed test fails and only sleep
// starts.
void care_buttons(MenuFrame& f) {
    Overworld& s = f.scene;
    game_state::GameState& g = s.script_machine.state.game;
    if ((s.pad_pressed & entity_text::kPadSelect) != 0 && s.poop_step == kNone && s.sleep_step == kNone &&
        (g.partner.condition & partner::kSleepy) != 0) {
        print_out(fmt::format("Sleep: chosen at {:02}:{:02}\n", g.clock.hour, g.clock.minute));
        s.sleep_step = 0;
    }
    if ((s.pad_pressed & entity_text::kPadFeed) != 0 && s.poop_step == kNone && s.sleep_step == kNone &&
        s.feed_step == kNone) {
        if (const auto food = game_state::first_food_in_bag(g.inventory)) {
            print_out(fmt::format("Feed: item 0x{:02x} held out\n", *food));
            s.feed_step = 0;
            s.feed_item = *food;
        } else {
            print_out("Feed: no food in the bag\n");
        }
    }
}

// Step 0 stops the clock and the tamer, step 1 waits for a free window and opens the message, and
// the last step waits for a new press of Cross. The closing frame still returns true.
Result<bool> field_message_step(MenuFrame& f) {
    Overworld& s = f.scene;
    if (s.message_step == kNone) return false;
    switch (s.message_step) {
        case 0:
            s.script_machine.state.game.clock.running = false;
            KQ_CHECK(play(f.tamer, kTamerStand));
            s.message_step = 1;
            break;
        case 1:
            if (!f.map || f.map->message_window) break;
            {
                font::TextLayer layer;
                // The prepared bytes are used only if they exactly fill a text layer; any other
                // size leaves the new layer as constructed.
                if (s.field_message.size() == layer.bytes.size()) layer.bytes = std::move(s.field_message);
                s.field_message.clear();
                open_window(f, std::move(layer));
            }
            s.sound_cues.push_back(kCueTaken);
            s.message_step = 2;
            break;
        default:
            if (!cross_pressed(s)) break;
            if (f.map) close_window(*f.map);
            hand_back(s);
            s.message_step = kNone;
            break;
    }
    return true;
}

// States: 0 bends down, 1 opens the text, 2 waits for Cross and tests the bag, 3 shows that the
// bag is full, 4 closes and hands over the item. Without a map or game data the pickup is dropped.
Result<bool> pickup_step(MenuFrame& f) {
    Overworld& s = f.scene;
    if (s.pickup_state == kNone) return false;
    if (!f.map || !f.data) {
        s.pickup_state = kNone;
        return false;
    }
    MapScene& map = *f.map;
    const main::GameData& data = *f.data;
    game_state::Inventory& bag = s.script_machine.state.game.inventory;
    const std::uint8_t item = s.pickup_slot < map.items.size() ? map.items[s.pickup_slot].item : 0;
    count_frames(s.pickup_frames);
    // Resetting the counter with the state makes each wait start afresh. It is raised before the
    // test, so Cross first counts on the fifth frame after entering state 2 or 3.
    const auto enter = [&](std::uint8_t state) {
        s.pickup_state = state;
        s.pickup_frames = 0;
    };
    switch (s.pickup_state) {
        case 0:
            KQ_CHECK(play(f.tamer, kTamerBend));
            s.pickup_taken = 0;
            enter(1);
            break;
        case 1:
            if (map.message_window) break;
            open_window(f, three_line_layer(data.font, item_name(data, item), data.pickup_texts.pickup[0],
                                            data.pickup_texts.pickup[1]));
            enter(2);
            break;
        case 2:
            if (s.pickup_frames < 5 || !cross_pressed(s)) break;
            s.sound_cues.push_back(kCueConfirm);
            if (bag_takes(bag, item)) {
                s.sound_cues.push_back(kCueTaken);
                s.pickup_taken = 1;
                enter(4);
            } else {
                show_bag_full(map, data);
                enter(3);
            }
            break;
        case 3:
            if (s.pickup_frames < 5 || !cross_pressed(s)) break;
            s.sound_cues.push_back(kCueConfirm);
            s.pickup_taken = 0;
            enter(4);
            break;
        default:
            close_window(map);
            // The slot is tested again and then marked unused before the item is added, so one
            // item on the ground cannot be taken twice.
            if (s.pickup_taken && s.pickup_slot < map.items.size() && map.items[s.pickup_slot].used) {
                map.items[s.pickup_slot].used = false;
                bag.add_item(item, 1);
                print_out(fmt::format("Item: took 0x{:02x} ({} in the bag)\n", item, bag.count_of(item)));
            }
            KQ_CHECK(play(f.tamer, kTamerStand));
            s.pickup_state = kNone;
            break;
    }
    return true;
}

// States: 0 turns to the chest, 1 lifts the lid, 2 offers the item, 3 lowers the lid when the bag
// is full, 4 waits for Cross and closes the window. The step is dropped if the slot is out of
// range or free.
Result<bool> chest_step(MenuFrame& f) {
    Overworld& s = f.scene;
    if (s.chest_state == kNone) return false;
    if (!f.map || !f.data || s.chest_slot >= f.map->chests.size() ||
        f.map->chests[s.chest_slot].state == scene::kChestFree) {
        s.chest_state = kNone;
        return false;
    }
    MapScene& map = *f.map;
    const main::GameData& data = *f.data;
    save::State& state = s.script_machine.state;
    game_state::Inventory& bag = state.game.inventory;
    scene::ChestSlot& chest = map.chests[s.chest_slot];
    // In state 1 the counter keeps whether the chest was open before.
    if (s.chest_state != 1) count_frames(s.chest_frames);
    const auto enter = [&](std::uint8_t next) {
        s.chest_state = next;
        s.chest_frames = 0;
    };
    switch (s.chest_state) {
        case 0:
            KQ_CHECK(play(f.tamer, kTamerStand));
            if (f.tamer) {
                const gte::Vec3& at = actor_position(*f.tamer);
                overworld::set_heading(*f.tamer, overworld::heading_to(chest.z - at[2], chest.x - at[0]));
            }
            s.chest_taken = 0;
            s.chest_state = 1;
            // Set by hand rather than through enter, which would zero the counter and lose this
            // value.
            s.chest_frames = chest.state;  // whether it was open before
            break;
        case 1: {
            if (map.message_window) break;
            const bool was_open = s.chest_frames == scene::kChestOpened;
            // The lid moves 20 a frame: from 0 it reaches -160 on the eighth frame. One already at
            // -160 passes the test on its first frame, so an open chest goes straight to its empty
            // text.
            chest.lid -= 20;
            if (chest.lid > -160) break;
            chest.lid = scene::kLidOpened;
            chest.state = scene::kChestOpened;
            if (was_open) {
                open_window(f, two_line_layer(data.font, data.pickup_texts.empty[0], data.pickup_texts.empty[1]));
                enter(4);
            } else {
                open_window(f, three_line_layer(data.font, item_name(data, chest.item), data.pickup_texts.found[0],
                                                data.pickup_texts.found[1]));
                enter(2);
            }
            break;
        }
        case 2:
            // Held, not newly pressed, is enough here, so the six-frame wait is what keeps the
            // press that opened the chest from dismissing the text at once.
            if (s.chest_frames < 6 || !cross_held(s)) break;
            if (bag_takes(bag, chest.item)) {
                // The trigger is set as soon as the bag is known to have room, while the item is
                // added in the last state. Numbers from 800 up set no trigger.
                if (chest.trigger < 800) vm::set_trigger(state, chest.trigger, true);
                s.chest_taken = 1;
                enter(4);
            } else {
                show_bag_full(map, data);
                enter(3);
            }
            break;
        case 3:
            // Undoes the opening at the same speed, eight frames from -160 to 0, and marks the
            // chest closed, so its item can still be had on a later try. No trigger is set on this
            // path.
            chest.lid += 20;
            if (chest.lid < 0) break;
            chest.lid = 0;
            chest.state = scene::kChestClosed;
            enter(4);
            break;
        default:
            if (s.chest_frames < 6 || !cross_held(s)) break;
            close_window(map);
            if (s.chest_taken) {
                bag.add_item(chest.item, 1);
                print_out(fmt::format("Chest: took 0x{:02x} ({} in the bag)\n", chest.item, bag.count_of(chest.item)));
            }
            s.chest_state = kNone;
            break;
    }
    return true;
}

// Plays the tamer's part of sleep, praise and scolding. A praise_kind of 2 means neither praise
// nor scolding is under way, and then only the sleep pose and the return to standing are handled.
Status tamer_poses(MenuFrame& f) {
    Overworld& s = f.scene;
    if (!f.tamer) return {};
    anim::AnimPlayer& tamer = *f.tamer;
    if (s.praise_kind == 2) {
        if (s.sleep_step == 2) {
            // The mark tells the starting frame from the waiting ones. Waiting also ends if
            // another animation has replaced the lying down, so sleep cannot hang on a pose that
            // is no longer playing.
            if (!s.sleep_pose_mark) {
                KQ_CHECK(play(&tamer, kTamerLieDown));
                s.sleep_pose_mark = 1;
            } else if (one_shot_over(tamer) || tamer.animation != kTamerLieDown) {
                s.sleep_step = 3;
                s.sleep_pose_mark = 0;
            }
        } else if (!f.tamer_walked && s.feed_step == kNone && walking(tamer)) {
            KQ_CHECK(play(&tamer, kTamerStand));
        }
        return {};
    }
    if (s.praise_step == 2) {
        if (s.praise_kind == 1) {
            s.sound_cues.push_back(kCueScold);
            KQ_CHECK(play(&tamer, kTamerScold));
        } else {
            const std::uint8_t kind = s.script_machine.state.game.partner.kind;
            // The high praise needs game data and a stage of at least 4, and three kinds are
            // excepted: kind 13 at stage 4 still gets the ordinary one.
            const bool high = f.data && f.data->needs_tables.stage(kind) >= 4 && kind != 13 && kind != 27 && kind != 56;
            KQ_CHECK(play(&tamer, high ? kTamerPraiseHigh : kTamerPraise));
        }
        // Moving on at once keeps the animation and cue from starting again next frame. Step 3
        // does nothing here; the tamer stands up at step 4, once the pose is over.
        s.praise_step = 3;
    } else if (s.praise_step == 4 && one_shot_over(tamer)) {
        KQ_CHECK(play(&tamer, kTamerStand));
        s.praise_step = 5;
    }
    return {};
}

}  // namespace kq::scene_view
