#include "formats/script/vm.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "formats/script/script.hpp"

namespace kq::vm {
namespace {

using bytes::View;
using script::Opcode;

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
    View instr;          // the instruction's bytes
    std::uint64_t at;    // its offset
    bool alt;            // the host of the set-up scripts

    std::uint8_t b(std::uint64_t i) const { return operand_u8(instr, i); }
    std::uint16_t w(std::uint64_t i) const { return operand_u16(instr, i); }
};

// The opcodes that put the scene under script control before they run.
bool takes_script_control(std::uint8_t op) {
    return op == 38 || (op >= 71 && op <= 73) || (op >= 75 && op <= 85) || op == 88 || op == 105 ||
           (op >= 108 && op <= 115);
}

void take_script_control(GameHost& host, ScriptMachine& m) {
    if (!m.script_control) {
        m.script_control = true;
        m.state.pstats[0] = kScriptControlMode;
        m.state.game.clock.running = false;
        if (m.owner == 1 && !trigger(m.state, kTurnTrigger)) {
            const auto actor = static_cast<std::uint8_t>(m.section & 0xFF);
            host.command_actor(actor, {.kind = ActorCommandKind::LookAt, .target = kTamer});
            host.command_actor(kTamer, {.kind = ActorCommandKind::LookAt, .target = actor});
        }
    }
    set_trigger(m.state, kTurnTrigger, false);
}

TextValues text_values(const ScriptMachine& m) {
    return {m.state.game.money, m.shop ? std::int64_t{m.shop->number} : std::int64_t{m.points},
            m.state.game.merit};
}

void not_modelled(const Step& s) {
    const std::uint8_t op = s.instr[0];
    s.host.log(fmt::format("{} (0x{:02x}) at script {} 0x{:x} not modelled", script::opcode_name(op), op,
                           s.m.script, s.at));
}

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
    if (script::is_stop(op)) {
        s.host.log(fmt::format("opcode 0x{:02x} at 0x{:x} stops the script", op, s.at));
        stop(m, s.host);
        return Yield::EndFrame;
    }
    switch (op) {
        case Opcode::SET_SELECTION: return set_selection(s);
        case Opcode::JUMP_AND_LINK:
            KQ_CHECK(push_call(m, {LinkKind::CallReturn, 0, m.script, m.pc}));
            m.pc = s.w(2);
            return Yield::Next;
        case Opcode::JUMP_TO_FILE_AND_LINK:
            KQ_CHECK(push_call(m, {LinkKind::CallReturn, 0, m.script, m.pc}));
            KQ_CHECK(jump_to_file(m, s.table, s.w(2), s.w(4)));
            return Yield::Next;
        case Opcode::JUMP_RETURN: return jump_return(s);
        case Opcode::JUMP_TO: m.pc = s.w(2); return Yield::Next;
        case Opcode::JUMP_TO_FILE:
            KQ_CHECK(jump_to_file(m, s.table, s.w(2), s.w(4)));
            return Yield::Next;
        case Opcode::DELAY:
            m.wait = WaitState::Delay;
            m.delay = s.w(2);
            return Yield::EndFrame;
        case Opcode::SECTION_ON_EXIT:
            KQ_CHECK(push_call(m, {LinkKind::ReturnSection, s.b(1), 0, 0}));
            m.state.pstats[0] = m.saved_mode;
            return Yield::Next;
        case Opcode::SET_SCRIPT:
            m.end_script = s.w(2);
            m.map_id = static_cast<std::int16_t>(s.w(4));
            KQ_CHECK(push_call(m, {LinkKind::EndHandler, 0, 0, 0}));
            KQ_CHECK(s.host.check_script_map(m.map_id));
            return Yield::Next;
        case Opcode::END_SECTION:
        case Opcode::END_SCRIPT: return end_section(m, s.host);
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

// The opcodes of game values, the scene, text boxes, battles and counters.
// None is carried out yet: each logs that it is not modelled and the thread
// goes on.
Result<Yield> execute_other(const Step& s) {
    not_modelled(s);
    return Yield::Next;
}

Result<Yield> step_with(GameHost& host, ScriptMachine& m, bool alt) {
    const ScriptTable table = host.scripts();
    const auto code = table.script(m.script);
    if (!code) return invalid_data("no script {}", m.script);
    KQ_TRY(const auto ins, script::decode(*code, m.pc));
    const View instr = code->subspan(static_cast<std::size_t>(ins.offset), static_cast<std::size_t>(ins.length));
    m.pc = ins.offset + ins.length;
    if (takes_script_control(ins.opcode)) take_script_control(host, m);
    return execute(Step{host, m, table, instr, ins.offset, alt});
}

// Wait states 8 to 11 belong to the services of moves, medals, shop counters
// and the discard chooser; until those run the thread keeps waiting.
Result<bool> serve_service_wait(GameHost&, ScriptMachine&, bool /*timer_out*/, bool /*alt*/) { return false; }

// Serves the wait state; true when the thread may run instructions this frame.
Result<bool> serve_wait(GameHost& host, ScriptMachine& m, bool timer_out, bool alt) {
    switch (m.wait) {
        case WaitState::Running: return true;
        case WaitState::Delay:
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
            const TextBoxAnswer answer = host.text_box_answer(m.wait_arg);
            if (answer.kind == AnswerKind::Pending) return true;
            if (answer.kind == AnswerKind::Chosen) {
                const auto code = host.scripts().script(m.script);
                if (!code) return invalid_data("script vanished");
                const std::uint64_t n = m.wait_arg;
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
            if (!host.actor_busy(m.wait_arg) && (m.wait_arg != 255 || m.routine_done)) m.wait = WaitState::Running;
            return true;
        case WaitState::Routine:
            if (m.routine_done) m.wait = WaitState::Running;
            return true;
        case WaitState::HostRoutine:
        case WaitState::Warp:
        case WaitState::InBattle:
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
    const bool timer_out = m.box_timer < 2;
    if (m.box_timer > 0) --m.box_timer;
    KQ_TRY(const bool run, serve_wait(host, m, timer_out, alt));
    if (!run || m.wait != WaitState::Running) return {};
    for (std::uint32_t i = 0; i < kStepBudget; ++i) {
        if (m.stopped) return {};
        KQ_TRY(const Yield y, step_with(host, m, alt));
        if (y != Yield::Next) return {};
    }
    return invalid_data("script {} section {} runs away at 0x{:x}", m.script, m.section, m.pc);
}

}  // namespace

std::optional<bytes::View> ScriptTable::script(std::uint16_t n) const {
    if (n == 0) return maphead;
    if (n < dg.size()) return bytes::View(dg[n]);
    return std::nullopt;
}

bool trigger(const State& state, std::uint32_t n) {
    if (n >= kTriggerCount) return false;
    return (state.triggers[n / 8] >> (n % 8)) & 1;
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

Status push_call(ScriptMachine& thread, const LinkEntry& entry) {
    if (thread.link_stack.size() >= kLinkStackDepth) return invalid_data("script stack overflow");
    thread.link_stack.push_back(entry);
    return {};
}

Status jump_to_file(ScriptMachine& thread, const ScriptTable& table, std::uint16_t script_id,
                    std::uint16_t section) {
    const auto code = table.script(script_id);
    if (!code) return invalid_data("no script {}", script_id);
    const auto offset = script::find_section(*code, section);
    if (!offset) return invalid_data("script {} has no section {}", script_id, section);
    thread.script = script_id;
    thread.pc = *offset;
    return {};
}

void start_section(ScriptMachine& thread, GameHost& host, std::uint16_t script_id, std::uint16_t section,
                   std::uint8_t owner) {
    thread.wait = WaitState::Running;
    thread.routine_done = true;
    thread.speaker = kTamer;
    thread.section = section;
    thread.owner = owner;
    thread.saved_mode = thread.state.pstats[0];
    thread.script_control = false;
    host.clear_script_requests();
    const auto code = host.scripts().script(script_id);
    const auto offset = code ? script::find_section(*code, section) : std::nullopt;
    if (!offset) {
        thread.stopped = true;
        return;
    }
    thread.script = script_id;
    thread.pc = *offset;
    thread.stopped = false;
}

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

Result<Yield> end_section(ScriptMachine& thread, GameHost& host) {
    const ScriptTable table = host.scripts();
    while (!thread.link_stack.empty()) {
        const LinkEntry top = thread.link_stack.back();
        thread.link_stack.pop_back();
        switch (top.kind) {
            case LinkKind::CallReturn: continue;
            case LinkKind::EndHandler:
                if (jump_to_file(thread, table, thread.end_script, kEndHandlerSection)) return Yield::Next;
                continue;  // a missing handler is skipped
            case LinkKind::ReturnSection:
                if (top.section == kMapheadReturn) {
                    const auto head = bytes::u16_at(table.maphead, 0);
                    if (!head) return invalid_data("script ends inside a value at 0x0");
                    thread.script = 0;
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
    for (std::uint32_t f = 0; f < frames && !thread.stopped; ++f) KQ_CHECK(frame_with(host, thread, true));
    return AltFrameResult{thread.stopped ? WaitState::Running : thread.wait, thread.wait_arg, thread.delay,
                          thread.saved_pc};
}

}  // namespace kq::vm
