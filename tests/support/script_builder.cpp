/*
 * Assembles script files byte by byte for tests. Chained calls append code and note labels, while
 * addresses are left as zero words, because the code's place in the file depends on how many
 * sections are declared. `build` then writes the head word, the section table and its optional end
 * mark, fills in the addresses and appends the code. `script_text` makes the text that some
 * instructions carry, and `dg_file` joins built scripts behind an offset table.
 */
#include "support/script_builder.hpp"

#include <stdexcept>

#include "base/bytes.hpp"
#include "formats/script/script.hpp"

namespace kq::test {

using namespace kq::script;

ScriptBuilder& ScriptBuilder::head(std::uint16_t word) {
    head_ = word;
    return *this;
}

ScriptBuilder& ScriptBuilder::section(std::uint16_t id) {
    // The leading control byte keeps this label apart from ordinary names given by callers. The
    // table index makes it unique even when one id is declared twice.
    const std::string name = "\x01section " + std::to_string(sections_.size());
    label(name);
    sections_.push_back({id, name, 0});
    return *this;
}

ScriptBuilder& ScriptBuilder::section_at(std::uint16_t id, std::uint16_t offset) {
    // With no label, `build` writes the offset as given, so the entry may point anywhere, even
    // outside the file.
    sections_.push_back({id, std::nullopt, offset});
    return *this;
}

ScriptBuilder& ScriptBuilder::unterminated() {
    terminated_ = false;
    return *this;
}

ScriptBuilder& ScriptBuilder::label(const std::string& name) {
    // Stored relative to the start of the code, since later sections still move that start. Using
    // a name again moves the label.
    labels_[name] = code_.size();
    return *this;
}

ScriptBuilder& ScriptBuilder::raw(std::initializer_list<std::uint8_t> code) {
    code_.insert(code_.end(), code.begin(), code.end());
    return *this;
}

ScriptBuilder& ScriptBuilder::raw(const Bytes& code) {
    code_.insert(code_.end(), code.begin(), code.end());
    return *this;
}

ScriptBuilder& ScriptBuilder::u16(std::uint16_t v) {
    bytes::put_le16(code_, v);
    return *this;
}

ScriptBuilder& ScriptBuilder::address_of(const std::string& name) {
    // The position is noted before the placeholder is appended, so it points at the placeholder.
    // The label may be defined later, as it is looked up in `build`.
    fixups_.emplace_back(code_.size(), name);
    return u16(0);
}

ScriptBuilder& ScriptBuilder::repeat(std::uint8_t opcode, std::size_t count) {
    code_.insert(code_.end(), count, opcode);
    return *this;
}

ScriptBuilder& ScriptBuilder::delay(std::uint16_t frames) { return raw({DELAY, 0}).u16(frames); }

ScriptBuilder& ScriptBuilder::end_section() { return raw({END_SECTION}); }

ScriptBuilder& ScriptBuilder::jump_to(const std::string& target) { return raw({JUMP_TO, 0}).address_of(target); }

ScriptBuilder& ScriptBuilder::jump_and_link(const std::string& target) {
    return raw({JUMP_AND_LINK, 0}).address_of(target);
}

ScriptBuilder& ScriptBuilder::jump_return() { return raw({JUMP_RETURN, 0}); }

ScriptBuilder& ScriptBuilder::jump_to_file(std::uint16_t script, std::uint16_t section) {
    return raw({JUMP_TO_FILE, 0}).u16(script).u16(section);
}

ScriptBuilder& ScriptBuilder::jump_to_file_and_link(std::uint16_t script, std::uint16_t section) {
    return raw({JUMP_TO_FILE_AND_LINK, 0}).u16(script).u16(section);
}

ScriptBuilder& ScriptBuilder::section_on_exit(std::uint8_t section) { return raw({SECTION_ON_EXIT, section}); }

ScriptBuilder& ScriptBuilder::set_script(std::uint16_t script, std::uint16_t map) {
    return raw({SET_SCRIPT, 0}).u16(script).u16(map);
}

ScriptBuilder& ScriptBuilder::set_selection(std::initializer_list<std::string> targets, std::size_t units) {
    // The count must fit in one byte. Two targets and one text unit give 2 + 4 + 2 + 6 + 2 = 16
    // bytes.
    raw({SET_SELECTION, static_cast<std::uint8_t>(targets.size())});
    for (const auto& t : targets) address_of(t);
    u16(0);
    return raw(script_text(units)).u16(0);
}

ScriptBuilder& ScriptBuilder::show_textbox(std::size_t units) { return raw({SHOW_TEXTBOX, 0}).raw(script_text(units)); }

ScriptBuilder& ScriptBuilder::text_section(std::uint16_t id, std::uint8_t lines) {
    section(id);
    // maphead_entry reads the u16 at the section + 4 line + 2 and adds 2.
    for (std::uint32_t k = 0; k < lines; ++k) u16(0).u16(static_cast<std::uint16_t>((id - 1200) * 256 + k - 2));
    return *this;
}

TextLine text_line_at(std::uint64_t offset) {
    return {static_cast<std::uint16_t>(1200 + offset / 256), static_cast<std::uint8_t>(offset % 256)};
}

std::uint16_t ScriptBuilder::code_base() const {
    // Head word, four bytes a section and the end mark: three sections with the mark give 2 + 12 +
    // 2 = 16.
    return static_cast<std::uint16_t>(2 + 4 * sections_.size() + (terminated_ ? 2 : 0));
}

// Holds only while the table stays as it is: each section declared later moves the code by 4
// bytes, and `unterminated` moves it back by 2.
std::uint16_t ScriptBuilder::here() const { return static_cast<std::uint16_t>(code_base() + code_.size()); }

std::uint16_t ScriptBuilder::offset_of(const std::string& name) const {
    const auto it = labels_.find(name);
    // A misspelt target stops the test here instead of leaving a jump to offset 0.
    if (it == labels_.end()) throw std::logic_error("no label " + name);
    return static_cast<std::uint16_t>(code_base() + it->second);
}

Bytes ScriptBuilder::build() const {
    Bytes out;
    bytes::put_le16(out, head_);
    for (const auto& s : sections_) {
        bytes::put_le16(out, s.id);
        bytes::put_le16(out, s.label ? offset_of(*s.label) : s.raw_offset);
    }
    if (terminated_) bytes::put_le16(out, 0xFFFF);
    // Addresses are filled in on a copy, so the builder is unchanged and can be extended and built
    // again.
    Bytes code = code_;
    for (const auto& [at, name] : fixups_) bytes::store_le16(code.data() + at, offset_of(name));
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

// Gives two bytes a unit and four closing bytes, 2 * units + 4 in all; with 0 units only the
// closing bytes remain.
Bytes script_text(std::size_t units) {
    Bytes text;
    for (std::size_t i = 0; i < units; ++i) {
        text.push_back(0x20);
        text.push_back(0x20);
    }
    text.insert(text.end(), {13, 0, 0, 0});
    return text;
}

Bytes dg_file(const std::vector<Bytes>& scripts) {
    Bytes out;
    // The table has one entry more than there are scripts, and the last holds the end of the file.
    // Scripts of 10 and 6 bytes give 12, 22 and 28, so each length is the difference of two
    // neighbouring entries, and an empty script repeats an offset.
    auto offset = static_cast<std::uint32_t>(4 * (scripts.size() + 1));
    for (const auto& s : scripts) {
        bytes::put_le32(out, offset);
        offset += static_cast<std::uint32_t>(s.size());
    }
    bytes::put_le32(out, offset);
    for (const auto& s : scripts) out.insert(out.end(), s.begin(), s.end());
    return out;
}

}  // namespace kq::test
