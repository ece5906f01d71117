/*
 * Runs field scripts frame by frame on a ScriptMachine, reaching actors, text boxes and sound
 * through a GameHost. start_section places the thread; run_frame then serves the current wait
 * state and, once that is Running, decodes and executes instructions until one ends the frame. An
 * instruction passes down a chain of handlers: thread control, then game values, then the scene,
 * with a log line for what none of them takes. The handlers share the pstats, the triggers and the
 * link stack, and one that must wait leaves a wait state for later frames. The alt flag marks
 * set-up scripts, which run against a NullHost.
 */
#include "formats/script/vm.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fmt/format.h>

#include "formats/battle/battle_aftermath.hpp"
#include "formats/battle/combat.hpp"
#include "formats/menus/shop.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/script/script.hpp"
#include "formats/tournament/tournament.hpp"

namespace kq::vm {
namespace {

using bytes::View;
using script::Opcode;

// Triggers are single bits, eight to a byte, so numbers 0 to 799 fill 100 bytes of
// State::triggers. Both trigger and set_trigger test against this bound.
constexpr std::uint32_t kTriggerCount = 800;
constexpr std::uint32_t kTurnTrigger = 44;  // set: talking does not turn speaker and tamer to each other
constexpr std::uint8_t kScriptControlMode = 3;
constexpr std::uint16_t kEndHandlerSection = 254;
constexpr std::uint8_t kMapheadReturn = 255;

// One instruction being executed.
struct Step {
    GameHost& host;
    ScriptMachine& m;
    ScriptTable table;
    View instr;        // the instruction's bytes
    std::uint64_t at;  // its offset
    bool alt;          // the host of the set-up scripts

    // Operand positions count from the opcode byte at 0. A position past the instruction reads as
    // 0 instead of failing, so the handlers carry no length checks of their own.
    std::uint8_t b(std::uint64_t i) const { return operand_u8(instr, i); }
    std::uint16_t w(std::uint64_t i) const { return operand_u16(instr, i); }
};

// The opcodes that put the scene under script control before they run.
bool takes_script_control(std::uint8_t op) {
    // SET_DIALOG_OWNER (27) is absent because set_speaker takes control itself. WAIT_FOR_ENTITY
    // (74) is left out of the ranges on purpose of the bounds: it passes without taking control. A
    // new scene opcode has to be added here if it needs the clock halted and the actors held until
    // stop releases them.
    return op == 38 || (op >= 71 && op <= 73) || (op >= 75 && op <= 85) || op == 88 || op == 105 ||
           (op >= 108 && op <= 115);
}

// The flag makes the first call in a section do the work and later ones merely clear trigger 44.
// What is changed here is undone by stop, which restores pstat 0 from saved_mode, releases the
// actors and starts the clock again, so saved_mode has to be taken before this runs.
void take_script_control(GameHost& host, ScriptMachine& m) {
    if (!m.script_control) {
        m.script_control = true;
        m.state.pstats[0] = kScriptControlMode;
        m.state.game.clock.running = false;
        // The low byte of the section id doubles as the actor code of the one spoken to: section
        // 0x0105 turns actor 5 and the tamer to each other. Trigger 44 is read here before the
        // last statement clears it, so setting it suppresses the turn for one taking of control.
        if (m.owner == 1 && !trigger(m.state, kTurnTrigger)) {
            const auto actor = static_cast<std::uint8_t>(m.section & 0xFF);
            host.command_actor(actor, {.kind = ActorCommandKind::LookAt, .target = kTamer});
            host.command_actor(kTamer, {.kind = ActorCommandKind::LookAt, .target = actor});
        }
    }
    set_trigger(m.state, kTurnTrigger, false);
}

// The middle value has two sources: the price at an open counter, otherwise the points the script
// has gathered. serve_shop moves the counter out of the thread while it runs, so this picks the
// points during that time.
TextValues text_values(const ScriptMachine& m) {
    return {m.state.game.money, m.shop ? std::int64_t{m.shop->price} : std::int64_t{m.points}, m.state.game.merit};
}

// The log line is the whole effect. The program counter already stands behind the instruction, so
// the callers go on with the next one.
void not_modelled(const Step& s) {
    const std::uint8_t op = s.instr[0];
    s.host.log(
        fmt::format("{} (0x{:02x}) at script {} 0x{:x} not modelled", script::opcode_name(op), op, s.m.script, s.at));
}

// The jump targets start at offset 2 and the text follows at 2n + 4: with n = 3 the targets lie at
// 2, 4 and 6 and the text at 10. saved_pc remembers where the targets begin and wait_arg how many
// there are; serve_wait needs both to turn the answer into a jump.
Result<Yield> set_selection(const Step& s) {
    ScriptMachine& m = s.m;
    const std::uint8_t n = s.b(1);
    if (!s.alt) s.host.mirror_text_values(text_values(m));
    s.host.show_text(m.script, s.at + 2u * n + 4, m.speaker, m.state.pstats);
    m.wait = WaitState::Selection;
    m.wait_arg = n;
    m.saved_pc = s.at + 2;
    return Yield::EndFrame;
}

// Takes exactly one entry off the link stack, and that entry must come from a call. An entry of
// another kind, such as one pushed by SECTION_ON_EXIT, is an error, and it has already been popped
// when the error is returned.
Result<Yield> jump_return(const Step& s) {
    ScriptMachine& m = s.m;
    if (m.link_stack.empty()) return invalid_data("JUMP_RETURN without a call at 0x{:x}", s.at);
    const LinkEntry top = m.link_stack.back();
    m.link_stack.pop_back();
    if (top.kind != LinkKind::CallReturn) return invalid_data("JUMP_RETURN without a call at 0x{:x}", s.at);
    m.script = top.script;
    m.pc = top.return_pc;
    return Yield::Next;
}

// The opcodes of the script machine itself. Every opcode not handled here
// reaches `execute_other`.
Result<Yield> execute_other(const Step& s);

Result<Yield> execute(const Step& s) {
    ScriptMachine& m = s.m;
    const std::uint8_t op = s.instr[0];
    // Stop opcodes are sorted out before the switch, so a case label for one of them below would
    // not be reached.
    if (script::is_stop(op)) {
        s.host.log(fmt::format("opcode 0x{:02x} at 0x{:x} stops the script", op, s.at));
        stop(m, s.host);
        return Yield::EndFrame;
    }
    switch (op) {
        case Opcode::SET_SELECTION: return set_selection(s);
        case Opcode::JUMP_AND_LINK:
            // step_with has already moved m.pc past this instruction, so the value pushed is the
            // return address. It must be pushed before the jump overwrites it.
            KQ_CHECK(push_call(m, {LinkKind::CallReturn, 0, m.script, m.pc}));
            m.pc = s.w(2);
            return Yield::Next;
        case Opcode::JUMP_TO_FILE_AND_LINK:
            KQ_CHECK(push_call(m, {LinkKind::CallReturn, 0, m.script, m.pc}));
            KQ_CHECK(jump_to_file(m, s.table, s.w(2), s.w(4)));
            return Yield::Next;
        case Opcode::JUMP_RETURN: return jump_return(s);
        case Opcode::JUMP_TO: m.pc = s.w(2); return Yield::Next;
        case Opcode::JUMP_TO_FILE: KQ_CHECK(jump_to_file(m, s.table, s.w(2), s.w(4))); return Yield::Next;
        case Opcode::DELAY:
            m.wait = WaitState::Delay;
            m.delay = s.w(2);
            return Yield::EndFrame;
        case Opcode::SECTION_ON_EXIT:
            // Nothing runs now: end_section pops the entry later and enters that section of the
            // script named by end_script. A section of 255 stands for the MAPHEAD return point
            // instead. Pstat 0 gets its saved mode back right away, without waiting for the thread
            // to stop.
            KQ_CHECK(push_call(m, {LinkKind::ReturnSection, s.b(1), 0, 0}));
            m.state.pstats[0] = m.saved_mode;
            return Yield::Next;
        case Opcode::SET_SCRIPT:
            // The handler entry does not carry the script number. end_section reads end_script
            // when it pops the entry, so a later SET_SCRIPT also redirects handlers and return
            // sections that are already on the stack.
            m.end_script = s.w(2);
            m.map_id = static_cast<std::int16_t>(s.w(4));
            KQ_CHECK(push_call(m, {LinkKind::EndHandler, 0, 0, 0}));
            KQ_CHECK(s.host.check_script_map(m.map_id));
            return Yield::Next;
        case Opcode::END_SECTION:
        case Opcode::END_SCRIPT: return end_section(m, s.host);
        // These opcodes are accepted without effect or log line; their bytes have been skipped by
        // the decoder's length.
        case 17:
        case 18:
        case Opcode::DATA:
        case Opcode::UNLOAD_ZENDRAK:
        case 252:
        case 253: return Yield::Next;
        case 46:
        case Opcode::RESET_ENTITY_ORIGIN:
        case 91:
        case 92:
        case 95:
        case Opcode::ENTITY_MOVE_TO_ENTITY:
        case Opcode::ENTITY_MOVE_TO_WITH_CAMERA:
        case Opcode::ENTITY_MOVE_TO_ENTITY_WITH_CAMERA:
        case Opcode::SPAWN_SPRITE_AT_LOCATION: not_modelled(s); return Yield::Next;
        default: return execute_other(s);
    }
}

Status give_medal(ScriptMachine& thread, GameHost& host, std::uint8_t medal, bool alt);
Status forget_one_move(ScriptMachine& thread, GameHost& host, bool alt);

// Prints one trace line on standard output; the host of the set-up scripts
// builds its lines and drops them.
void print_line(const Step& s, const std::string& line) {
    if (!s.alt) fmt::print("{}\n", line);
}

// A value past the list takes the last target, which thus serves as the default. With n = 3 and a
// pstat of 7 the index becomes 2 and the target is read at offset 4 + 2 * 2 = 8 of the
// instruction.
Result<Yield> switch_on_pstat(const Step& s) {
    const std::uint8_t k = s.m.state.pstats[s.b(1)];
    const std::uint16_t n = s.w(2);
    // A list of no targets falls through: its first target would lie past
    // the instruction.
    if (n == 0) return Yield::Next;
    const std::uint64_t index = std::min<std::uint64_t>(k, n - 1u);
    const auto target = bytes::u16_at(s.instr, 4 + 2 * index);
    if (target) s.m.pc = *target;
    return Yield::Next;
}

// Whether IF's extended test 0 compares game value `index` as a signed
// 16-bit number (happiness, which runs from -100 to 100); the others compare
// as unsigned 16-bit numbers. The operand is read the same way as the value.
constexpr bool signed_game_value(std::uint8_t index) { return index == 9; }

// The game value of an IF extended test 0.
std::int64_t if_game_value(const State& state, std::uint8_t index) {
    const auto v = stat_value(state, index);
    if (!v) return 0;
    if (signed_game_value(index)) return static_cast<std::int16_t>(*v);
    return static_cast<std::uint16_t>(*v);
}

// The operand w4 of an IF extended test 0, read as the value it is compared with.
std::int64_t if_game_operand(std::uint8_t index, std::uint16_t w4) {
    if (signed_game_value(index)) return static_cast<std::int16_t>(w4);
    return w4;
}

// IF: conditions from position 2, combined into g; the jump kinds end it.
Result<Yield> eval_if(const Step& s) {
    const State& state = s.m.state;
    bool g = false;
    std::uint64_t q = 2;
    while (q < s.instr.size()) {
        const std::uint8_t c = s.instr[q];
        // The end mark is 25, or 0x19, whose bits 3 to 5 equal those of the 0x18 jump kind.
        // Testing for it before the switch keeps the end of the list from being taken as a jump.
        // Execution resumes two bytes after the mark.
        if (c == Opcode::IF) {
            s.m.pc = s.at + q + 2;
            return Yield::Next;
        }
        // The operands are read in all widths before the kind is known. Near the end of the
        // instruction some of these reads reach past it and give 0, which does no harm as the test
        // uses just the ones that belong to it.
        const std::uint8_t x = operand_u8(s.instr, q + 2);
        const std::uint8_t u = operand_u8(s.instr, q + 3);
        const std::uint16_t w = operand_u16(s.instr, q + 2);
        const std::uint16_t w4 = operand_u16(s.instr, q + 4);
        bool l = false;
        std::uint64_t size = 2;
        switch (c & 0x38) {
            case 0x00:
                l = trigger(state, w);
                // Any nonzero value in the low three bits asks for the trigger to be clear.
                if ((c & 7) != 0) l = !l;
                size = 4;
                break;
            case 0x08:
                l = compare(c & 7, state.pstats[x], u);
                size = 4;
                break;
            case 0x10:
            case 0x18:
                // Kind 0x10 jumps when g is true and kind 0x18 when it is false. A jump not taken
                // leaves g as it is, so a 0x10 followed by a 0x18 works as an if and an else, and
                // later conditions can still combine with the old result.
                if (g == ((c & 0x38) == 0x10)) {
                    s.m.pc = w;
                    return Yield::Next;
                }
                q += 4;
                continue;
            case 0x20:
                switch (c & 7) {
                    case 0:
                        l = compare(u, if_game_value(state, x), if_game_operand(x, w4));
                        size = 6;
                        break;
                    case 1:
                        l = compare(u, card_count(state, x), w4);
                        size = 6;
                        break;
                    case 2:
                        // Masking with 63 keeps the shift defined, and the range test then turns a
                        // move of 64 or more into not learned. With u nonzero the question is
                        // reversed, so such a move satisfies the condition.
                        l = ((learned_set(state) >> (x & 63)) & 1) != 0 && x < 64;
                        l = u == 0 ? l : !l;
                        size = 4;
                        break;
                    case 3:
                        // One common bit is enough: with x = 0x05 the test holds if either 0x01 or
                        // 0x04 is set in the condition.
                        l = (state.game.partner.condition & x) != 0;
                        l = u == 0 ? l : !l;
                        size = 4;
                        break;
                    case 4:
                        l = compare(u, state.game.inventory.count_of(x), w4);
                        size = 6;
                        break;
                    case 5: {
                        // Money needs a 32-bit operand at q + 4, which makes this the longest
                        // condition with 8 bytes.
                        const std::int32_t value = bytes::i32_at(s.instr, q + 4).value_or(0);
                        l = compare(u, state.game.money, value);
                        size = 8;
                        break;
                    }
                    default:
                        print_line(
                            s, fmt::format("script: IF condition 0x{:02x} (cards/moves) at 0x{:x} taken as false", c,
                                           s.at));
                        l = false;
                        break;
                }
                break;
            default: l = false; break;
        }
        // Joining runs strictly from left to right without precedence: A, or B, and C gives (A or
        // B) and C. When both bits are set, the and wins. A condition with neither bit starts
        // afresh and drops what was gathered before, which is how the first one in a list is
        // normally written.
        if (c & 0x80)
            g = g && l;
        else if (c & 0x40)
            g = g || l;
        else
            g = l;
        q += size;
    }
    // The decoder only hands over lists that end; a list without its end
    // goes on after the instruction.
    return Yield::Next;
}

// Scales a draw below 32768 to the range 0 to b(3), both included. With b(3) = 5 and a draw of
// 16384 the product is 6 * 16384 = 98304, and shifting it by 15 gives 3.
void store_random(const Step& s) {
    const std::uint32_t draw = game_state::psx_rand(s.m.state.game.rng);
    s.m.state.pstats[s.b(2)] = static_cast<std::uint8_t>(((std::uint32_t{s.b(3)} + 1) * draw) >> 15);
}

// The date takes four pstats in a row: year, day, hour, minute. The index is cast to 8 bits and
// wraps, so a first of 254 uses 254, 255, 0 and 1. pstat_date_minutes reads the same layout back.
void store_date(const Step& s) {
    auto& p = s.m.state.pstats;
    const auto& clock = s.m.state.game.clock;
    const std::uint8_t first = s.b(1);
    p[first] = clock.year;
    p[static_cast<std::uint8_t>(first + 1)] = static_cast<std::uint8_t>(clock.day);
    p[static_cast<std::uint8_t>(first + 2)] = static_cast<std::uint8_t>(clock.hour);
    p[static_cast<std::uint8_t>(first + 3)] = static_cast<std::uint8_t>(clock.minute);
}

// The entry number itself comes from a pstat, and so may be anything up to 255. When the host's
// table is shorter than that, or empty, the target pstat keeps its old value.
void store_zendrak_value(const Step& s) {
    auto& p = s.m.state.pstats;
    const std::uint8_t entry = p[s.b(2)];
    const bytes::View values = s.host.creature_values();
    if (entry < values.size())
        p[s.b(3)] = values[entry];
    else
        s.host.log(fmt::format("STORE_ZENDRAK_VALUE at 0x{:x}: no Zendrak table", s.at));
}

// The date held in the pstats stands on the left of the comparison and the literal from bytes 5 to
// 8 on the right. The outcome is written to the trigger either way, so an earlier value does not
// survive a false result.
void compare_date(const Step& s) {
    const std::int64_t date = pstat_date_minutes(s.m.state, s.b(1));
    const std::int64_t operand = date_minutes(s.b(5), s.b(6), s.b(7), s.b(8));
    set_trigger(s.m.state, s.w(2), compare(s.b(4), date, operand));
}

constexpr std::int64_t kLatestDate = 11015999;  // year 254, day 29, 23:59

// Works on the date as one count of minutes and splits it again. Year 1, day 29, 23:50 is 86390;
// adding 20 gives 86410, which splits into year 2, day 0, 00:10. The clamp keeps the year within a
// byte and below 255, and also covers a negative operand on the adding side.
void add_minutes_to_date(const Step& s, bool subtract) {
    const std::uint8_t first = s.b(1);
    const std::int64_t minutes = operand_i32(s.instr);
    std::int64_t m = pstat_date_minutes(s.m.state, first);
    if (subtract) {
        m -= minutes;
        if (m < 1) m = 0;
    } else {
        m += minutes;
    }
    m = std::clamp<std::int64_t>(m, 0, kLatestDate);
    auto& p = s.m.state.pstats;
    p[first] = static_cast<std::uint8_t>(m / 43200);
    p[static_cast<std::uint8_t>(first + 1)] = static_cast<std::uint8_t>(m / 1440 % 30);
    p[static_cast<std::uint8_t>(first + 2)] = static_cast<std::uint8_t>(m / 60 % 24);
    p[static_cast<std::uint8_t>(first + 3)] = static_cast<std::uint8_t>(m % 60);
}

// The pstat is a percentage of max HP, and the blow leaves at least 1 HP. With max HP 950 and a
// pstat of 25, d is 23750 / 100 = 237; a partner with 200 HP then loses 199.
void deal_damage(const Step& s) {
    auto& partner = s.m.state.game.partner;
    std::int32_t d = std::int32_t{partner.max_hp} * s.m.state.pstats[s.b(1)] / 100;
    // A partner without HP takes nothing: HP - 1 would raise it to 1.
    if (partner.hp <= 0)
        d = 0;
    else if (d >= partner.hp)
        d = partner.hp - 1;
    partner.hp = static_cast<std::int16_t>(partner.hp - d);
    print_line(s, fmt::format("Partner: scripted damage {} (the number is not drawn)", d));
}

// The keeper section of a counter from the NPC named by pstat 254.
std::int16_t keeper_section(const Step& s) {
    const std::uint8_t id = s.m.state.pstats[254];
    if (id == 255) return 1230;
    const auto type = s.host.npc_type(id);
    if (!type) return 1220;
    switch (*type) {
        case 153: return 1221;
        case 163: return 1222;
        case 165: return 1223;
        case 130: return 1224;
        case 137: return 1225;
        case 135: return 1226;
        case 170: return 1227;
        case 118: return 1228;
        case 128: return 1229;
        default: return 1220;
    }
}

// The MAPHEAD text sections of the counters.
constexpr std::uint16_t kCardSection = 1235;
constexpr std::uint16_t kMeritSection = 1236;
constexpr std::uint16_t kKeeperSection = 1237;
constexpr std::uint16_t kKepraSection = 1238;  // also Skyrel's and the jukebox's
constexpr std::uint16_t kScheduleSection = 1240;

// A fresh counter: no list, deal, record or trigger yet.
shop::ShopCounter open_counter(shop::ShopKind kind, std::uint16_t section, std::uint8_t owner) {
    shop::ShopCounter c;
    c.kind = kind;
    c.section = section;
    c.owner = owner;
    return c;
}

// The jukebox: the host's songs, the list of music entries, and the song the
// map plays now highlighted (its cue matched against the songs' (bank,
// song) pairs).
shop::ShopCounter jukebox_counter(const Step& s) {
    const auto& p = s.m.state.pstats;
    shop::ShopCounter c = open_counter(shop::ShopKind::Jukebox, kKepraSection, p[254]);
    // The songs lie flat, two bytes for each, hence size / 2 for the count and 2 * row and 2 * row
    // + 1 for the pair of a row. The copy stays with the counter after the list is built.
    c.songs = s.host.item_list();
    shop::ShopList list;
    list.entries = shop::music_entries(c.songs.size() / 2, trigger(s.m.state, 50));
    if (const auto playing = s.host.playing_song()) {
        const auto hour = static_cast<std::uint16_t>(s.m.state.game.clock.hour);
        const scene_view::CueCode cue = scene_view::cue_code(*playing, p[245], hour);
        for (std::size_t row = 0; row < list.entries.size(); ++row) {
            // Both halves must match: the low byte of the cue's code and its flag. If no row
            // matches, the list keeps its own starting position and no song is marked.
            if (c.songs[2 * row] != (cue.code & 0xFF) || c.songs[2 * row + 1] != cue.flag) continue;
            c.song = c.song_applied = static_cast<std::uint8_t>(row);
            // The highlight stands at most on the sixth visible row, and the list scrolls for the
            // rest. Row 8 gives top 3 and cursor 5, row 2 gives top 0 and cursor 2, so top +
            // cursor is the row in both cases.
            list.top = static_cast<std::uint8_t>(row > 5 ? row - 5 : 0);
            list.cursor = static_cast<std::uint8_t>(std::min<std::size_t>(row, 5));
            break;
        }
    }
    c.list = std::move(list);
    return c;
}

// The thread keeps the counter (dropping an older one) and waits on it.
Yield opened(ScriptMachine& m, shop::ShopCounter counter) {
    m.shop = std::move(counter);
    m.wait = WaitState::Shop;
    return Yield::EndFrame;
}

void routine_not_modelled(const Step& s, std::uint8_t r) {
    s.host.log(fmt::format("CALL_ROUTINE 0x{:02x} at script {} 0x{:x} not modelled", r, s.m.script, s.at));
}

// Routines get their arguments through fixed pstats instead of operands, mostly 254 and the pair
// 243 and 244, so the script must have set them beforehand. Those that open something return
// EndFrame with a wait state set, and those that just change values return Next.
Result<Yield> call_routine(const Step& s) {
    ScriptMachine& m = s.m;
    auto& p = m.state.pstats;
    const std::uint8_t r = s.b(1);
    switch (r) {
        case 0:
            // Trigger 3 and pstat 254 are both input and output here. They seed the chooser, and
            // serve_discard writes its answer back to the same two places for the script to test.
            m.discard = new_discard_chooser(trigger(m.state, 3), p[254]);
            m.wait = WaitState::Discard;
            return Yield::EndFrame;
        case 12: m.state.game.inventory.remove_item(p[254], 1); return Yield::Next;
        case 13: m.state.game.inventory.remove_item(p[254], 99); return Yield::Next;
        case 15:
            m.keeper_section = keeper_section(s);
            m.keeper_section_set = 1;
            return Yield::Next;
        case 16: m.keeper_section_set = 0; return Yield::Next;
        case 18: {
            // Trigger 37 is set by a registration in serve_shop and by routine 33. While it is
            // set, the schedule does not open and the script runs on.
            if (trigger(m.state, 37)) return Yield::Next;
            const auto cups = s.host.cup_schedule();
            if (!cups) {
                s.host.log("tournament schedule: no cup data");
                return Yield::Next;
            }
            // The script being run supplies the cup conditions for the schedule. An empty view
            // stands in if its number cannot be resolved.
            const View script = s.table.script(m.script).value_or(View{});
            shop::ShopCounter c = open_counter(shop::ShopKind::Schedule, kScheduleSection, p[254]);
            c.schedule = tournament_schedule(m.state, script, *cups);
            c.registration = shop::Registration{};
            return opened(m, std::move(c));
        }
        case 19:
        case 20: s.host.call_routine(r, p); return Yield::EndFrame;
        case 21: s.host.add_journey(p[247], p[248]); return Yield::EndFrame;
        case 22: {
            // When no medal is due the script goes on in the same frame. Otherwise give_medal puts
            // up the text and sets the Medals wait, which asks next_medal again after the box is
            // closed.
            const MedalCheck next = next_medal(m.state);
            if (!next.due) return Yield::Next;
            KQ_CHECK(give_medal(m, s.host, next.medal, s.alt));
            return Yield::EndFrame;
        }
        // Changes the mode that stop will put into pstat 0, not the present one.
        case 25: m.saved_mode = p[254]; return Yield::Next;
        case 30: m.points = 0; return Yield::Next;
        // The two pstats form a 16-bit number, high byte first: 1 and 44 add 300 points. Routine
        // 56 splits the total the same way, so 300 comes back as 1 and 44, and of a total above
        // 65535 just the low 16 bits are returned.
        case 31: m.points += std::uint32_t{p[243]} * 256 + p[244]; return Yield::Next;
        case 33:
            for (std::uint32_t t : {37u, 38u, 39u}) set_trigger(m.state, t, true);
            p[2] = 33;
            p[3] = 22;
            return Yield::Next;
        case 35:
        case 39: return Yield::Next;
        case 47: {
            // The tamer level sets what share of the learned moves is lost. The count goes into
            // pstat 244 before the first move is forgotten here; the ForgetMoves wait counts it
            // down for the others. With a count of 0 no text appears.
            const std::int32_t n =
                scaled_count(m.state.game.tamer_level, static_cast<std::int32_t>(learned_move_count(m.state)));
            if (n == 0) return Yield::Next;
            p[244] = static_cast<std::uint8_t>(n);
            KQ_CHECK(forget_one_move(m, s.host, s.alt));
            return Yield::EndFrame;
        }
        case 55: s.host.stop_actor_animation(p[254]); return Yield::EndFrame;
        case 56:
            p[243] = static_cast<std::uint8_t>(m.points / 256);
            p[244] = static_cast<std::uint8_t>(m.points);
            return Yield::Next;
        case 2: {
            // The page is copied before the pstat is overwritten with 255, since both the counter
            // and flag_triple still need it.
            const std::uint8_t page = p[249];
            p[249] = 255;
            shop::ShopCounter c = open_counter(shop::ShopKind::Kepra, kKepraSection, p[254]);
            c.page = page;
            c.page_flags = flag_triple(m.state, page);
            return opened(m, std::move(c));
        }
        case 8: {
            const bool recycle = trigger(m.state, 3);
            const std::uint16_t section = static_cast<std::uint16_t>(keeper_section(s));
            shop::ShopCounter c =
                open_counter(recycle ? shop::ShopKind::Recycle : shop::ShopKind::Buy, section, p[254]);
            c.view_section = section;
            c.recycle = recycle;
            c.catalog = s.host.goods_list();
            return opened(m, std::move(c));
        }
        case 10: {
            shop::ShopCounter c = open_counter(shop::ShopKind::Skyrel, kKepraSection, p[254]);
            c.view_section = static_cast<std::uint16_t>(keeper_section(s));
            return opened(m, std::move(c));
        }
        case 11: return opened(m, open_counter(shop::ShopKind::Keeper, kKeeperSection, p[254]));
        case 1: {
            shop::ShopCounter c = open_counter(shop::ShopKind::Merit, kMeritSection, p[254]);
            c.merit_mode = true;
            c.view_section = static_cast<std::uint16_t>(keeper_section(s));
            c.catalog = s.host.goods_list();
            c.cards = s.host.price_list();
            return opened(m, std::move(c));
        }
        case 9: return opened(m, jukebox_counter(s));
        case 14: {
            const bool sale = trigger(m.state, 3);
            shop::ShopCounter c =
                open_counter(sale ? shop::ShopKind::CardSell : shop::ShopKind::CardBuy, kCardSection, p[254]);
            c.card_mode = sale ? shop::kAlbumSale : trigger(m.state, 4) ? shop::kCardOfTheDay : shop::kCardPack;
            c.cards = s.host.price_list();
            c.card_prices = s.host.card_prices();
            // Uses the section that routine 15 put aside, and 1230 when there is none. Routine 16
            // and stop both withdraw the stored section by clearing the flag.
            c.view_section = m.keeper_section_set != 0 ? static_cast<std::uint16_t>(m.keeper_section) : 1230;
            return opened(m, std::move(c));
        }
        default:
            // Numbers without a case go to the host in two tries: a routine that is done at once,
            // and then a scene event that the thread has to wait for. The log line appears when
            // the host refuses both.
            if (s.host.call_routine(r, p)) return Yield::Next;
            if (s.host.start_scene_event(r, p)) {
                m.wait = WaitState::HostRoutine;
                m.wait_arg = r;
                return Yield::EndFrame;
            }
            routine_not_modelled(s, r);
            return Yield::Next;
    }
}

constexpr std::uint16_t kBattleCap = 9999;

// The battle counters are 16-bit and halt at 9999 instead of wrapping.
void count_up(std::int16_t& counter) {
    if (counter < static_cast<std::int16_t>(kBattleCap)) ++counter;
}

// A warp: a kind-2 link entry with `section` (255: the MAPHEAD return
// point), then wait state 6 for the map and exit.
Result<Yield> warp(ScriptMachine& m, std::uint8_t section, std::uint8_t map, std::uint8_t exit) {
    KQ_CHECK(push_call(m, {LinkKind::ReturnSection, section, 0, 0}));
    m.wait = WaitState::Warp;
    m.wait_arg = map;
    // The exit shares the delay field and replaces its low byte alone: a delay of 0x0102 with exit
    // 7 becomes 0x0107. The map sits in wait_arg. For the live host serve_wait does not leave this
    // state by itself, so whoever changes the map must also resume the thread.
    m.delay = static_cast<std::uint16_t>((m.delay & 0xFF00) | exit);
    return Yield::Warp;
}

// With pstat 250 nonzero, pstats 251 to 253 name opponents by actor code. They are replaced in
// place by actor slots, and a code without an actor becomes kNobody. After this the pstats no
// longer hold codes, so translating them a second time would give wrong actors. The thread is
// woken by resume_after_battle.
Yield start_battle(const Step& s) {
    ScriptMachine& m = s.m;
    auto& p = m.state.pstats;
    count_up(m.state.game.battles_started);
    if (p[250] != 0) {
        for (const std::size_t i : {251u, 252u, 253u}) {
            if (p[i] == kNobody) continue;
            p[i] = s.host.actor_slot(p[i]).value_or(kNobody);
        }
    }
    m.wait = WaitState::InBattle;
    return Yield::EndFrame;
}

// Routines 2 and 10 are requests about the partner, with the argument in pstat 5 or 254. An
// accepted routine clears routine_done, which is what a later wait looks at; a refused one leaves
// the flag alone, so a wait after it is not held up by this call.
Yield zendrak_routine(const Step& s) {
    ScriptMachine& m = s.m;
    const std::uint8_t r = s.b(1);
    if (r == 2 || r == 10) {
        s.host.request_partner_routine(m.state.pstats[r == 2 ? 5 : 254]);
        m.routine_done = false;
    } else if (s.host.call_zendrak_routine(r)) {
        m.routine_done = false;
    }
    return Yield::Next;
}

// Codes 201 and 213 wait for a routine and not for an actor. 201 ends at once if the routine is
// already done, whereas 213 clears the flag first and so waits for a completion still to come.
// Other codes go to the host as actor codes.
Yield wait_for_entity(const Step& s) {
    ScriptMachine& m = s.m;
    const std::uint8_t code = s.b(1);
    if (code == 201 || code == 213) {
        if (code == 213) m.routine_done = false;
        m.wait = WaitState::Routine;
    } else {
        m.wait = WaitState::Actor;
        m.wait_arg = code;
    }
    return Yield::EndFrame;
}

// The coordinates are stored as unsigned words but mean signed ones: 0xFFF6 becomes -10.
ActorCommand walk_to_point(const Step& s, ActorCommandKind kind, bool camera) {
    return {.kind = kind,
            .speed = s.b(6),
            .x = static_cast<std::int16_t>(s.w(2)),
            .z = static_cast<std::int16_t>(s.w(4)),
            .camera = camera};
}

// The opcodes that act on the field scene, through the host.
Result<Yield> execute_scene(const Step& s) {
    ScriptMachine& m = s.m;
    GameHost& host = s.host;
    const std::uint8_t op = s.instr[0];
    switch (op) {
        case Opcode::SHOW_TEXTBOX:
            if (!s.alt) host.mirror_text_values(text_values(m));
            // After SET_TEXTBOX_SIZE the box belongs to nobody, until SET_DIALOG_OWNER clears
            // box_sized and names a speaker again. The text starts right behind the opcode's two
            // bytes.
            host.show_text(m.script, s.at + 2, m.box_sized ? kNobody : m.speaker, m.state.pstats);
            m.wait = WaitState::TextBox;
            return Yield::EndFrame;
        case Opcode::SET_DIALOG_OWNER:
            m.box_sized = false;
            // A box already open for the same speaker is kept. In other cases the speaker is set
            // before the box is opened, because set_speaker also takes script control and stops
            // the NPC's walk.
            if (host.text_box_open() && s.b(1) == m.speaker) break;
            m.speaker = s.b(1);
            set_speaker(m, host, s.b(1));
            host.open_text_box(s.b(1), 0);
            break;
        case Opcode::SET_TEXTBOX_SIZE:
            m.box_sized = true;
            // Packs the size into one number: the low byte is 1, the next holds b(2) and the third
            // b(3). With 20 and 4 this is 1 + 5120 + 262144 = 0x041401. SET_DIALOG_OWNER passes 0
            // in the same place, so the two cases can be told apart.
            host.open_text_box(s.b(1), 1u + 256u * s.b(2) + 65536u * s.b(3));
            break;
        case Opcode::FADEOUT_HUD:
            // Arguments other than 0 and 255 leave the dialogue as it is, but the frame ends in
            // either case.
            if (s.b(1) == 0 || s.b(1) == 255) host.clear_dialogue();
            return Yield::EndFrame;
        case Opcode::SET_TEXTBOX_ORIGIN: host.set_text_box_origin(s.w(2), s.w(4), s.w(6)); break;
        case Opcode::SET_TEXTBOX_MODE:
            m.box_mode = s.b(2);
            // The timer is loaded for mode 2 alone. frame_with counts it down once a frame and
            // passes the result on as timer_out.
            if (s.b(2) == 2) m.box_timer = s.b(3);
            break;
        case Opcode::LOAD_ZENDRAK: break;
        case Opcode::SET_ZENDRAK: host.load_npc(s.b(1), s.b(2), s.b(3)); break;
        case Opcode::UNLOAD_ENTITY: host.unload_actor(s.b(1)); break;
        case Opcode::CALL_ZENDRAK_ROUTINE: return zendrak_routine(s);
        case Opcode::WAIT_FOR_ENTITY: return wait_for_entity(s);
        case Opcode::ENTITY_LOOK_AT_ENTITY:
            host.command_actor(s.b(2), {.kind = ActorCommandKind::LookAt, .target = s.b(3)});
            break;
        case Opcode::ENTITY_SET_ROTATION: host.set_actor_rotation(s.b(1), s.w(2)); break;
        case Opcode::ENTITY_WALK_TO:
        case Opcode::ENTITY_WALK_TO_WITH_CAMERA:
            host.command_actor(
                s.b(1), walk_to_point(s, ActorCommandKind::WalkToPoint, op == Opcode::ENTITY_WALK_TO_WITH_CAMERA));
            break;
        case Opcode::ENTITY_WALK_TO_ENTITY:
        case Opcode::ENTITY_WALK_TO_ENTITY_WITH_CAMERA:
            host.command_actor(s.b(1), {.kind = ActorCommandKind::WalkToActor,
                                        .target = s.b(2),
                                        .speed = s.b(3),
                                        .camera = op == Opcode::ENTITY_WALK_TO_ENTITY_WITH_CAMERA});
            break;
        case Opcode::ENTITY_MOVE_TO:
            host.command_actor(s.b(1), walk_to_point(s, ActorCommandKind::MoveToPoint, false));
            break;
        case Opcode::ENTITY_MOVE_TO_AXIS:
        case Opcode::ENTITY_MOVE_TO_AXIS_WITH_CAMERA:
            host.command_actor(s.b(1), {.kind = ActorCommandKind::MoveAlongAxis,
                                        .x = static_cast<std::int16_t>(s.w(2)),
                                        .camera = op == Opcode::ENTITY_MOVE_TO_AXIS_WITH_CAMERA,
                                        .axis = {s.b(4), s.b(5)}});
            break;
        case Opcode::PLAY_ANIMATION: host.play_actor_animation(s.b(2), s.b(3)); break;
        case Opcode::SET_AUTOTALK: {
            const auto slot = host.actor_slot(s.b(2));
            // Autotalk is limited to slots 2 to 9, the same range in which set_speaker stops an
            // NPC. A code that has no slot is skipped.
            if (slot && *slot >= 2 && *slot < 10) host.set_autotalk(*slot, s.b(3));
            break;
        }
        case Opcode::MOVE_CAMERA_TO: host.move_camera(s.w(2), s.w(4), s.b(1)); break;
        case Opcode::MOVE_CAMERA_TO_ENTITY:
            if (const auto slot = host.actor_slot(s.b(2))) host.follow_camera(*slot, s.b(3));
            break;
        case Opcode::SET_OBJ_VISIBILITY:
            if (s.b(2) < host.object_count()) host.set_object_visibility(s.b(2), s.b(3));
            break;
        case Opcode::MOVE_OBJECT_TO:
            host.move_object(s.b(1), s.b(2), static_cast<std::int16_t>(s.w(6)), static_cast<std::int16_t>(s.w(8)),
                             s.b(4));
            break;
        case Opcode::SET_RECT_IMPASSABLE:
            host.block_tiles(static_cast<std::int16_t>(s.w(2)), static_cast<std::int16_t>(s.w(4)),
                             static_cast<std::int8_t>(s.b(6)), static_cast<std::int8_t>(s.b(7)));
            break;
        case Opcode::SPAWN_ITEM:
            host.spawn_item(s.b(1), static_cast<std::int16_t>(s.w(2)), static_cast<std::int16_t>(s.w(4)));
            break;
        case Opcode::SPAWN_CHEST: {
            const std::uint64_t position =
                std::uint64_t{s.w(2)} | (std::uint64_t{s.w(4)} << 16) | (std::uint64_t{s.w(6)} << 32);
            host.spawn_chest(s.b(1), position, s.w(8), s.w(10), trigger(m.state, s.w(10)));
            break;
        }
        case Opcode::SPAWN_BOULDER: host.spawn_boulder(); break;
        case Opcode::MOVE_BOULDER:
            host.move_boulder(static_cast<std::int16_t>(s.w(2)), static_cast<std::int16_t>(s.w(4)));
            return Yield::EndFrame;
        case Opcode::DESPAWN_BOULDER: host.despawn_boulder(); break;
        case Opcode::SPAWN_SPRITE_AT_ENTITY: host.spawn_sprite_at_actor(s.b(1), s.b(2), s.b(3)); break;
        case Opcode::WARP_TO: return warp(m, s.b(3), s.b(1), s.b(2));
        case Opcode::TELEPORT: {
            const auto& p = m.state.pstats;
            // Map and exit come from two neighbouring pstats, with the second index wrapping from
            // 255 to 0. After the warp the script continues at the MAPHEAD return point, whereas
            // WARP_TO names a section of its own.
            return warp(m, kMapheadReturn, p[s.b(1)], p[static_cast<std::uint8_t>(s.b(1) + 1)]);
        }
        case Opcode::START_BATTLE: return start_battle(s);
        case Opcode::PLAY_SOUND: host.queue_sound({s.b(2), s.b(3)}); break;
        // Song 255 asks for silence, which makes SET_BGM with 255 the same request as STOP_BGM.
        case Opcode::SET_BGM: host.request_music({.playing = s.b(1) < 255, .song = s.b(1)}); break;
        case Opcode::STOP_BGM: host.request_music({.playing = false, .song = 255}); break;
        default: not_modelled(s); break;
    }
    return Yield::Next;
}

// The opcodes of game values and CALL_ROUTINE; the scene's opcodes go to
// `execute_scene`.
Result<Yield> execute_other(const Step& s) {
    ScriptMachine& m = s.m;
    State& state = m.state;
    auto& p = state.pstats;
    auto& game = state.game;
    const std::uint8_t op = s.instr[0];
    switch (op) {
        case Opcode::SWITCH: return switch_on_pstat(s);
        case Opcode::IF: return eval_if(s);
        case Opcode::SET_TRIGGER: set_trigger(state, s.w(2), true); break;
        case Opcode::UNSET_TRIGGER: set_trigger(state, s.w(2), false); break;
        case Opcode::SET_PSTAT: p[s.b(2)] = s.b(3); break;
        // The sum is worked out as an int and then limited, so 250 + 10 gives 255 and not 4.
        // REDUCE_PSTAT stops at 0 in the same way.
        case Opcode::ADD_TO_PSTAT: p[s.b(2)] = static_cast<std::uint8_t>(std::min(p[s.b(2)] + s.b(3), 255)); break;
        case Opcode::REDUCE_PSTAT: p[s.b(2)] = static_cast<std::uint8_t>(std::max(p[s.b(2)] - s.b(3), 0)); break;
        case Opcode::STORE_MAP_ID: p[s.b(1)] = static_cast<std::uint8_t>(m.map_id); break;
        case Opcode::STORE_ZENDRAK_TYPE: p[s.b(1)] = game.partner.kind; break;
        case Opcode::STORE_RANDOM: store_random(s); break;
        case Opcode::STORE_DATE: store_date(s); break;
        case Opcode::COPY_PSTAT: p[s.b(3)] = p[s.b(2)]; break;
        case Opcode::STORE_ZENDRAK_VALUE: store_zendrak_value(s); break;
        case Opcode::SET_INVENTORY_SIZE: game.inventory.size = s.b(1); break;
        // Trigger 0 reports the outcome to the script: it is set when add_item returns false and
        // cleared when it returns true. A script has to test it before the next GIVE_ITEM
        // overwrites it.
        case Opcode::GIVE_ITEM: set_trigger(state, 0, !game.inventory.add_item(s.b(2), s.b(3))); break;
        case Opcode::REMOVE_ITEM: game.inventory.remove_item(s.b(2), s.b(3)); break;
        case Opcode::ADD_MONEY: add_money(state, operand_i32(s.instr)); break;
        case Opcode::REDUCE_MONEY: reduce_money(state, operand_i32(s.instr)); break;
        case Opcode::SET_MERIT: set_merit(state, static_cast<std::int16_t>(s.w(2))); break;
        case Opcode::ADD_MERIT: add_merit(state, s.w(2)); break;
        case Opcode::REDUCE_MERIT: reduce_merit(state, s.w(2)); break;
        case Opcode::GIVE_CARD:
            // Card numbers outside the album and cards already at their maximum are ignored
            // without any sign to the script.
            if (s.b(1) < kCardCount && card_count(state, s.b(1)) < kCardMax)
                set_card_count(state, s.b(1), static_cast<std::uint8_t>(card_count(state, s.b(1)) + 1));
            break;
        case Opcode::TAKE_CARD:
            if (s.b(1) < kCardCount && card_count(state, s.b(1)) > 0)
                set_card_count(state, s.b(1), static_cast<std::uint8_t>(card_count(state, s.b(1)) - 1));
            break;
        case Opcode::LEARN_MOVE: learn_move(state, s.b(1)); break;
        case Opcode::SET_STAT: set_partner_stat(state, s.b(1), static_cast<std::int16_t>(s.w(2))); break;
        case Opcode::ADD_STAT: add_partner_stat(state, s.b(1), static_cast<std::int16_t>(s.w(2))); break;
        case Opcode::REDUCE_STAT: reduce_partner_stat(state, s.b(1), static_cast<std::int16_t>(s.w(2))); break;
        // The operand is a mask of conditions to clear, and one byte wide, so bits 8 and above of
        // the condition cannot be removed this way.
        case Opcode::REMOVE_CONDITION: game.partner.condition &= ~std::uint32_t{s.b(1)}; break;
        case Opcode::DEAL_DAMAGE: deal_damage(s); break;
        case Opcode::COMPARE_DATE: compare_date(s); break;
        case Opcode::ADVANCE_TO_DATE_AT: advance_to_date(state, s.b(1)); break;
        case Opcode::ADD_MINUTES_TO_DATE_AT: add_minutes_to_date(s, false); break;
        case 57: add_minutes_to_date(s, true); break;
        case Opcode::CALL_ROUTINE: return call_routine(s);
        case Opcode::ROTATE_3D_OBJECT:
            // An index past the map's doors would leave a request that no
            // door carries out, and a script waiting on code 202 for ever.
            if (s.b(1) < s.host.door_count()) s.host.rotate_door(s.b(1), static_cast<std::int8_t>(s.b(3)));
            break;
        default: return execute_scene(s);
    }
    return Yield::Next;
}

Result<Yield> step_with(GameHost& host, ScriptMachine& m, bool alt) {
    const ScriptTable table = host.scripts();
    // The script number is looked up afresh for each instruction, since the one before may have
    // jumped to another file.
    const auto code = table.script(m.script);
    if (!code) return invalid_data("no script {}", m.script);
    KQ_TRY(const auto ins, script::decode(*code, m.pc));
    const View instr = code->subspan(static_cast<std::size_t>(ins.offset), static_cast<std::size_t>(ins.length));
    // The program counter moves on before the instruction runs. Jumps can then simply overwrite
    // it, calls can push it as the return address, and an instruction that waits is not executed
    // again when the thread wakes.
    m.pc = ins.offset + ins.length;
    if (takes_script_control(ins.opcode)) take_script_control(host, m);
    return execute(Step{host, m, table, instr, ins.offset, alt});
}

// The triggers that the shop counter sees as bytes: its stock flags and the
// Skyrel destinations.
constexpr std::uint32_t kStockTriggers = 384;
// The position in this list is the index into the counter's destinations, for reading as well as
// for writing back. Reordering the numbers would swap destinations.
constexpr std::array<std::uint16_t, 6> kDestinationTriggers{221, 190, 188, 351, 147, 210};
constexpr std::uint16_t kSkyrelSection = 1251;

// One step of the open shop counter (wait state 10).
Status serve_shop(GameHost& host, ScriptMachine& m, bool timer_out, bool alt) {
    if (!m.shop) {
        m.wait = WaitState::Running;
        return {};
    }
    // The counter is moved out of the thread and put back further down if it is still open. A
    // counter that has closed is thereby dropped without further work.
    shop::ShopCounter counter = std::move(*m.shop);
    m.shop.reset();
    State& st = m.state;
    auto& p = st.pstats;
    std::array<std::uint8_t, 128> stock{};
    // The counter works on bytes while the state holds bits, so 128 triggers from 384 to 511 are
    // unpacked here. The loop after the call packs them again; without it, sales would be
    // forgotten.
    for (std::uint32_t i = 0; i < stock.size(); ++i) stock[i] = trigger(st, kStockTriggers + i) ? 1 : 0;
    std::array<std::uint8_t, 6> destinations{};
    for (std::size_t i = 0; i < destinations.size(); ++i)
        destinations[i] = trigger(st, kDestinationTriggers[i]) ? 1 : 0;
    // Much of this context refers to the state itself, so money, bag and cards are changed in
    // place. The stock and destination arrays are local copies and need the write-back.
    shop::CounterContext context{.stock = stock,
                                 .destinations = destinations,
                                 .bag = st.game.inventory,
                                 .money = st.game.money,
                                 .partner_kind = st.game.partner.kind,
                                 .recycled = st.recycled,
                                 .recycle_kinds = st.game.recycle_kinds,
                                 .kept = st.kept,
                                 .merit = st.game.merit,
                                 .cards = st.cards,
                                 .daily = st.daily,
                                 .rng = st.game.rng,
                                 .pstats = p,
                                 .box_mode = m.box_mode,
                                 .timer_out = timer_out};
    const bool open = alt ? shop::run_counter_second_host(counter, context, host.scripts().maphead)
                          : shop::run_counter(counter, context, host);
    for (std::uint32_t i = 0; i < stock.size(); ++i) set_trigger(st, kStockTriggers + i, stock[i] != 0);
    for (std::size_t i = 0; i < destinations.size(); ++i)
        set_trigger(st, kDestinationTriggers[i], destinations[i] != 0);

    shop::ShopLog& log = counter.log;
    if (log.kind != shop::kNoLog) {
        host.log(fmt::format("shop: {} {} x item 0x{:02x}, money now {}", shop::kind_name(log.kind), log.count,
                             log.item, log.money));
        // Resetting the kind marks the entry as reported, or the same sale would be logged again
        // on the next frame.
        log.kind = shop::kNoLog;
    }
    if (auto& r = counter.registration) {
        // Flag and new_registration are messages from the counter, and both are reset once handled
        // so that they act a single time. A new registration sets triggers 37 to 39 and leaves day
        // and second value in pstats 2 and 4.
        if (r->flag != shop::kNoRegistration) {
            set_trigger(st, 40, r->flag != 0);
            r->flag = shop::kNoRegistration;
        }
        if (r->new_registration != 0) {
            r->new_registration = 0;
            for (const std::uint32_t t : {37u, 38u, 39u}) set_trigger(st, t, true);
            p[2] = r->day;
            p[4] = r->second;
            host.log(fmt::format("tournament: registered for cup {} (day 0x{:02x})", r->cup, r->day));
        }
    }
    if (open) {
        m.shop = std::move(counter);
        return {};
    }
    host.clear_dialogue();
    m.wait = WaitState::Running;
    if (counter.set_trigger == 1) set_trigger(st, counter.trigger, true);
    bool all = true;
    // Triggers 5 to 13 are the three pages of three flags that flag_triple reads for pages 0 to 2.
    // Once all nine are set, trigger 14 records it.
    for (std::uint32_t t = 5; t <= 13; ++t) all = all && trigger(st, t);
    if (all) set_trigger(st, 14, true);
    if (counter.travel) {
        // travel_to holds the map in its low byte and the exit in the high one: 0x0312 is map 18,
        // exit 3. They go to pstats 247 and 248 before the jump to the MAPHEAD section that uses
        // the thread next. If that section is missing, the script continues behind its
        // CALL_ROUTINE.
        const auto map = static_cast<std::uint8_t>(counter.travel_to & 0xFF);
        const auto exit = static_cast<std::uint8_t>(counter.travel_to >> 8);
        host.log(fmt::format("Skyrel: to map {} exit {}", map, exit));
        p[247] = map;
        p[248] = exit;
        if (const auto at = script::find_section(host.scripts().maphead, kSkyrelSection)) {
            m.script = 0;
            m.pc = *at;
        }
    }
    return {};
}

// One step of the item-discard chooser (wait state 11).
void serve_discard(GameHost& host, ScriptMachine& m, bool alt) {
    State& st = m.state;
    const bool cancel = trigger(st, 3);
    const std::uint8_t item = st.pstats[254];
    bool open = false;
    if (!m.discard) {
        set_trigger(st, 3, cancel);
        st.pstats[254] = item;
    } else {
        DiscardChooser& chooser = *m.discard;
        shop::BagItems bag;
        // discard_step copies the list in phase 0 and works on its copy from then on, so
        // collecting the bag in later frames would be wasted.
        if (chooser.phase == 0) {
            const auto goods = host.goods_list();
            bag = shop::collect_bag_items(st.game.inventory, goods, st.game.inventory.usable_slots());
        }
        const DiscardStep step = discard_step(chooser, bag.entries, host.pad_pressed(), host.pad_held());
        for (const SoundRequest& sound : step.sounds) host.queue_sound(sound);
        // The answer is written back on every step, not just on closing, so trigger 3 and pstat
        // 254 mirror the chooser while it is open.
        set_trigger(st, 3, chooser.cancel);
        st.pstats[254] = chooser.item;
        open = step.open;
    }
    if (open) return;
    if (!alt) fmt::print("script: discard: pstat 0xFE = 0x{:02x}\n", st.pstats[254]);
    m.discard.reset();
    m.wait = WaitState::Running;
}

// Wait states 8 to 11: the forgotten moves, the medals, the shop counter and
// the discard chooser.
Result<bool> serve_service_wait(GameHost& host, ScriptMachine& m, bool timer_out, bool alt) {
    auto& p = m.state.pstats;
    switch (m.wait) {
        case WaitState::ForgetMoves:
            if (!host.text_box_done(m.box_mode, timer_out)) return true;
            // Pstat 244 counts the moves still to go, including the one now on screen. Starting at
            // 3, one move was forgotten by routine 47, and the steps from 3 to 2 and from 2 to 1
            // forget two more, three in total.
            if (p[244] > 1) {
                --p[244];
                KQ_CHECK(forget_one_move(m, host, alt));
                return true;
            }
            break;
        case WaitState::Medals: {
            if (!host.text_box_done(m.box_mode, timer_out)) return true;
            // give_medal sets the medal's trigger, so asking again does not return the same medal
            // as due.
            const MedalCheck next = next_medal(m.state);
            if (next.due) {
                KQ_CHECK(give_medal(m, host, next.medal, alt));
                return true;
            }
            break;
        }
        case WaitState::Shop: KQ_CHECK(serve_shop(host, m, timer_out, alt)); return true;
        case WaitState::Discard: serve_discard(host, m, alt); return true;
        default: return false;
    }
    // Reached by the two text waits when nothing more is to come: the box is removed and the
    // thread runs on in this same frame.
    host.clear_dialogue();
    m.wait = WaitState::Running;
    return true;
}

// Serves the wait state; true when the thread may run instructions this frame.
Result<bool> serve_wait(GameHost& host, ScriptMachine& m, bool timer_out, bool alt) {
    switch (m.wait) {
        case WaitState::Running: return true;
        case WaitState::Delay:
            // DELAY 3 resumes on the third frame after it: the count goes from 3 to 2, then to 1,
            // and then the thread runs. DELAY 0 and DELAY 1 both resume on the next frame.
            if (m.delay <= 1) {
                m.delay = 0;
                m.wait = WaitState::Running;
            } else {
                --m.delay;
            }
            return true;
        case WaitState::TextBox:
            if (host.text_box_done(m.box_mode, timer_out)) m.wait = WaitState::Running;
            return true;
        case WaitState::Selection: {
            // An answer that is neither pending nor chosen leaves the program counter alone, so
            // the script goes on right behind SET_SELECTION.
            const TextBoxAnswer answer = host.text_box_answer(m.wait_arg);
            if (answer.kind == AnswerKind::Pending) return true;
            if (answer.kind == AnswerKind::Chosen) {
                const auto code = host.scripts().script(m.script);
                if (!code) return invalid_data("script vanished");
                const std::uint64_t n = m.wait_arg;
                // A choice beyond the list takes the last target: of 3 targets, choice 5 reads the
                // one at saved_pc + 4.
                const std::uint64_t index = n == 0 ? 0 : std::min<std::uint64_t>(answer.choice, n - 1);
                const std::uint64_t at = m.saved_pc + 2 * index;
                const auto target = bytes::u16_at(*code, at);
                if (!target) return invalid_data("script ends inside a value at 0x{:x}", at);
                m.pc = *target;
            }
            m.wait = WaitState::Running;
            return true;
        }
        case WaitState::Actor:
            // Code 255 has a second condition: besides the actor being idle, the routine must be
            // done.
            if (!host.actor_busy(m.wait_arg) && (m.wait_arg != 255 || m.routine_done)) m.wait = WaitState::Running;
            return true;
        case WaitState::Routine:
            if (m.routine_done) m.wait = WaitState::Running;
            return true;
        case WaitState::HostRoutine:
        case WaitState::Warp:
        case WaitState::InBattle:
            // The set-up scripts have no scene, map change or battle to wait for, so these waits
            // end at once for them.
            if (!alt) return false;
            m.wait = WaitState::Running;
            return true;
        case WaitState::ForgetMoves:
        case WaitState::Medals:
        case WaitState::Shop:
        case WaitState::Discard: return serve_service_wait(host, m, timer_out, alt);
    }
    return false;  // not a wait state
}

Status frame_with(GameHost& host, ScriptMachine& m, bool alt) {
    if (m.stopped) return {};
    if (!alt) host.mirror_text_values(text_values(m));
    // The timer is read before it is counted down. A value of 3 gives two frames without a
    // time-out, and the third one, seeing 1, reports it. A timer of 0 counts as run out.
    const bool timer_out = m.box_timer < 2;
    if (m.box_timer > 0) --m.box_timer;
    KQ_TRY(const bool run, serve_wait(host, m, timer_out, alt));
    if (!run || m.wait != WaitState::Running) return {};
    // Instructions run in a row until one yields. The budget turns a script that loops without
    // ever yielding into an error instead of a hang.
    for (std::uint32_t i = 0; i < kStepBudget; ++i) {
        if (m.stopped) return {};
        KQ_TRY(const Yield y, step_with(host, m, alt));
        if (y != Yield::Next) return {};
    }
    return invalid_data("script {} section {} runs away at 0x{:x}", m.script, m.section, m.pc);
}

}  // namespace

// Script 0 is MAPHEAD. Other numbers index dg directly, so entry 0 of dg cannot be reached through
// this method.
std::optional<bytes::View> ScriptTable::script(std::uint16_t n) const {
    if (n == 0) return maphead;
    if (n < dg.size()) return bytes::View(dg[n]);
    return std::nullopt;
}

// Trigger 44 is bit 4 of byte 5. Numbers of 800 and above read as clear, and set_trigger ignores
// them, so a bad number in a script cannot touch other memory.
bool trigger(const State& state, std::uint32_t n) {
    if (n >= kTriggerCount) return false;
    return (state.triggers[n / 8] >> (n % 8)) & 1;
}

shop::TournamentSchedule tournament_schedule(const State& state, std::span<const std::uint8_t> script,
                                             std::span<const std::uint8_t> cup_schedule) {
    const tournament::CupContext context = tournament::cup_context(script, state.triggers);
    const game_state::Clock& clock = state.game.clock;
    const std::uint8_t kind = state.game.partner.kind;
    shop::TournamentSchedule s;
    s.days =
        tournament::schedule_days(cup_schedule, clock.day, std::int32_t{clock.hour} * 60 + clock.minute, kind, context);
    s.day_value = static_cast<std::uint8_t>(clock.day);
    s.kind = kind;
    // A cup without conditions still gets an empty entry, which keeps the positions in cup_kinds
    // equal to those in the context.
    for (const auto& cup : context.cups) s.cup_kinds.push_back(cup ? cup->kinds_a : std::vector<std::uint8_t>{});
    return s;
}

void set_trigger(State& state, std::uint32_t n, bool value) {
    if (n >= kTriggerCount) return;
    const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
    if (value)
        state.triggers[n / 8] |= bit;
    else
        state.triggers[n / 8] &= static_cast<std::uint8_t>(~bit);
}

std::uint8_t operand_u8(bytes::View instruction, std::uint64_t offset) {
    return bytes::u8_at(instruction, offset).value_or(0);
}

std::uint16_t operand_u16(bytes::View instruction, std::uint64_t offset) {
    return bytes::u16_at(instruction, offset).value_or(0);
}

std::int32_t operand_i32(bytes::View instruction) { return bytes::i32_at(instruction, 2).value_or(0); }

// When the stack is full the entry is not stored and the error goes up through the instruction
// that wanted to call.
Status push_call(ScriptMachine& thread, const LinkEntry& entry) {
    if (thread.link_stack.size() >= kLinkStackDepth) return invalid_data("script stack overflow");
    thread.link_stack.push_back(entry);
    return {};
}

// Both lookups come before either field is written, so on failure the thread stays where it was.
// end_section depends on this when it skips a missing handler.
Status jump_to_file(ScriptMachine& thread, const ScriptTable& table, std::uint16_t script_id, std::uint16_t section) {
    const auto code = table.script(script_id);
    if (!code) return invalid_data("no script {}", script_id);
    const auto offset = script::find_section(*code, section);
    if (!offset) return invalid_data("script {} has no section {}", script_id, section);
    thread.script = script_id;
    thread.pc = *offset;
    return {};
}

// Resets what belongs to a single run: the wait, the speaker, script control and the routine flag,
// which starts as done so that a wait without a routine is not held.
void start_section(ScriptMachine& thread, GameHost& host, std::uint16_t script_id, std::uint16_t section,
                   std::uint8_t owner) {
    thread.wait = WaitState::Running;
    thread.routine_done = true;
    thread.speaker = kTamer;
    thread.section = section;
    thread.owner = owner;
    // This must be read before the first instruction, as taking script control overwrites pstat 0
    // with mode 3 and stop restores it from here.
    thread.saved_mode = thread.state.pstats[0];
    thread.script_control = false;
    host.clear_script_requests();
    const auto code = host.scripts().script(script_id);
    const auto offset = code ? script::find_section(*code, section) : std::nullopt;
    // Without the script or the section the thread is marked stopped, and frame_with then returns
    // at once. Its script number and program counter keep their old values.
    if (!offset) {
        thread.stopped = true;
        return;
    }
    thread.script = script_id;
    thread.pc = *offset;
    thread.stopped = false;
}

// Dialogue, keeper section and pstat 0 are reset for any thread. Releasing the actors and
// restarting the clock depends on script_control, so a section that never took control leaves a
// clock alone that was halted for another reason.
void stop(ScriptMachine& thread, GameHost& host) {
    thread.stopped = true;
    host.clear_dialogue();
    thread.keeper_section_set = 0;
    thread.state.pstats[0] = thread.saved_mode;
    if (thread.script_control) {
        thread.script_control = false;
        host.release_actors();
        thread.state.game.clock.running = true;
    }
}

// Unwinds the link stack from the top. Return addresses of open calls are thrown away, since
// ending a section also ends the routines it was called from; an end handler or a return section
// takes the thread over; and with nothing left the thread stops.
Result<Yield> end_section(ScriptMachine& thread, GameHost& host) {
    const ScriptTable table = host.scripts();
    while (!thread.link_stack.empty()) {
        const LinkEntry top = thread.link_stack.back();
        thread.link_stack.pop_back();
        switch (top.kind) {
            case LinkKind::CallReturn: continue;
            case LinkKind::EndHandler:
                // The entry is popped before its handler starts, so the END_SECTION at the end of
                // the handler carries on with the entries below it.
                if (jump_to_file(thread, table, thread.end_script, kEndHandlerSection)) return Yield::Next;
                continue;  // a missing handler is skipped
            case LinkKind::ReturnSection:
                if (top.section == kMapheadReturn) {
                    const auto head = bytes::u16_at(table.maphead, 0);
                    if (!head) return invalid_data("script ends inside a value at 0x0");
                    thread.script = 0;
                    // MAPHEAD stores the return point plus 2: a first word of 0x0042 continues at
                    // 0x40.
                    thread.pc = std::uint64_t{*head} - 2;  // wraps below 0: the next decode fails
                } else {
                    KQ_CHECK(jump_to_file(thread, table, thread.end_script, top.section));
                }
                return Yield::EndFrame;
        }
        // An entry of no known kind (only a corrupted stack holds one) is dropped.
    }
    stop(thread, host);
    return Yield::EndFrame;
}

Result<Yield> step(GameHost& host, ScriptMachine& thread) { return step_with(host, thread, false); }

Status run_frame(GameHost& host, ScriptMachine& thread) { return frame_with(host, thread, false); }

Result<Yield> step_alt(ScriptMachine& thread, const ScriptTable& table) {
    NullHost host(table);
    return step_with(host, thread, true);
}

Result<AltFrameResult> run_frame_alt(ScriptMachine& thread, const ScriptTable& table, std::uint32_t frames) {
    NullHost host(table);
    // A stopped thread ends the loop early, and the result then reports Running whatever wait was
    // last set.
    for (std::uint32_t f = 0; f < frames && !thread.stopped; ++f) KQ_CHECK(frame_with(host, thread, true));
    return AltFrameResult{thread.stopped ? WaitState::Running : thread.wait, thread.wait_arg, thread.delay,
                          thread.saved_pc};
}

// ---- Script-visible values ----

namespace {

using game_state::Partner;

// Stores a wide value into a 16-bit field, saturating.
std::int16_t narrow16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

void add16(std::int16_t& field, std::int64_t amount) { field = narrow16(std::int64_t{field} + amount); }

// The 16-bit field of a stat, or none for 21, 22 and numbers above 22.
std::int16_t* stat_word(State& state, std::uint8_t stat) {
    Partner& p = state.game.partner;
    game_state::GameState& g = state.game;
    switch (stat) {
        case 0: return &p.offense;
        case 1: return &p.defense;
        case 2: return &p.speed;
        case 3: return &p.brains;
        case 4: return &p.max_hp;
        case 5: return &p.max_mp;
        case 6: return &p.hp;
        case 7: return &p.mp;
        case 8: return &p.tiredness;
        case 9: return &p.happiness;
        case 10: return &p.discipline;
        case 11: return &p.energy;
        case 12: return &p.virus;
        case 13: return &p.lifetime;
        case 14: return &g.merit;
        case 15: return &g.battles_started;
        case 16: return &g.battles_fled;
        case 17: return &g.tournaments_won;
        case 18: return &g.tournament_wins;
        case 19: return &g.tournaments_lost;
        case 20: return &p.weight;
        default: return nullptr;
    }
}

std::uint8_t* stat_byte(State& state, std::uint8_t stat) {
    if (stat == 21) return &state.game.tamer_level;
    if (stat == 22) return &state.game.partner.lives;
    return nullptr;
}

// The upper bound of a stat: max HP for HP, max MP for MP, else its cap.
std::int64_t stat_limit(const State& state, std::uint8_t stat) {
    if (stat == 6) return state.game.partner.max_hp;
    if (stat == 7) return state.game.partner.max_mp;
    return stat_cap(state, stat);
}

// Writes a stat; the byte stats keep the low byte.
void store_stat(State& state, std::uint8_t stat, std::int64_t value) {
    // At most one of the two lookups finds a field, so the value is written once or, for an
    // unknown stat, not at all.
    if (auto* w = stat_word(state, stat)) *w = narrow16(value);
    if (auto* b = stat_byte(state, stat)) *b = static_cast<std::uint8_t>(value);
}

// After every stat change: energy within the kind's cap, and a fed partner
// is no longer hungry.
void energy_check(State& state) {
    Partner& p = state.game.partner;
    const auto& kinds = state.game.kind_energy_bytes;
    if (p.kind >= kinds.size()) return;
    const auto& type = kinds[p.kind];
    p.energy = std::min<std::int16_t>(p.energy, type[0]);
    if ((p.condition & 0x04) != 0 && p.energy >= type[1]) {
        p.condition &= ~std::uint32_t{0x04};
        p.starvation_timer = 0;
    }
}

}  // namespace

std::optional<std::int32_t> stat_value(const State& state, std::uint8_t stat) {
    // The lookup tables return pointers for writing and so want a mutable State. The pointer is
    // merely read here, which keeps the promise of the const parameter.
    auto& s = const_cast<State&>(state);
    if (const auto* w = stat_word(s, stat)) return *w;
    if (const auto* b = stat_byte(s, stat)) return *b;
    return std::nullopt;
}

std::uint16_t stat_cap(const State& state, std::uint8_t stat) {
    if (stat >= kStatCount) return 0;
    return static_cast<std::uint16_t>(state.game.exe_word_table[stat]);
}

std::int32_t add_partner_stat(State& state, std::uint8_t stat, std::int16_t amount) {
    const auto value = stat_value(state, stat);
    if (!value) return 0;
    // The sum is formed in 64 bits and cut at the upper limit: HP 90 plus 20 with max HP 100 gives
    // 100. The lower limit is the business of reduce_partner_stat. The value is read again for the
    // result because energy_check may have lowered the energy after the store.
    store_stat(state, stat, std::min<std::int64_t>(std::int64_t{*value} + amount, stat_limit(state, stat)));
    energy_check(state);
    return *stat_value(state, stat);
}

void set_partner_stat(State& state, std::uint8_t stat, std::int16_t value) {
    if (!stat_value(state, stat)) return;
    store_stat(state, stat, std::min<std::int64_t>(value, stat_limit(state, stat)));
    energy_check(state);
}

void reduce_partner_stat(State& state, std::uint8_t stat, std::int16_t amount) {
    const auto value = stat_value(state, stat);
    if (!value) return;
    // Happiness may go below zero, down to its own floor; the other stats end at 0. The upper
    // limit is not applied on this path.
    const std::int64_t floor = stat == 9 ? kHappinessFloor : 0;
    store_stat(state, stat, std::max<std::int64_t>(std::int64_t{*value} - amount, floor));
    energy_check(state);
}

std::int16_t set_merit(State& state, std::int16_t value) {
    state.game.merit = std::min(value, kMeritCap);
    return state.game.merit;
}

void add_merit(State& state, std::int32_t amount) {
    state.game.merit = narrow16(std::min<std::int64_t>(std::int64_t{state.game.merit} + amount, kMeritCap));
}

void reduce_merit(State& state, std::int32_t amount) {
    state.game.merit = narrow16(std::max<std::int64_t>(std::int64_t{state.game.merit} - amount, 0));
}

void add_money(State& state, std::int32_t amount) {
    // The sum needs 64 bits, as two 32-bit values can overflow. After the cap, the second line
    // guards the narrowing in the case of a large negative amount.
    const std::int64_t v = std::min<std::int64_t>(std::int64_t{state.game.money} + amount, kMoneyCap);
    state.game.money = static_cast<std::int32_t>(std::max<std::int64_t>(v, INT32_MIN));
}

void reduce_money(State& state, std::int32_t amount) {
    const std::int64_t v = std::max<std::int64_t>(std::int64_t{state.game.money} - amount, 0);
    state.game.money = static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX));
}

std::uint8_t card_count(const State& state, std::uint32_t card) { return shop::album_count(state.cards, card); }

void set_card_count(State& state, std::uint32_t card, std::uint8_t count) {
    shop::set_album_count(state.cards, card, count);
}

std::uint64_t learned_set(const State& state) {
    // Moves 0 to 31 are bits of the first word and 32 to 63 bits of the second, so move 40 is bit
    // 8 of l[1].
    const auto& l = state.game.partner.learned;
    return std::uint64_t{l[0]} | (std::uint64_t{l[1]} << 32);
}

void learn_move(State& state, std::uint8_t move) {
    // A script naming a move of 64 or more learns nothing.
    (void)combat::learn_move(state.game.partner.learned, move);
}

std::uint32_t learned_move_count(const State& state) {
    return static_cast<std::uint32_t>(set_bits_list(learned_set(state), 0, 58).size());
}

// A year has 30 days here, or 30 * 1440 = 43200 minutes. Year 1, day 2, 03:04 gives 43200 + 2880 +
// 180 + 4 = 46264. Days count from 0, which the splitting in add_minutes_to_date relies on.
std::int64_t date_minutes(std::int64_t year, std::int64_t day, std::int64_t hour, std::int64_t minute) {
    return year * 43200 + day * 1440 + hour * 60 + minute;
}

std::int64_t pstat_date_minutes(const State& state, std::uint8_t first) {
    const auto& p = state.pstats;
    return date_minutes(p[first], p[static_cast<std::uint8_t>(first + 1)], p[static_cast<std::uint8_t>(first + 2)],
                        p[static_cast<std::uint8_t>(first + 3)]);
}

void advance_to_date(State& state, std::uint8_t first) {
    auto& clock = state.game.clock;
    const auto& p = state.pstats;
    const std::int64_t target = pstat_date_minutes(state, first);
    const std::int64_t now = date_minutes(clock.year, clock.day, clock.hour, clock.minute);
    // Care is advanced by whole hours, 150 minutes counting as 2, and before the clock is set,
    // because advance_care reads the old hour. A date in the past skips the care but still sets
    // the clock below.
    if (now < target) advance_care(state, static_cast<std::int32_t>((target - now) / 60));
    const std::uint8_t year = p[first];
    const std::int16_t day = p[static_cast<std::uint8_t>(first + 1)];
    const bool day_changed = year != clock.year || day != clock.day;
    clock.year = year;
    clock.day = day;
    clock.hour = p[static_cast<std::uint8_t>(first + 2)];
    clock.minute = p[static_cast<std::uint8_t>(first + 3)];
    // The frame counts from midnight, so it has to be worked out anew to agree with the hour and
    // minute just set.
    clock.frame = static_cast<std::uint16_t>(clock.hour * game_state::kFramesPerHour +
                                             clock.minute * game_state::kFramesPerMinute);
    if (day_changed) refresh_pstats(state);
}

// Moves the clock by one frame and lets the change ripple upward: minute, hour, day, year, with an
// early return at the first unit that does not roll over. The hourly changes to the partner
// therefore come before the daily ones, and the daily ones before the yearly draw.
void tick_clock_pstats(State& state) {
    auto& g = state.game;
    auto& clock = g.clock;
    Partner& partner = g.partner;
    if (!clock.running) return;
    switch (state.pstats[0]) {
        case 0: ++clock.frame; break;
        // Mode 1 goes twice as fast. From an odd frame it takes a single step, so that from then
        // on it lands on even numbers.
        case 1: clock.frame = static_cast<std::uint16_t>(clock.frame + (clock.frame % 2 == 1 ? 1 : 2)); break;
        case 2:
            ++clock.subframe;
            if (clock.subframe % 2 == 0) ++clock.frame;
            break;
        case 3:
            // Mode 3 lasts for one tick and falls back to mode 0. Under script control the clock
            // is not running, so the early return above keeps the mode from being used up during
            // the script.
            state.pstats[0] = 0;
            ++clock.frame;
            break;
        default: break;  // the frame holds
    }
    if (clock.frame % game_state::kFramesPerMinute != 0) return;
    ++clock.minute;
    if (clock.minute < 60) return;
    ++clock.hour;
    clock.minute = 0;
    clock.subframe = 0;
    add16(partner.evo_timer, 1);
    add16(partner.lifetime, -1);
    if (clock.hour < 24) return;
    add16(partner.age, 1);
    ++clock.day;
    clock.hour = 0;
    clock.frame = 0;
    bool new_year = false;
    // Days run from 0 to 29, and year 99 is followed by year 0.
    if (clock.day >= 30) {
        clock.day = 0;
        clock.year = static_cast<std::uint8_t>(clock.year >= 99 ? 0 : clock.year + 1);
        new_year = true;
    }
    refresh_pstats(state);
    partner.lifetime = std::max<std::int16_t>(partner.lifetime, 0);
    if (!new_year) return;
    // This draw comes after those in refresh_pstats and continues the same sequence, so changing
    // the order would change the results. It is taken at the turn of a year whether or not the
    // happiness calls for it.
    g.rng = g.rng * 1103515245u + 12345u;
    const std::uint32_t c = ~g.rng & 0x7fffffffu;
    int level = g.tamer_level;
    // If c is spread evenly over its 31 bits, about 1 draw in 20 passes this threshold and about 1
    // in 10 the one below. The level rises at a happiness of exactly 100 and falls at a negative
    // one, so at most one of the two applies.
    if (partner.happiness == 100 && c >= 0x79990000u) ++level;
    if (partner.happiness < 0 && c >= 0x73330000u) --level;
    g.tamer_level = static_cast<std::uint8_t>(std::clamp(level, 0, int{kTamerLevelCap}));
}

void refresh_pstats(State& state) {
    auto& rng = state.game.rng;
    for (auto& d : state.daily) {
        do {
            rng = rng * 1103515245u + 12345u;
            // Six bits of the draw give 1 to 64. The value 4 is drawn again, which means that the
            // number of steps the generator takes is not fixed.
            d = static_cast<std::uint8_t>(((rng >> 25) & 63) + 1);
        } while (d == 4);
    }
    // Pstats 28 to 31 count days. They climb to 255 and stay there, so 255 also serves as a value
    // that does not count.
    for (std::size_t i = 28; i <= 31; ++i)
        if (state.pstats[i] != 255) ++state.pstats[i];
    // Bit 7 is cleared for the new day, turning 0x85 into 5, while the value 255 is kept whole.
    if (state.pstats[2] != 255) state.pstats[2] &= 0x7F;
}

// Applies the passing of several hours in one go instead of ticking through them. Many amounts
// grow with the hours, but the energy loss, the step of pooping_timer and the care mistake are
// taken once for a call, so two calls of 3 hours are not the same as one of 6.
void advance_care(State& state, std::int32_t hours) {
    auto& g = state.game;
    Partner& p = g.partner;
    const std::int64_t h = hours;
    add16(p.evo_timer, h);
    // The age grows by the number of midnights passed: from hour 20, 30 more hours reach 50, and
    // 50 / 24 is 2 days.
    if (g.clock.hour + h > 23) add16(p.age, (g.clock.hour + h) / 24);
    add16(p.lifetime, -h);
    // A happiness below 80 costs extra lifetime when the clock stands at hour 0 and the hours are
    // a multiple of 4. At 20 the extra is 60 / 50 + 1 = 2, at -100 it is 180 / 50 + 1 = 4.
    if (g.clock.hour == 0 && h % 4 == 0 && p.happiness < 80) add16(p.lifetime, -((80 - p.happiness) / 50 + 1));
    p.lifetime = std::max<std::int16_t>(p.lifetime, 0);
    // The tests below use this copy of the conditions; nothing in this function changes them.
    const std::uint32_t cond = p.condition;
    if (cond & 0x01) {
        add16(p.sickness_counter, h);
        add16(p.missed_sleep_hours, h);
    }
    const bool has_type = p.kind < g.kind_energy_bytes.size();
    const game_state::KindEnergyBytes type = has_type ? g.kind_energy_bytes[p.kind] : game_state::KindEnergyBytes{};
    // Condition 0x04 decides which counter runs: the food level while it is clear, the starvation
    // timer, at twice the rate, while it is set.
    if ((cond & 0x04) == 0) {
        add16(p.food_level, -60 * h);
    } else {
        add16(p.starvation_timer, -120 * h);
        if (p.starvation_timer <= 0 && p.energy < type[1]) add16(p.care_mistakes, 1);
    }
    add16(p.energy, -std::int64_t{type[2]});
    if ((cond & 0x08) == 0)
        add16(p.poop_level, -6 * h);
    else
        add16(p.pooping_timer, -1200);
    if (cond & 0x40) {
        add16(p.sickness_tries, h);
        add16(p.sickness_timer, h);
    }
    if (cond & 0x20) add16(p.injury_timer, h);
}

// The groups are tried in a fixed order and the first one that is met ends the search. If the
// trigger of its medal is already set, due comes back false. The medal number matters to the
// callers just when due is true.
MedalCheck next_medal(const State& state) {
    const auto all_set = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t t = first; t <= last; ++t)
            if (!trigger(state, t)) return false;
        return true;
    };
    const auto medal = [&](std::uint8_t m) {
        return MedalCheck{!trigger(state, kMedalTriggerBase + kMedalTriggers[m]), m};
    };
    if (all_set(15, 20)) return medal(0);
    if (all_set(21, 25)) return medal(1);
    if (all_set(26, 32)) return medal(2);
    if (all_set(33, 36)) return medal(3);
    if (state.game.tournament_wins > 99) return medal(4);
    // One card with a count of 0 is enough to end the search here, so medal 5 needs the full album
    // as well as trigger 50.
    for (std::uint32_t c = 0; c < kCardCount; ++c)
        if (card_count(state, c) == 0) return {false, 4};
    if (trigger(state, 50)) return medal(5);
    return {false, 5};
}

// Takes 20 percent of the count, less 2 for each level, and rounds up from a remainder of 49. At
// level 3 a count of 20 gives 20 * 14 = 280, which is 2 with 80 left over, and so 3.
std::int32_t scaled_count(std::uint8_t level, std::int32_t count) {
    const std::int64_t product = std::int64_t{count} * (20 - 2 * std::min<int>(level, kTamerLevelCap));
    std::int64_t q = product / 100;
    if (product % 100 >= 49) ++q;
    return static_cast<std::int32_t>(q);
}

bool compare(std::uint8_t op, std::int64_t a, std::int64_t b) {
    // Just the low three bits of the code count, so callers can pass a raw operand byte: 8 acts
    // like 0. Codes 6 and 7 compare as false.
    switch (op & 7) {
        case 0: return a == b;
        case 1: return a != b;
        case 2: return a >= b;
        case 3: return a <= b;
        case 4: return a > b;
        case 5: return a < b;
        default: return false;
    }
}

// The range excludes its end: bits 0, 1 and 3 with first 0 and end 3 give 0 and 1. The limit of 64
// keeps the shift defined for a larger end.
std::vector<std::uint8_t> set_bits_list(std::uint64_t set, std::uint8_t first, std::uint8_t end) {
    std::vector<std::uint8_t> out;
    for (unsigned n = first; n < end && n < 64; ++n)
        if ((set >> n) & 1) out.push_back(static_cast<std::uint8_t>(n));
    return out;
}

std::array<std::uint8_t, 3> flag_triple(const State& state, std::uint32_t n) {
    std::array<std::uint8_t, 3> out{};
    // Page n owns three triggers from 3n + 5 on, so page 2 reads 11, 12 and 13.
    for (std::uint32_t i = 0; i < 3; ++i) out[i] = trigger(state, 3 * n + 5 + i) ? 1 : 0;
    return out;
}

DiscardChooser new_discard_chooser(bool cancel, std::uint8_t item) {
    DiscardChooser c;
    c.cancel = cancel;
    c.item = item;
    return c;
}

// Phase 0 takes over the bag, phase 1 serves the buttons and phase 2 is closed. Of several buttons
// pressed in the same frame, the first one tested wins, and with the question open the list does
// not move. Item and cancel together form the answer: a chosen item with cancel false, or 255 when
// nothing was chosen.
DiscardStep discard_step(DiscardChooser& c, std::span<const DiscardEntry> bag_items, std::uint16_t pressed,
                         std::uint16_t held) {
    DiscardStep out;
    const auto sound = [&](std::uint8_t n) { out.sounds.push_back({0, n}); };
    const auto close = [&] {
        c.phase = 2;
        out.open = false;
    };
    if (c.phase == 2) return out;
    if (c.phase == 0) {
        c.entries.assign(bag_items.begin(), bag_items.end());
        // An empty bag closes at once, with item 255 and cancel true. The cancel flag sets this
        // case apart from a player backing out, which gives 255 with cancel false.
        if (c.entries.empty()) {
            c.item = 255;
            c.cancel = true;
            close();
            return out;
        }
        c.first_row = 0;
        c.cursor = 0;
        c.phase = 1;
    }
    out.open = true;
    const std::size_t count = c.entries.size();
    const std::size_t index = std::size_t{c.first_row} + c.cursor;
    if (c.confirming) {
        if (pressed & kPadTriangle) {
            c.confirming = false;
            sound(4);
        } else if (pressed & kPadLeft) {
            c.answer = 0;
            sound(2);
        } else if (pressed & kPadRight) {
            c.answer = 1;
            sound(2);
        } else if (pressed & kPadCross) {
            // Answer 1 returns to the list, and answer 0 carries out the choice. The item was
            // copied when the question opened, so the answer does not depend on the cursor.
            if (c.answer == 1) {
                c.confirming = false;
                sound(4);
            } else {
                c.item = c.confirm_item;
                c.cancel = false;
                sound(3);
                close();
            }
        }
        return out;
    }
    if (pressed & kPadCross) {
        // Entries without bit 7 in their flags cannot be chosen and just give sound 11. The
        // question opens with answer 0 already marked.
        if (index < count && (c.entries[index].flags & 0x80)) {
            c.confirming = true;
            c.confirm_item = c.entries[index].item;
            c.answer = 0;
            sound(3);
        } else {
            sound(11);
        }
    } else if (pressed & kPadTriangle) {
        sound(4);
        // Backing out is possible when the chooser was opened with cancel set. Otherwise the
        // button makes its sound and the list stays open.
        if (c.cancel) {
            c.item = 255;
            c.cancel = false;
            close();
        }
    } else if (pressed & kPadUp) {
        if (index == 0) {
            sound(11);
        } else if (held & kPadR1) {
            c.first_row = 0;
            c.cursor = 0;
            sound(2);
        } else {
            // The highlight moves first and the list scrolls once it is at the top row. As the
            // index is not 0 here, a cursor of 0 means that first_row is above 0 and can be
            // lowered.
            if (c.cursor > 0)
                --c.cursor;
            else
                --c.first_row;
            sound(2);
        }
    } else if (pressed & kPadDown) {
        if (index + 1 >= count) {
            sound(11);
        } else if (held & kPadR1) {
            // Shows the last page with the highlight on the last entry: first_row + cursor comes
            // to count - 1, also for a list shorter than the page, where first_row is 0.
            c.first_row = static_cast<std::uint8_t>(count > kDiscardRows ? count - kDiscardRows : 0);
            c.cursor = static_cast<std::uint8_t>(count - 1 - c.first_row);
            sound(2);
        } else {
            if (c.cursor + 1 < kDiscardRows)
                ++c.cursor;
            else
                ++c.first_row;
            sound(2);
        }
    }
    return out;
}

namespace {

// The host of the set-up scripts (`alt`) prints nothing and keeps no
// text-value mirror.
Status give_medal(ScriptMachine& thread, GameHost& host, std::uint8_t medal, bool alt) {
    if (medal >= kMedalTriggers.size()) return invalid_data("no medal {}", medal);
    // The trigger is set before the text is looked up, so the medal counts as awarded even if its
    // text line cannot be found and the call fails.
    set_trigger(thread.state, kMedalTriggerBase + kMedalTriggers[medal], true);
    if (!alt) fmt::print("script: Medal: {} (medal 0x{:x})\n", medal, kMedalTriggers[medal]);
    KQ_TRY(const auto offset, script::maphead_entry(host.scripts().maphead, 1243, medal));
    if (!alt) host.mirror_text_values(text_values(thread));
    // Medal texts are lines of a MAPHEAD section, one for each medal number, hence script 0.
    // Clearing the speaker also affects later text boxes of the thread until a new owner is set.
    host.show_text(0, offset, kNobody, thread.state.pstats);
    thread.speaker = kNobody;
    thread.wait = WaitState::Medals;
    return {};
}

}  // namespace

Status award_medal(ScriptMachine& thread, GameHost& host, std::uint8_t medal) {
    return give_medal(thread, host, medal, false);
}

namespace {

constexpr std::uint8_t kForgetList = 58;  // moves 0..57 are counted, and forgotten

// The move that an equipped move code names for a kind: codes 46..61 its
// technique ids, and for kind 60 the code 60 stands for move 112.
std::optional<std::uint8_t> equipped_move(const GameHost& host, std::uint8_t kind, std::uint8_t code) {
    // This exception is tested before the general rule, which would otherwise claim code 60 as
    // well. For other kinds the code less the first technique code is the index into the record,
    // so 50 asks for id 4.
    if (kind == 60 && code == 60) return 112;
    if (code < partner::kFirstTechniqueCode || code >= partner::kFirstTechniqueCode + partner::kTechniquesPerKind)
        return std::nullopt;
    const auto record = host.technique_record(kind);
    if (!record) return std::nullopt;
    return record->id(code - partner::kFirstTechniqueCode);
}

// The set-up host's twin clears only the learned bits and prints nothing.
Status forget_one_move(ScriptMachine& thread, GameHost& host, bool alt) {
    State& st = thread.state;
    game_state::Partner& partner = st.game.partner;
    const std::vector<std::uint8_t> moves = set_bits_list(learned_set(st), 0, kForgetList);
    if (moves.empty()) {
        // Nothing left to forget (pstat 244 asked for more than there is).
        host.clear_dialogue();
        thread.wait = WaitState::Running;
        return {};
    }
    const std::uint16_t draw = game_state::psx_rand(st.game.rng);
    // Scales a draw below 32768 to an index: with 5 moves and a draw of 20000, 100000 >> 15 gives
    // entry 3. Drawing from the list of learned moves means that no draw falls on an unknown one.
    const std::uint8_t move = moves[(std::size_t{draw} * moves.size()) >> 15];
    const auto clear = [&](std::uint8_t n) { partner.learned[n / 32] &= ~(std::uint32_t{1} << (n % 32)); };
    clear(move);
    // Moves 44 and 48 are forgotten together, as are 55 and 57, whichever of the two was drawn.
    if (move == 44 || move == 48) {
        clear(44);
        clear(48);
    }
    if (move == 55 || move == 57) {
        clear(55);
        clear(57);
    }
    if (!alt) {
        // A forgotten move also leaves the partner's equipped moves. The search compares with the
        // drawn move and ends at the first slot that matches.
        for (std::uint8_t& code : partner.moves) {
            if (code != partner::kNoMove && equipped_move(host, partner.kind, code) == move) {
                code = partner::kNoMove;
                break;
            }
        }
    }
    // The move is left in pstat 243 before show_text is given the pstats, so the message can refer
    // to it.
    st.pstats[243] = move;
    if (!alt) fmt::print("script: lostAllLives: move 0x{:02x} forgotten\n", move);
    KQ_TRY(const auto offset, script::maphead_entry(host.scripts().maphead, 1240, 7));
    if (!alt) host.mirror_text_values(text_values(thread));
    host.show_text(0, offset, kNobody, st.pstats);
    thread.speaker = kNobody;
    thread.wait = WaitState::ForgetMoves;
    return {};
}

}  // namespace

Status forget_move(ScriptMachine& thread, GameHost& host) { return forget_one_move(thread, host, false); }

// Wakes a thread that START_BATTLE left in the InBattle wait. Pstat 255 tells the script how it
// went: 255 for lost, 0 for fled and 1 for the rest. A lost battle continues in a MAPHEAD section
// of its own, a flight goes through a warp, and the rest resumes behind START_BATTLE.
Status resume_after_battle(ScriptMachine& thread, GameHost& host, std::uint8_t outcome) {
    thread.wait = WaitState::Running;
    State& st = thread.state;
    auto& p = st.pstats;
    game_state::GameState& game = st.game;
    if (outcome == kOutcomeLost) {
        p[255] = 255;
        battle::take_random_items(game, st.recycled, game.recycle_kinds, p);
        // The last life is recognised before it is taken away, and its loss sets the lifetime to
        // 0. After the decrement the test would hit a partner that still has one life left.
        if (game.partner.lives == 1) game.partner.lifetime = 0;
        if (game.partner.lives > 0) --game.partner.lives;
        return jump_to_file(thread, host.scripts(), 0, 1246);
    }
    if (outcome == kOutcomeFled) {
        p[255] = 0;
        count_up(game.battles_fled);
        KQ_CHECK(push_call(thread, {LinkKind::ReturnSection, kMapheadReturn, 0, 0}));
        thread.wait = WaitState::Warp;
        thread.wait_arg = game.trail.previous_screen;
        // The old exit goes into the low byte of delay, as in warp, and must be read before the
        // next line replaces it with the exit of the screen being left.
        thread.delay = static_cast<std::uint16_t>((thread.delay & 0xFF00) | game.trail.previous_exit);
        game.trail.previous_exit = game.trail.exit;
        return {};
    }
    p[255] = 1;
    // With trigger 1 set the script keeps control of the scene: the NPCs in slots 2 to 9 are
    // halted and it runs on at the next frame. Otherwise the camera first returns to the tamer,
    // and the thread waits on code 200.
    if (trigger(st, 1)) {
        for (std::uint8_t slot = 2; slot < 10; ++slot) host.stop_npc_motion(slot);
        return {};
    }
    if (const auto tamer = host.actor_slot(kTamer)) host.follow_camera(*tamer, 10);
    thread.wait = WaitState::Actor;
    thread.wait_arg = 200;
    return {};
}

FollowerRecord new_follower_record() { return FollowerRecord{}; }

void set_speaker(ScriptMachine& thread, GameHost& host, std::uint8_t code) {
    take_script_control(host, thread);
    // Codes from 200 up stop no NPC, although script control has been taken by then.
    if (code >= 200) return;
    const auto slot = host.actor_slot(code);
    if (slot && *slot >= 2 && *slot < 10) host.stop_npc_motion(*slot);
}

}  // namespace kq::vm
