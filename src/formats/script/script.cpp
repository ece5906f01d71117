/*
 * Measures and decodes script bytecode held in a byte view, without running it. Two tables indexed
 * by opcode give each one its name and, where it has one, its fixed length; decode adds the scans
 * for the instructions whose size depends on their contents, namely conditions, texts and counted
 * lists. A separate group of functions reads the section table near the start of a script and
 * looks up entries through it. Bounds are tested before bytes are read, and damaged input comes
 * back as an error, an empty optional or a shorter list, depending on the function.
 */
#include "formats/script/script.hpp"

namespace kq::script {
namespace {

constexpr std::array<std::string_view, 256> make_names() {
    std::array<std::string_view, 256> n{};
    // Every opcode starts as STOP and the assignments below replace the known ones. is_stop
    // compares this text, so giving an opcode a name here also changes what is_stop answers for
    // it.
    for (auto& name : n) name = "STOP";
    n[16] = "SET_SELECTION";
    n[17] = n[18] = "UNUSED";
    n[19] = "JUMP_AND_LINK";
    n[20] = "JUMP_TO_FILE_AND_LINK";
    n[21] = "JUMP_RETURN";
    n[22] = "JUMP_TO";
    n[23] = "JUMP_TO_FILE";
    n[24] = "SWITCH";
    n[25] = "IF";
    n[26] = "SHOW_TEXTBOX";
    n[27] = "SET_DIALOG_OWNER";
    n[28] = "SET_TRIGGER";
    n[29] = "UNSET_TRIGGER";
    n[30] = "SET_PSTAT";
    n[31] = "ADD_TO_PSTAT";
    n[32] = "REDUCE_PSTAT";
    n[33] = "STORE_MAP_ID";
    n[34] = "STORE_ZENDRAK_TYPE";
    n[35] = "SET_INVENTORY_SIZE";
    n[36] = "STORE_RANDOM";
    n[37] = "STORE_DATE";
    n[38] = "SET_TEXTBOX_SIZE";
    n[39] = "FADEOUT_HUD";
    n[40] = "GIVE_ITEM";
    n[41] = "REMOVE_ITEM";
    n[42] = "ADD_MONEY";
    n[43] = "REDUCE_MONEY";
    n[44] = "COMPARE_DATE";
    n[45] = "LEARN_MOVE";
    n[46] = "UNUSED";
    n[47] = "GIVE_CARD";
    n[48] = "TAKE_CARD";
    n[49] = "SET_MERIT";
    n[50] = "ADD_MERIT";
    n[51] = "REDUCE_MERIT";
    n[52] = "SET_STAT";
    n[53] = "ADD_STAT";
    n[54] = "REDUCE_STAT";
    n[55] = "ADVANCE_TO_DATE_AT";
    n[56] = n[57] = "ADD_MINUTES_TO_DATE_AT";
    n[63] = "STORE_ZENDRAK_VALUE";
    n[70] = "LOAD_ZENDRAK";
    n[71] = "SET_ZENDRAK";
    n[72] = "UNLOAD_ENTITY";
    n[73] = "CALL_ZENDRAK_ROUTINE";
    n[74] = "WAIT_FOR_ENTITY";
    n[75] = "WARP_TO";
    n[76] = "ENTITY_LOOK_AT_ENTITY";
    n[77] = "ENTITY_SET_ROTATION";
    n[78] = "ENTITY_WALK_TO";
    n[79] = "MOVE_CAMERA_TO";
    n[80] = "MOVE_CAMERA_TO_ENTITY";
    n[81] = "ENTITY_WALK_TO_ENTITY";
    n[82] = "ENTITY_WALK_TO_WITH_CAMERA";
    n[83] = "ENTITY_WALK_TO_ENTITY_WITH_CAMERA";
    n[84] = "RESET_ENTITY_ORIGIN";
    n[85] = "SET_TEXTBOX_ORIGIN";
    n[86] = "PLAY_ANIMATION";
    n[87] = "SET_OBJ_VISIBILITY";
    n[88] = "TELEPORT";
    n[90] = "PLAY_SOUND";
    n[91] = n[92] = n[95] = "UNUSED";
    n[93] = "SET_BGM";
    n[94] = "STOP_BGM";
    n[100] = "CALL_ROUTINE";
    n[101] = "REMOVE_CONDITION";
    n[102] = "START_BATTLE";
    n[103] = "DELAY";
    n[104] = "SET_TEXTBOX_MODE";
    n[105] = "DEAL_DAMAGE";
    n[106] = "SET_AUTOTALK";
    n[107] = "DATA";
    n[108] = "ENTITY_MOVE_TO";
    n[109] = "ENTITY_MOVE_TO_ENTITY";
    n[110] = "ENTITY_MOVE_TO_WITH_CAMERA";
    n[111] = "ENTITY_MOVE_TO_ENTITY_WITH_CAMERA";
    n[112] = "ROTATE_3D_OBJECT";
    n[113] = "MOVE_OBJECT_TO";
    n[114] = "ENTITY_MOVE_TO_AXIS";
    n[115] = "ENTITY_MOVE_TO_AXIS_WITH_CAMERA";
    n[116] = "SPAWN_ITEM";
    n[117] = "SPAWN_CHEST";
    n[118] = "SPAWN_BOULDER";
    n[119] = "MOVE_BOULDER";
    n[120] = "DESPAWN_BOULDER";
    n[121] = "UNLOAD_ZENDRAK";
    n[122] = "COPY_PSTAT";
    n[123] = "SECTION_ON_EXIT";
    n[124] = "SET_RECT_IMPASSABLE";
    n[125] = "SPAWN_SPRITE_AT_LOCATION";
    n[126] = "SPAWN_SPRITE_AT_ENTITY";
    n[251] = "SET_SCRIPT";
    n[252] = n[253] = "UNUSED";
    n[254] = "END_SECTION";
    n[255] = "END_SCRIPT";
    return n;
}

// 0 marks an opcode without a fixed length.
constexpr std::array<std::uint8_t, 256> make_lengths() {
    std::array<std::uint8_t, 256> l{};
    // Opcodes 16 and 24 to 26 are left out because decode measures them from their contents.
    // Opcodes 58 to 62 have a length here but no name above, so is_stop is true for them while
    // fixed_length still returns a value.
    constexpr std::pair<int, int> kLengths[] = {
        {17, 1},  {18, 1},  {19, 4},  {20, 6},  {21, 2},  {22, 4},   {23, 6},   {27, 2},  {28, 4},  {29, 4},   {30, 4},
        {31, 4},  {32, 4},  {33, 2},  {34, 2},  {35, 2},  {36, 4},   {37, 2},   {38, 4},  {39, 2},  {40, 4},   {41, 4},
        {42, 6},  {43, 6},  {44, 10}, {45, 2},  {46, 2},  {47, 2},   {48, 2},   {49, 4},  {50, 4},  {51, 4},   {52, 4},
        {53, 4},  {54, 4},  {55, 2},  {56, 6},  {57, 6},  {58, 4},   {59, 4},   {60, 4},  {61, 2},  {62, 2},   {63, 4},
        {70, 2},  {71, 4},  {72, 2},  {73, 2},  {74, 2},  {75, 4},   {76, 4},   {77, 4},  {78, 8},  {79, 6},   {80, 4},
        {81, 4},  {82, 8},  {83, 4},  {84, 2},  {85, 8},  {86, 4},   {87, 4},   {88, 2},  {90, 4},  {91, 2},   {92, 2},
        {93, 2},  {94, 2},  {95, 2},  {100, 2}, {101, 2}, {102, 2},  {103, 4},  {104, 4}, {105, 2}, {106, 4},  {107, 1},
        {108, 8}, {109, 4}, {110, 8}, {111, 4}, {112, 4}, {113, 10}, {114, 6},  {115, 6}, {116, 6}, {117, 12}, {118, 2},
        {119, 6}, {120, 2}, {121, 2}, {122, 4}, {123, 2}, {124, 8},  {125, 10}, {126, 4}, {251, 6}, {252, 1},  {253, 1},
        {254, 1}, {255, 1},
    };
    for (const auto& [op, len] : kLengths) l[static_cast<std::size_t>(op)] = static_cast<std::uint8_t>(len);
    return l;
}

constexpr auto kLengths = make_lengths();

// The text and IF scans give up beyond this many bytes.
constexpr std::uint64_t kScanLimit = 4096;

bool word_inside(View script, std::uint64_t offset) { return bytes::in_range(script.size(), offset, 2); }

// Returning the bare unexpected value lets functions with different Result types share this error,
// since it converts to any of them.
std::unexpected<Error> value_outside(std::uint64_t offset) {
    return invalid_data("script ends inside a value at 0x{:x}", offset);
}

// The length of the IF condition list starting at p + 2, up to and including
// its two-byte terminator.
Result<std::uint64_t> if_length(View script, std::uint64_t p) {
    const std::uint64_t size = script.size();
    // The opcode takes two bytes, and q then moves from the first byte of one condition to the
    // next. With a 6-byte condition at p + 2, the terminator is found at p + 8 and the length is
    // 10.
    std::uint64_t q = p + 2;
    for (;;) {
        if (q >= size) return invalid_data("IF at 0x{:x} runs past the script", p);
        const std::uint8_t c = script[q];
        // The opcode's own value ends the list. This must be tested before the switch, whose mask
        // would otherwise treat the byte as an ordinary condition.
        if (c == IF) return q - p + 2;
        std::uint64_t step = 2;
        // Bits 3 to 5 select the group and bits 6 and 7 are ignored. In group 0x20 the low three
        // bits decide the size as well: 0x25 takes 8 bytes and 0x22 takes 4.
        switch (c & 0x38) {
            case 0x00:
            case 0x08: step = 4; break;
            case 0x10:
            case 0x18:
                if (!word_inside(script, q + 2)) return value_outside(q + 2);
                step = 4;
                break;
            case 0x20:
                switch (c & 7) {
                    case 0:
                    case 1:
                    case 4: step = 6; break;
                    case 2:
                    case 3: step = 4; break;
                    case 5: step = 8; break;
                    default: step = 2; break;
                }
                break;
            default: step = 2; break;
        }
        q += step;
        // Every step is at least 2, so the scan always advances and stops at the terminator, the
        // end of the script or this limit.
        if (q - p > kScanLimit) return invalid_data("IF at 0x{:x} does not end", p);
    }
}

}  // namespace

// The views point at string literals, so a name returned by opcode_name stays valid for the whole
// run.
const std::array<std::string_view, 256> OPCODE_NAMES = make_names();

std::string_view opcode_name(std::uint8_t opcode) { return OPCODE_NAMES[opcode]; }

bool is_stop(std::uint8_t opcode) { return OPCODE_NAMES[opcode] == "STOP"; }

// The 0 that marks a missing length in the table becomes an empty optional, so callers can't
// mistake it for a real size.
std::optional<std::uint64_t> fixed_length(std::uint8_t opcode) {
    if (kLengths[opcode] == 0) return std::nullopt;
    return kLengths[opcode];
}

Result<ScriptSections> sections(View script) {
    const std::uint64_t size = script.size();
    ScriptSections list;
    // The table starts after the first two bytes. Each entry is a 16-bit id and a 16-bit offset,
    // and an id of 0xFFFF, which has no offset, ends it.
    std::uint64_t p = 2;
    for (;;) {
        if (p + 2 > size) return value_outside(p);
        const std::uint16_t id = bytes::le16(script.data() + p);
        if (id == 0xFFFF) return list;
        if (p + 4 > size) return value_outside(p + 2);
        const std::uint16_t offset = bytes::le16(script.data() + p + 2);
        // One bad offset fails the whole table, so each offset in a returned list points at a byte
        // inside the script.
        if (offset >= size) return invalid_data("section {} offset 0x{:x} is outside the script", id, offset);
        list.push_back({id, offset});
        p += 4;
    }
}

std::optional<std::uint16_t> find_section(View script, std::uint16_t id) {
    auto list = sections(script);
    // A damaged table and an absent id give the same empty result; callers who need the reason
    // have to use sections. The table is parsed again on each call, and the first of any duplicate
    // ids wins.
    if (!list) return std::nullopt;
    for (const auto& s : *list)
        if (s.id == id) return s.offset;
    return std::nullopt;
}

Result<std::uint64_t> maphead_entry(View script, std::uint16_t id, std::uint8_t line) {
    KQ_TRY(auto list, sections(script));
    for (const auto& s : list) {
        if (s.id != id) continue;
        const std::uint64_t at = std::uint64_t{s.offset} + 4u * line + 2;
        if (at + 2 > script.size()) return invalid_data("MAPHEAD 0x{:x} line {} is outside MAPHEAD", id, line);
        return std::uint64_t{bytes::le16(script.data() + at)} + 2;
    }
    return invalid_data("MAPHEAD has no section 0x{:x}", id);
}

std::vector<std::uint8_t> section_byte_list(View script, std::uint16_t id) {
    std::vector<std::uint8_t> out;
    const auto offset = find_section(script, id);
    if (!offset) return out;
    // The bytes start 2 past the section's offset and end before the first 254 or 255, the
    // END_SECTION and END_SCRIPT opcodes, or at the end of the script. A missing section looks the
    // same as an empty list.
    for (std::uint64_t p = std::uint64_t{*offset} + 2; p < script.size() && script[p] <= 253; ++p)
        out.push_back(script[p]);
    return out;
}

Result<std::uint64_t> text_length(View script, std::uint64_t offset) {
    const std::uint64_t size = script.size();
    std::uint64_t p = offset;
    for (;;) {
        if (p >= size) return invalid_data("text at 0x{:x} runs past the script", offset);
        const std::uint8_t c = script[p];
        // Text is read in 2-byte units, except that a unit starting with 3 takes 4 bytes. Reading
        // its extra bytes as a unit of their own could produce a false ending.
        p += c == 3 ? 4 : 2;
        // Only a 0 directly after a 13 ends the text, and that last unit is counted: units of 2, 4
        // and 2 bytes followed by the 0 give a length of 10.
        if (c == 13 && p < size && script[p] == 0) return p - offset + 2;
        if (p - offset > kScanLimit) return invalid_data("text at 0x{:x} does not end", offset);
    }
}

// Each case works out a length from p and reports the first operand that falls outside; the shared
// test at the end then covers the whole instruction. Nothing is returned for a partly present
// instruction, so a caller can add the length to p to reach the next one.
Result<ScriptInstruction> decode(View script, std::uint64_t p) {
    const std::uint64_t size = script.size();
    if (p >= size) return invalid_data("no instruction at 0x{:x}", p);
    const std::uint8_t op = script[p];
    std::uint64_t length = 1;
    switch (op) {
        case SET_SELECTION: {
            if (p + 1 >= size) return invalid_data("SET_SELECTION truncated");
            const std::uint64_t n = script[p + 1];
            for (std::uint64_t k = 1; k <= n; ++k)
                if (!word_inside(script, p + 2 * k)) return value_outside(p + 2 * k);
            // The counted words sit at p + 2 to p + 2n + 1, and the text starts two bytes after
            // them.
            KQ_TRY(const auto text, text_length(script, p + 2 * n + 4));
            length = 2 * n + 6 + text;
            break;
        }
        case JUMP_AND_LINK:
        case JUMP_TO_FILE_AND_LINK:
        case JUMP_TO:
        case JUMP_TO_FILE:
            if (!word_inside(script, p + 2)) return value_outside(p + 2);
            if ((op == JUMP_TO_FILE_AND_LINK || op == JUMP_TO_FILE) && !word_inside(script, p + 4))
                return value_outside(p + 4);
            // The dereference relies on all four jump opcodes having an entry in the length table;
            // removing one would leave an empty optional here.
            length = *fixed_length(op);
            break;
        case SWITCH: {
            if (!word_inside(script, p + 2)) return value_outside(p + 2);
            const std::uint64_t n = bytes::le16(script.data() + p + 2);
            // The count comes from the script and can reach 65535, so the loop stops at the first
            // entry outside. Three entries give a length of 10.
            for (std::uint64_t k = 0; k < n; ++k)
                if (!word_inside(script, p + 4 + 2 * k)) return value_outside(p + 4 + 2 * k);
            length = 2 * n + 4;
            break;
        }
        case IF: {
            KQ_TRY(length, if_length(script, p));
            break;
        }
        case SHOW_TEXTBOX: {
            KQ_TRY(const auto text, text_length(script, p + 2));
            length = 2 + text;
            break;
        }
        // An opcode without a table length counts as one byte, so decoding succeeds on unknown
        // values instead of failing.
        default: length = fixed_length(op).value_or(1); break;
    }
    // This catches what the cases leave open: the operands of fixed-length opcodes, and the second
    // byte of a terminator, since the IF and text scans test only its first.
    if (!bytes::in_range(size, p, length)) return invalid_data("{} at 0x{:x} runs past the script", opcode_name(op), p);
    return ScriptInstruction{op, p, length};
}

}  // namespace kq::script
