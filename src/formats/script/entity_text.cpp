/*
 * Parses scripted pad input and advances the per-frame state of floating texts and bursts.
 * `parse_walk_script` splits the steps and hands the pad part to `parse_pad_button`; the first bad
 * piece ends the parse. `step_texts` and `step_burst` change their argument in place and keep
 * their state there, so a call counts as one frame.
 */
#include "formats/script/entity_text.hpp"

#include <algorithm>
#include <string>

#include "base/number.hpp"

namespace kq::entity_text {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

Result<std::uint16_t> parse_pad_button(std::string_view text) {
    std::uint16_t bits = 0;
    while (true) {
        const std::size_t plus = text.find('+');
        // Without a '+', `plus` is npos and substr takes the whole rest; a trailing '+' leaves an
        // empty word, which fails.
        const std::string word = lower(text.substr(0, plus));
        const auto known = std::ranges::find(kPadWords, std::string_view(word), &PadWord::word);
        if (known == kPadWords.end()) return invalid_data("unknown pad button {}", word);
        bits |= known->bits;
        if (plus == std::string_view::npos) return bits;
        text.remove_prefix(plus + 1);
    }
}

Result<std::vector<WalkStep>> parse_walk_script(std::string_view text) {
    std::vector<WalkStep> steps;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view step = text.substr(0, comma);
        const std::size_t colon = step.find(':');
        if (colon == std::string_view::npos) return invalid_data("walk step {} is not PAD:TICKS", step);
        const auto ticks = number::parse_decimal<std::uint32_t>(step.substr(colon + 1));
        if (!ticks) return invalid_data("walk step {} has a bad tick count", step);
        KQ_TRY(const std::uint16_t pad, parse_pad_button(step.substr(0, colon)));
        steps.push_back(WalkStep{pad, *ticks});
        if (comma == std::string_view::npos) return steps;
        text.remove_prefix(comma + 1);
    }
}

std::vector<TextDrawItem> step_texts(EntityTexts& texts) {
    std::vector<TextDrawItem> items;
    for (TextGroup& group : texts) {
        if (group.active.empty()) continue;
        std::size_t i = 0;
        while (i < group.active.size()) {
            const std::uint8_t number = group.active[i];
            if (number >= kSlots || !group.slots[number].used) break;
            TextSlot& slot = group.slots[number];
            // Starting from 0, the offset is down to -20 at age 5, back at 0 at age 10, and rests
            // at -4 from age 19.
            if (slot.age < kBounce.size()) slot.offset += kBounce[slot.age];
            TextDrawItem item{slot.payload, slot.offset, slot.style, false, 0};
            if (slot.palette >= 1 && slot.palette <= kTextColours.size()) {
                item.has_colour = true;
                item.colour = kTextColours[slot.palette - 1u];
            }
            items.push_back(item);
            ++slot.age;
            if (slot.age >= kTextDoneAge) {
                slot = TextSlot{};
                // Erasing moves the next entry to index i, so the loop goes on without stepping
                // it.
                group.active.erase(group.active.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A text whose age turns 11 no longer stops the walk, so the next one is drawn in that
            // same frame.
            if (slot.age < kTextGapAge) break;
            ++i;
        }
        if (group.active.empty()) group = TextGroup{};
    }
    return items;
}

bool is_idle(const EntityTexts& texts) {
    return std::ranges::all_of(texts, [](const TextGroup& group) { return group.active.empty(); });
}

bool step_burst(Burst& burst) {
    const std::uint8_t a = burst.counter;
    std::int32_t b = a < 31 ? 1 : a < 61 ? 2 : a < 121 ? 3 : a < 181 ? 2 : 1;
    // From 0 the corner reaches -200 on count 12, the seventh growth, which makes a 400 by 400
    // rectangle round the origin. The step is negated here too, so counts 0 and 1 add -1 and +1.
    if (a % 2 == 0) {
        burst.rect.x = static_cast<std::int16_t>(std::max(burst.rect.x - 32, -200));
        burst.rect.y = static_cast<std::int16_t>(std::max(burst.rect.y - 32, -200));
        burst.rect.width = static_cast<std::int16_t>(-2 * burst.rect.x);
        burst.rect.height = static_cast<std::int16_t>(-2 * burst.rect.y);
        b = -b;
    }
    burst.accumulator += b;
    burst.counter = static_cast<std::uint8_t>(a + 1);
    // Starting at count 0, 209 calls give true and count 209 the first false; the counter has
    // already moved on by then.
    const bool going = a < 209 || a > 254;
    if (!going) burst.accumulator = 0;
    return going;
}

}  // namespace kq::entity_text
