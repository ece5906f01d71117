#pragma once
// Field scripts for tests: a section list and code assembled with labels, and
// the packed DG.SCN table of several scripts.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/disc_builder.hpp"

namespace kq::test {

// Builds one script: word 0, the section list (ended by 0xFFFF), then the
// code. Sections and jump targets name labels; offsets are fixed at build().
class ScriptBuilder {
public:
    // Word 0 of the script (for MAPHEAD: the section-255 return point + 2).
    ScriptBuilder& head(std::uint16_t word);
    // A section entry whose code starts at the current position.
    ScriptBuilder& section(std::uint16_t id);
    // A section entry with a raw code offset.
    ScriptBuilder& section_at(std::uint16_t id, std::uint16_t offset);
    // Leaves out the 0xFFFF that ends the section list.
    ScriptBuilder& unterminated();
    // Marks the current position.
    ScriptBuilder& label(const std::string& name);

    // Raw code bytes.
    ScriptBuilder& raw(std::initializer_list<std::uint8_t> code);
    ScriptBuilder& raw(const Bytes& code);
    ScriptBuilder& u16(std::uint16_t v);
    // The u16 offset of a label (patched at build()).
    ScriptBuilder& address_of(const std::string& name);
    // `count` copies of a one-byte opcode.
    ScriptBuilder& repeat(std::uint8_t opcode, std::size_t count);

    // Instructions.
    ScriptBuilder& delay(std::uint16_t frames);
    ScriptBuilder& end_section();
    ScriptBuilder& jump_to(const std::string& target);
    ScriptBuilder& jump_and_link(const std::string& target);
    ScriptBuilder& jump_return();
    ScriptBuilder& jump_to_file(std::uint16_t script, std::uint16_t section);
    ScriptBuilder& jump_to_file_and_link(std::uint16_t script, std::uint16_t section);
    ScriptBuilder& section_on_exit(std::uint8_t section);
    ScriptBuilder& set_script(std::uint16_t script, std::uint16_t map);
    // SET_SELECTION with one target a label, then a text of `units` plain
    // units ended by the end unit.
    ScriptBuilder& set_selection(std::initializer_list<std::string> targets, std::size_t units = 1);
    // SHOW_TEXTBOX with a text of `units` plain units ended by the end unit.
    ScriptBuilder& show_textbox(std::size_t units = 1);
    // A MAPHEAD text section of `lines` lines whose line k names the text at
    // offset (id - 1200) * 256 + k (the texts themselves are not there);
    // `text_line_at` reads the section and the line back from the offset.
    ScriptBuilder& text_section(std::uint16_t id, std::uint8_t lines = 16);

    // The current position as an offset from the start of the script.
    std::uint16_t here() const;
    // The offset of a label.
    std::uint16_t offset_of(const std::string& name) const;

    Bytes build() const;

private:
    std::uint16_t code_base() const;

    std::uint16_t head_ = 0;
    struct Entry {
        std::uint16_t id;
        std::optional<std::string> label;
        std::uint16_t raw_offset;
    };
    std::vector<Entry> sections_;
    bool terminated_ = true;
    Bytes code_;
    std::map<std::string, std::size_t> labels_;                // position in code_
    std::vector<std::pair<std::size_t, std::string>> fixups_;  // u16 slots in code_
};

// A script text of `units` two-byte plain units followed by the end unit
// (13, 0) and the unit (0, 0) that closes it.
Bytes script_text(std::size_t units);

// The section and the line of a text offset of `ScriptBuilder::text_section`.
struct TextLine {
    std::uint16_t section = 0;
    std::uint8_t line = 0;

    bool operator==(const TextLine&) const = default;
};
TextLine text_line_at(std::uint64_t offset);

// DG.SCN holding `scripts`: the u32 offset table (one word a script and a
// final end word), then the scripts back to back.
Bytes dg_file(const std::vector<Bytes>& scripts);

}  // namespace kq::test
