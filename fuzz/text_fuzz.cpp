// Feeds arbitrary bytes to the script text decoder, the line drawer, the
// typed-text printer, the plain-text converter and the message box.
#include <cstdint>
#include <span>

#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kq;
    // The speaker and start bytes must both exist; an input of exactly two bytes goes on with an
    // empty script.
    if (size < 2) return 0;
    // Built once, on the first input, and shared by later ones. It holds fixed values, so it
    // brings no input's bytes into another run.
    static const font::Font font = [] {
        font::Font f;
        for (std::size_t i = 0; i < font::kGlyphCount; ++i) f.codes[i] = static_cast<std::uint16_t>(0x8200 + i);
        f.tints.assign(font::kTintCount, {0x80, 0x80, 0x80});
        f.creature_names.assign(3, {0x82, 0x60});
        f.speaker_names.assign(2, {0x82, 0x61, 0x82, 0x62});
        return f;
    }();
    // The first two bytes choose the speaker and the start; the rest is the script.
    const std::uint8_t speaker = data[0];
    const std::span<const std::uint8_t> script(data + 2, size - 2);
    // The test for an empty script avoids a remainder by zero. With 10 script bytes, a start byte
    // of 23 gives offset 3.
    const std::uint64_t start = script.empty() ? 0 : data[1] % script.size();
    std::array<std::uint8_t, 256> values{};
    // The values repeat the script's own first bytes; a script shorter than 256 leaves the rest
    // zero.
    for (std::size_t i = 0; i < values.size() && i < script.size(); ++i) values[i] = script[i];
    dialogue::TextContext context;
    context.font = &font;
    context.values = values;
    context.speakers = {{7, 1}, {8, 200}};
    // The numbers take in a negative amount and the largest 32-bit signed value, so sign and width
    // are both exercised.
    context.money = -123456;
    context.merit = 99999;
    context.points = 2147483647;
    context.partner_kind = 250;

    const auto decoded = dialogue::decode_script_text(script, script.size(), start, speaker, context);
    font::TextLayer layer;
    std::vector<dialogue::Bytes> lines = {dialogue::Bytes(script.begin(), script.end())};
    // When decoding fails, the raw script stays as the single line, so the calls below still get
    // input.
    if (decoded) lines = decoded->lines;
    std::uint8_t colour = 1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        colour = dialogue::draw_text_line(font, layer, lines[k], (k * 37) % 256, (12 * k) % 256, colour);
    }
    (void)text::plain_list(lines);
    text::remove_all(lines, std::span(data, 1));

    dialogue::TypedText typed;
    typed.text.assign(script.begin(), script.end());
    for (int i = 0; i < 64; ++i) dialogue::step_typed_text(typed, font, layer, (i & 1) != 0);

    dialogue::MessageBoxLayout box;
    // The width ranges from 48 to 79; a byte of 40 gives 56.
    box.width = 48 + data[1] % 32;
    box.height = 40;
    box.lines = lines;
    box.line_count = lines.size();
    box.cursor = dialogue::ChoiceCursor{data[0], data[1], data[0]};
    (void)dialogue::render_message_box(font, std::nullopt, box);
    return 0;
}
