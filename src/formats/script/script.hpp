#pragma once
// Field scripts as bytes: the section list at the head of every script, the
// opcode names and instruction lengths, and the decoder the script thread
// runs on every instruction. Nothing here is cached; a script is hostile data
// and every read is checked against its length.
//
// Script layout (u16 words, little-endian): word 0 (MAPHEAD: the return
// point of a section-255 return, plus 2), then pairs (section id, code
// offset) ended by the id 0xFFFF, then code and texts addressed by byte
// offsets from the start of the script.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace kq::script {

using bytes::View;

// The opcodes by name. 56 and 57 share the name ADD_MINUTES_TO_DATE_AT
// (57 takes the minutes away); the opcodes named "STOP" or "UNUSED" have no
// constant of their own.
enum Opcode : std::uint8_t {
    SET_SELECTION = 16,
    JUMP_AND_LINK = 19,
    JUMP_TO_FILE_AND_LINK = 20,
    JUMP_RETURN = 21,
    JUMP_TO = 22,
    JUMP_TO_FILE = 23,
    SWITCH = 24,
    IF = 25,
    SHOW_TEXTBOX = 26,
    SET_DIALOG_OWNER = 27,
    SET_TRIGGER = 28,
    UNSET_TRIGGER = 29,
    SET_PSTAT = 30,
    ADD_TO_PSTAT = 31,
    REDUCE_PSTAT = 32,
    STORE_MAP_ID = 33,
    STORE_ZENDRAK_TYPE = 34,
    SET_INVENTORY_SIZE = 35,
    STORE_RANDOM = 36,
    STORE_DATE = 37,
    SET_TEXTBOX_SIZE = 38,
    FADEOUT_HUD = 39,
    GIVE_ITEM = 40,
    REMOVE_ITEM = 41,
    ADD_MONEY = 42,
    REDUCE_MONEY = 43,
    COMPARE_DATE = 44,
    LEARN_MOVE = 45,
    GIVE_CARD = 47,
    TAKE_CARD = 48,
    SET_MERIT = 49,
    ADD_MERIT = 50,
    REDUCE_MERIT = 51,
    SET_STAT = 52,
    ADD_STAT = 53,
    REDUCE_STAT = 54,
    ADVANCE_TO_DATE_AT = 55,
    ADD_MINUTES_TO_DATE_AT = 56,
    STORE_ZENDRAK_VALUE = 63,
    LOAD_ZENDRAK = 70,
    SET_ZENDRAK = 71,
    UNLOAD_ENTITY = 72,
    CALL_ZENDRAK_ROUTINE = 73,
    WAIT_FOR_ENTITY = 74,
    WARP_TO = 75,
    ENTITY_LOOK_AT_ENTITY = 76,
    ENTITY_SET_ROTATION = 77,
    ENTITY_WALK_TO = 78,
    MOVE_CAMERA_TO = 79,
    MOVE_CAMERA_TO_ENTITY = 80,
    ENTITY_WALK_TO_ENTITY = 81,
    ENTITY_WALK_TO_WITH_CAMERA = 82,
    ENTITY_WALK_TO_ENTITY_WITH_CAMERA = 83,
    RESET_ENTITY_ORIGIN = 84,
    SET_TEXTBOX_ORIGIN = 85,
    PLAY_ANIMATION = 86,
    SET_OBJ_VISIBILITY = 87,
    TELEPORT = 88,
    PLAY_SOUND = 90,
    SET_BGM = 93,
    STOP_BGM = 94,
    CALL_ROUTINE = 100,
    REMOVE_CONDITION = 101,
    START_BATTLE = 102,
    DELAY = 103,
    SET_TEXTBOX_MODE = 104,
    DEAL_DAMAGE = 105,
    SET_AUTOTALK = 106,
    DATA = 107,
    ENTITY_MOVE_TO = 108,
    ENTITY_MOVE_TO_ENTITY = 109,
    ENTITY_MOVE_TO_WITH_CAMERA = 110,
    ENTITY_MOVE_TO_ENTITY_WITH_CAMERA = 111,
    ROTATE_3D_OBJECT = 112,
    MOVE_OBJECT_TO = 113,
    ENTITY_MOVE_TO_AXIS = 114,
    ENTITY_MOVE_TO_AXIS_WITH_CAMERA = 115,
    SPAWN_ITEM = 116,
    SPAWN_CHEST = 117,
    SPAWN_BOULDER = 118,
    MOVE_BOULDER = 119,
    DESPAWN_BOULDER = 120,
    UNLOAD_ZENDRAK = 121,
    COPY_PSTAT = 122,
    SECTION_ON_EXIT = 123,
    SET_RECT_IMPASSABLE = 124,
    SPAWN_SPRITE_AT_LOCATION = 125,
    SPAWN_SPRITE_AT_ENTITY = 126,
    SET_SCRIPT = 251,
    END_SECTION = 254,
    END_SCRIPT = 255,
};

// The name of every opcode value.
extern const std::array<std::string_view, 256> OPCODE_NAMES;

// OPCODE_NAMES[opcode].
std::string_view opcode_name(std::uint8_t opcode);

// True for the opcodes named "STOP" (executing one ends the thread).
bool is_stop(std::uint8_t opcode);

// The length of an opcode that has a plain one; none for the opcodes with a
// rule of their own (16, 24..26) and for most "STOP" opcodes.
std::optional<std::uint64_t> fixed_length(std::uint8_t opcode);

struct Section {
    std::uint16_t id = 0;
    std::uint16_t offset = 0;  // code offset from the start of the script

    bool operator==(const Section&) const = default;
};

// The section list of a script, in file order.
using ScriptSections = std::vector<Section>;

// Reads the section list from offset 2. Failures: "script ends inside a value
// at 0x{}", "section {} offset 0x{} is outside the script".
Result<ScriptSections> sections(View script);

// The code offset of the first section with `id`; none when the section list
// cannot be read or holds no such section.
std::optional<std::uint16_t> find_section(View script, std::uint16_t id);

// The code offset of line `line` of a MAPHEAD text section: the u16 at
// section offset + 4 * line + 2, plus 2. Failures: the section list's own,
// "MAPHEAD has no section 0x{}", "MAPHEAD 0x{} line {} is outside MAPHEAD".
Result<std::uint64_t> maphead_entry(View script, std::uint16_t id, std::uint8_t line);

// The bytes of a section's code from 2 bytes after its code offset up to the
// first byte above 253 (or the end of the script); empty when the section
// cannot be found.
std::vector<std::uint8_t> section_byte_list(View script, std::uint16_t id);

// The byte length of the script text at `offset`: two-byte units (four when
// the first byte is 3), ended after a unit starting with 13 that is followed
// by a unit starting with 0 (that unit counts too). Failures: "text at 0x{}
// runs past the script", "text at 0x{} does not end" (past 4096 bytes).
Result<std::uint64_t> text_length(View script, std::uint64_t offset);

struct ScriptInstruction {
    std::uint8_t opcode = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    bool operator==(const ScriptInstruction&) const = default;
};

// Decodes the instruction at `offset`: its opcode and its whole length, which
// always lies inside the script. Failures: "no instruction at 0x{}",
// "SET_SELECTION truncated", "script ends inside a value at 0x{}", the text
// scan's, "IF at 0x{} runs past the script", "IF at 0x{} does not end",
// "{} at 0x{} runs past the script".
Result<ScriptInstruction> decode(View script, std::uint64_t offset);

}  // namespace kq::script
