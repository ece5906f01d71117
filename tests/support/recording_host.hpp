#pragma once
// A script host for tests: it owns the scripts, answers from settable fields
// and writes every call it receives as one line into `calls`.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/script/vm.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

class RecordingHost : public vm::GameHost {
public:
    RecordingHost() = default;
    // MAPHEAD and the DG scripts (index 0 is DG script 0, which never runs).
    RecordingHost(Bytes maphead, std::vector<Bytes> dg);

    Bytes maphead;
    std::vector<Bytes> dg;

    // Answers.
    bool box_done = true;
    vm::TextBoxAnswer answer{vm::AnswerKind::Chosen, 0};
    std::set<std::uint8_t> busy_actors;
    std::optional<std::string> script_map_error;
    std::set<std::uint8_t> host_routines;            // call_routine answers true for these
    std::set<std::uint8_t> scene_events;             // start_scene_event answers true for these
    std::map<std::uint8_t, std::uint8_t> npc_types;  // script id -> creature type
    Bytes creature_bytes;
    std::size_t doors = 0;  // door_count answers this

    // One line a call, for example "log: ...", "show_text 0 0x1a 253",
    // "command_actor 5 look_at 253", "release_actors".
    std::vector<std::string> calls;
    // The texts given to log(), in order.
    std::vector<std::string> logs;
    vm::TextValues mirrored;

    // The calls that start with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const;

    vm::ScriptTable scripts() const override;
    bool text_box_done(std::uint8_t box_mode, bool timer_out) override;
    vm::TextBoxAnswer text_box_answer(std::uint8_t choices) override;
    bool actor_busy(std::uint8_t code) override;
    void show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const vm::Pstats& pstats) override;
    void command_actor(std::uint8_t actor, const vm::ActorCommand& command) override;
    void release_actors() override;
    Status check_script_map(std::int16_t map) override;
    void log(std::string_view text) override;
    void clear_dialogue() override;
    void mirror_text_values(const vm::TextValues& values) override;
    void clear_script_requests() override;
    bool call_routine(std::uint8_t routine, const vm::Pstats& pstats) override;
    bool start_scene_event(std::uint8_t routine, const vm::Pstats& pstats) override;
    void stop_actor_animation(std::uint8_t actor) override;
    std::optional<std::uint8_t> npc_type(std::uint8_t id) override;
    void add_journey(std::uint8_t map, std::uint8_t exit) override;
    bytes::View creature_values() const override;
    std::size_t door_count() const override;
    void rotate_door(std::uint8_t door, std::int8_t step) override;  // "rotate_door 1 -1"
};

}  // namespace kq::test
