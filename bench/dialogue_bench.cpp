// Drawing a full-screen message window with four lines of text and turning
// it into RGBA8, as the scene does in frames where a text box changes.
#include <benchmark/benchmark.h>

#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"
#include "support/font_builder.hpp"

namespace {

using namespace kq;

// Each line's bytes end with the pair 13, 1, except the last, which ends with a single 0. The
// tints hold one entry per line, so a change in the number of lines must also reach line_count and
// line_tints.
dialogue::MessageBoxLayout four_lines() {
    dialogue::MessageBoxLayout layout;
    layout.width = 320;
    layout.height = 240;
    const char* lines[] = {"The rain has stopped at last.", "Shall we walk to the old mill?",
                           "Your partner looks hungry.", "Feed it before we go."};
    for (const char* l : lines) {
        dialogue::Bytes line = text::ascii_to_sjis(l);
        line.insert(line.end(), {13, 1});
        layout.lines.push_back(line);
    }
    // The loop has just added two bytes to every line, so cutting two off the last one cannot
    // underflow; the 0 then takes their place.
    layout.lines.back().resize(layout.lines.back().size() - 2);
    layout.lines.back().push_back(0);
    layout.line_count = 4;
    layout.cursor = dialogue::ChoiceCursor{2, 1, 20};
    layout.line_tints = std::vector<std::uint64_t>{0, 1, 2, 3};
    return layout;
}

void BM_MessageWindowToRgba8(benchmark::State& state) {
    const font::Font font = test::synthetic_font();
    const dialogue::MessageBoxLayout layout = four_lines();
    dialogue::WindowCorners corners{};
    corners.fill(0x8421);
    for (auto _ : state) {
        // The render returns a new byte buffer on each pass, so its allocation and release are
        // part of the measured time.
        dialogue::Bytes rgba = dialogue::render_message_box(font, corners, layout);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageWindowToRgba8)->Unit(benchmark::kMicrosecond);

void BM_CanvasToRgba8(benchmark::State& state) {
    dialogue::Canvas canvas(320, 240);
    // Filled once, before the loop, so only the conversion is timed.
    dialogue::fill_rect(canvas, {0, 0, 320, 240}, 0, true);
    for (auto _ : state) {
        dialogue::Bytes rgba = dialogue::canvas_to_rgba8(canvas);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_CanvasToRgba8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
