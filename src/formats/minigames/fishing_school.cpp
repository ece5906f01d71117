// The school of fish, the bite, the hooked fish and the line's tension, the
// water rings, the marks over the fish and the sea serpent.

#include <algorithm>

#include "formats/minigames/fishing_motion.hpp"
#include "formats/minigames/fishing_rod.hpp"

namespace kq::fishing {

namespace {

// Steps the fishing scene one frame at a time. step_school ages the rings and marks, adds fish,
// moves the school and then moves the hooked fish. try_bite takes a fish near the lure out of its
// school slot and copies it into `hooked`, where step_hooked_fish runs it through its own phases
// by commands and frame counts. Both kinds of fish use FishSlot, so a phase number has a meaning
// only together with the place that holds it: 10 is resting in the school but approaching on the
// hook. Rings, lure position, stamina and rod state are shared through FishingState.
constexpr std::int16_t kAppearing = 0;
constexpr std::int16_t kResting = 10;
constexpr std::int16_t kSwimming = 20;
constexpr std::int16_t kLeaving = 30;
// The hooked fish.
constexpr std::int16_t kApproaching = 10;
constexpr std::int16_t kNibbling = 20;
constexpr std::int16_t kOnTheHook = 40;
constexpr std::int16_t kPulling = 50;
constexpr std::int16_t kFleeing = 90;
constexpr std::int16_t kLanded = 100;

// Starts the count at -1 because the step functions raise phase_frames after their switch. A phase
// set during a step is therefore first handled at frame 0.
void set_phase(FishSlot& fish, std::int16_t phase) {
    fish.phase = phase;
    fish.phase_frames = -1;
}

// Null for a kind outside the table. The callers then fall back to a size and wait of 0 and to no
// interest in bait.
const WordRecord* word_record(const FishingData& data, std::size_t kind) {
    return kind < data.word_records.size() ? &data.word_records[kind] : nullptr;
}

std::int32_t as_i32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A new wait, and the fish rests.
void settle(FishSlot& fish, FishingHost& host, const FishingData& data) {
    const WordRecord* r = word_record(data, fish.kind);
    // With no record the wait is 0, so the next resting step picks a new target at once, unless
    // the stay has run out.
    fish.wait = r ? host.random_between(as_i32(r->wait_low), as_i32(r->wait_high)) : 0;
    set_phase(fish, kResting);
}

// Aimed at the point and turned around: it swims away from it.
void turn_away(FishSlot& fish, const vecmath::MathTables& math, const Vec3& point, std::int16_t phase) {
    aim_at(fish, math, point);
    // A full turn is 4096, so 2048 is half of one. It has to be added after aim_at, which
    // overwrites the angles.
    fish.angles[1] = gte::wrap32(std::int64_t{fish.angles[1]} + 2048);
    set_phase(fish, phase);
}

// Aimed at the tamer and turned by 1148..2948.
void turn_from_tamer(FishSlot& fish, FishingHost& host) {
    aim_at(fish, host.math, host.tamer_position());
    // The range is centred on 2048, straight away from the tamer, and spreads 900 (about 79
    // degrees) to either side.
    fish.angles[1] = gte::wrap32(std::int64_t{fish.angles[1]} + 1148 + host.draw() % 1801);
}

// Moves a copy, so the fish itself stays where it is.
Vec3 ahead(const FishSlot& fish, const vecmath::MathTables& math, std::int32_t step) {
    FishSlot probe = fish;
    swim_forward(probe, math, step);
    return probe.pos;
}

// Falls back to the origin when no point is found, so callers get a target even for a kind with
// fewer than three path points.
Vec3 swim_point(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot, std::uint8_t kind) {
    return pick_swim_point(state.paths, kind, host.game.custom_rng, host.camera, data, spot).value_or(Vec3{});
}

// Point `index` of the serpent's path on the water (the origin when it is
// not on the water plane).
Vec3 serpent_point(const FishingHost& host, const FishingSpot& spot, std::size_t index) {
    // The index is not checked here; callers compare it with the number of points first.
    const Point2 p = spot.points[index];
    const auto world = project_point(host.camera, {double(p[0]), double(p[1])});
    return world ? rounded(*world) : Vec3{};
}

// Searches round the ring of slots from the last one taken. It counts the fish but leaves `active`
// to new_fish, so the count and the flags agree only after both have run.
std::optional<std::size_t> take_slot(FishingState& state) {
    for (std::size_t i = 0; i < kFishSlots; ++i) {
        const std::size_t slot = static_cast<std::size_t>((state.fish_cursor + i) % kFishSlots);
        if (!state.fish[slot].active) {
            state.fish_cursor = slot;
            ++state.fish_count;
            return slot;
        }
    }
    return std::nullopt;
}

// A new fish of `kind` in a free slot: its size, its stay of 600..1200
// frames, invisible at first.
FishSlot* new_fish(FishingState& state, FishingHost& host, const FishingData& data, std::uint8_t kind) {
    const auto slot = take_slot(state);
    if (!slot) return nullptr;
    FishSlot& fish = state.fish[*slot];
    // A slot that became free still holds the old fish's fields, so it is reset before use.
    fish = FishSlot{};
    const WordRecord* r = word_record(data, kind);
    fish.size = r ? host.random_between(as_i32(r->size_low), as_i32(r->size_high)) : 0;
    fish.stay = static_cast<std::int32_t>(host.draw() % 601 + 600);
    fish.kind = kind;
    fish.active = 1;
    return &fish;
}

// Clears only the flag and the count. The other fields survive, and try_bite relies on that when
// it copies the fish afterwards.
void leave_school(FishingState& state, FishSlot& fish) {
    fish.active = 0;
    if (state.fish_count > 0) --state.fish_count;
}

// The kind whose share of the school lies furthest below its weight, the
// later kind on ties; kind 5 for an empty school.
std::uint8_t kind_to_spawn(const FishingState& state) {
    std::array<std::int64_t, kFishKinds> counts{};
    std::int64_t all = 0;
    for (const FishSlot& f : state.fish) {
        if (f.active && f.kind < kFishKinds) {
            ++counts[f.kind];
            ++all;
        }
    }
    std::uint8_t best = 0;
    std::int32_t best_score = 0;
    for (std::size_t k = 0; k < kFishKinds; ++k) {
        const std::int64_t weight = k < state.paths.size() ? state.paths[k].weight : 0;
        // A score of 100 means the share equals the weight read as a percentage. With 3 of 10
        // fish, weight 20 gives 30000 / 200 = 150 and weight 40 gives 75, so the second kind is
        // further behind and wins.
        std::int32_t score = vecmath::mips_div(gte::wrap32(counts[k] * 10000), gte::wrap32(all * weight));
        // Kind 0 is the first candidate whatever its score. The cap means that a later kind must
        // score 10001 or less to replace it.
        if (k == 0) score = std::min(score, 10001);
        if (k == 0 || score <= best_score) {
            best = static_cast<std::uint8_t>(k);
            best_score = score;
        }
    }
    return best;
}

// Fright at the last ring, or the way to a lure with the kind's bait.
void lure_check(FishingState& state, FishingHost& host, const FishingData& data, FishSlot& fish) {
    // Fright comes before bait: a fish near the newest ring leaves even if the lure holds what it
    // likes. The distance is taken to the ring, not to the lure.
    if (state.last_ripple) {
        const Ripple& ring = state.ripples[static_cast<std::size_t>(*state.last_ripple % kRipples)];
        if (distance_xz(host.math, fish.pos, ring.pos) <= state.lure_radius) {
            turn_away(fish, host.math, ring.pos, kLeaving);
            // Holds back new fish for the next 30 steps of the school, and the serpent with them.
            state.spawn_delay = 30;
            return;
        }
    }
    const WordRecord* r = word_record(data, fish.kind);
    if (!r || r->bait != state.bait_item) return;
    const std::int32_t d = distance_xz(host.math, fish.pos, state.lure_pos);
    // Up to 200 the fish is already in reach of try_bite, and from 600 on it does not notice the
    // lure.
    if (d < 201 || d > 599) return;
    aim_at(fish, host.math, state.lure_pos);
    // At distance 400 a fish of size 30 starts at min(50, 30, 50) = 30. The floor of 3 keeps a
    // tiny or negative size from stopping it or sending it backwards.
    fish.swim = std::min({d >> 3, std::max(fish.size, 3), 50});
    set_phase(fish, kSwimming);
}

void step_fish(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot, FishSlot& fish) {
    switch (fish.phase) {
        case kAppearing: {
            swim_forward(fish, host.math, 30);
            // Tested before the increase, so a fish starting at alpha 0 settles on its 16th step,
            // the one that brings it to 128.
            const bool settles = fish.alpha >= 120;
            fish.alpha = std::min(fish.alpha + 8, 128);
            if (settles) settle(fish, host, data);
            break;
        }
        case kResting:
            // The stay runs down only while resting; time spent appearing or swimming does not
            // shorten it.
            if (--fish.stay <= 0) {
                turn_away(fish, host.math, host.tamer_position(), kLeaving);
            } else if (--fish.wait <= 0) {
                const Vec3 target = swim_point(state, host, data, spot, fish.kind);
                const std::int32_t d = distance_xz(host.math, fish.pos, target);
                aim_at(fish, host.math, target);
                // The speed is an eighth of the distance because the swim then loses an eighth of
                // its speed a frame, which adds up to about the whole way. Size 0 gives speed 0,
                // and the fish settles again on the next step.
                fish.swim = std::max(std::min({d / 8, std::max(fish.size, 0), 50}), 0);
                set_phase(fish, kSwimming);
            } else {
                lure_check(state, host, data, fish);
            }
            break;
        case kSwimming:
            swim_forward(fish, host.math, fish.swim);
            fish.swim -= fish.swim >> 3;
            // The stop must come at 7: 7 >> 3 is 0, so a slower fish would lose no more speed and
            // would glide on without end.
            if (fish.swim <= 7)
                settle(fish, host, data);
            else
                lure_check(state, host, data, fish);
            break;
        case kLeaving:
            swim_forward(fish, host.math, 40);
            fish.alpha -= 8;
            // From full alpha 128 this takes 16 steps, after which the slot is free for another
            // fish.
            if (fish.alpha <= 0) leave_school(state, fish);
            break;
        default: break;
    }
}

// For the serpent `phase` is not one of the named phases but the index of the path point it is
// heading for. Once the index passes the last point, or when the spot has no record, it swims
// straight on and fades.
void step_serpent(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot,
                  FishSlot& serpent) {
    const FishingSpot* record = data.find_entry(spot);
    const std::size_t count = record ? record->points.size() : 0;
    if (serpent.phase >= 0 && static_cast<std::size_t>(serpent.phase) < count) {
        const Vec3 target = serpent_point(host, *record, static_cast<std::size_t>(serpent.phase));
        serpent.alpha = std::min(serpent.alpha + 8, 128);
        const Vec3 d = sub(target, serpent.pos);
        const std::int32_t want = vecmath::angle_length_2d(host.math, d[0], 0, d[2])[1];
        // Brings the difference into -2048..2047 so that the serpent turns the short way round.
        // From 100 to 4000 the raw difference is 3900, which becomes -196 and is then limited to
        // -128 a frame.
        const std::int32_t diff =
            static_cast<std::int32_t>((((std::int64_t{want} - serpent.angles[1]) % 4096 + 4096 + 2048) % 4096) - 2048);
        serpent.angles[1] = gte::wrap32(std::int64_t{serpent.angles[1]} + std::clamp(diff, -128, 128));
        // Gains 10 when the heading already matched and loses 10 while turning, so it slows down
        // in bends.
        serpent.swim = std::clamp(serpent.swim - 10 + (diff == 0 ? 20 : 0), 0, 50);
        swim_forward(serpent, host.math, serpent.swim);
        const std::int32_t left = distance_xz(host.math, serpent.pos, target);
        // The minimum of 10 lets a serpent that turned itself to a standstill still count as
        // having arrived when it is close.
        if (std::max(serpent.swim, 10) >= left) {
            ++serpent.phase;
            // At most 50 is left here, so it sets off for the next point at a speed of 1 to 5.
            serpent.swim = std::max(left / 10, 1);
        }
        push_trail(state, serpent.angles);
        return;
    }
    // No angles are pushed to the trail from here on, so the body keeps its last shape while it
    // fades.
    serpent.swim = std::min(serpent.swim + 10, 50);
    swim_forward(serpent, host.math, serpent.swim);
    serpent.alpha -= 8;
    if (serpent.alpha <= 0) leave_school(state, serpent);
}

void spawn(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    const std::uint8_t kind = kind_to_spawn(state);
    FishSlot* fish = new_fish(state, host, data, kind);
    if (!fish) return;
    fish->pos = swim_point(state, host, data, spot, kind);
    // A second, separate draw: the first point is where the fish appears, this one only gives its
    // heading.
    aim_at(*fish, host.math, swim_point(state, host, data, spot, kind));
}

void spawn_serpent(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    const FishingSpot* record = data.find_entry(spot);
    // The two values hold an hour times 100, so 630 stands for hour 6. The fallback 9999 gives 99,
    // which no clock hour matches.
    const Point2 hours = record ? record->point : Point2{9999, 9999};
    const std::int32_t hour = host.game.clock.hour;
    if (hours[0] / 100 != hour && hours[1] / 100 != hour) return;
    // Ordinary fish stop coming at a count of 32, while the serpent still passes this test at 32.
    // The hooked fish is tested separately because it is no longer in the school.
    if (serpent_present(state) || state.hooked.active || state.fish_count > 32) return;
    FishSlot* serpent = new_fish(state, host, data, kSerpentKind);
    if (!serpent || !record || record->points.empty()) return;
    serpent->pos = serpent_point(host, *record, 0);
    // It starts on point 0, so point 1 is its first target. On a path of one point it begins to
    // fade at once.
    serpent->phase = 1;
    if (record->points.size() >= 2) aim_at(*serpent, host.math, serpent_point(host, *record, 1));
}

// Whether the point 300 ahead of the fish lies in the picture over water.
bool heading_to_water(const FishingHost& host, const FishingData& data, std::int16_t spot, const FishSlot& fish) {
    return over_water(host, data, spot, ahead(fish, host.math, 300));
}

// One frame of the fight. A fish on the hook drifts slowly and now and then decides to pull or
// flee; a pulling fish swims at full speed, tires, and returns to the hook when its time is up.
void on_the_line(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    FishSlot& fish = state.hooked;
    const std::int32_t ring = gte::wrap32(std::int64_t{fish.size} * 4096 / 120);
    if (fish.phase == kPulling) {
        // One point goes every second frame, and the fish tires only while it pulls.
        if (fish.phase_frames % 2 == 0)
            state.stamina = std::clamp(state.stamina - 1, 0, std::max(state.stamina_max, 0));
        if (host.chance(11)) host.push_sound(8, 6);
        spawn_ripple(state, host.game.custom_rng, fish.pos, ring);
        state.lure_radius = 700;
    } else {
        if (host.chance(11)) host.push_sound(8, 5);
        if (host.chance(10)) turn_from_tamer(fish, host);
        if ((host.draw() & 3) == 0) {
            const std::int32_t half = fish.size / 2;
            const Vec3 jitter = {host.random_between(-half, half), 0, host.random_between(-half, half)};
            spawn_ripple(state, host.game.custom_rng, add(fish.pos, jitter), ring);
            spawn_ripple(state, host.game.custom_rng, fish.pos, half);
            state.lure_radius = 700;
        }
    }
    // Tries new headings until the way ahead is over water. After 30 failures it keeps the last
    // one, so the loop ends even where little water is in view.
    for (int tries = 0; tries < 30 && !heading_to_water(host, data, spot, fish); ++tries) {
        aim_at(fish, host.math, swim_point(state, host, data, spot, fish.kind));
    }
    std::int32_t step = fish.swim;
    // A swim of 40 moves 5 a frame, or 2 once stamina is down to a tenth of its maximum.
    if (fish.phase == kOnTheHook) step = state.stamina > state.stamina_max / 10 ? step / 8 : step / 15;
    // The lure is moved along the fish's heading and the fish is then placed on it, so the two
    // cannot drift apart during the fight.
    state.lure_pos = ahead(FishSlot{.pos = state.lure_pos, .angles = fish.angles}, host.math, step);
    fish.pos = state.lure_pos;

    if (fish.phase == kOnTheHook) {
        // Forces a decision when reel_frames is -1 and on every third frame from 61 on, starting
        // at 63. Otherwise there is a 2 in 20 chance, and that random number is drawn only in this
        // case.
        const bool at_once = state.reel_frames == -1 || (state.reel_frames >= 61 && state.reel_frames % 3 == 0);
        if (!at_once && host.draw() % 20 >= 2) return;
        const std::uint32_t v = host.draw() & 4095;
        const std::int64_t most = state.stamina_max < 2 ? 1 : state.stamina_max;
        // The chance to pull is the share of stamina left: 200 of 300 gives 2730 of 4096, about
        // two thirds. At stamina 0 the fish no longer pulls.
        if (std::int64_t{v} < std::int64_t{state.stamina} * 4096 / most) {
            turn_from_tamer(fish, host);
            fish.swim = static_cast<std::int32_t>(20 + host.draw() % 31);
            // bite_time is reused here as the length of the pull, 9 to 19 frames.
            state.bite_time = static_cast<std::int32_t>(9 + host.draw() % 11);
            set_phase(fish, kPulling);
        } else if (state.rod_state != kRodFight) {
            step_hooked_fish(state, host, data, spot, kFlee);
        }
        return;
    }
    if (state.rod_state != kRodFight) {
        step_hooked_fish(state, host, data, spot, kFlee);
    } else if (fish.phase_frames >= state.bite_time) {
        state.hook_set = 1;
        set_phase(fish, kOnTheHook);
    }
}

void gauge_colour(FishingState& state) {
    // White while the line is slack, toward red as it tightens.
    const std::int64_t limit = std::max(state.tension_limit, 1);
    // Negative tension counts as slack and shows white. Half the limit gives 127, so the colour is
    // {255, 128, 128}. The limit is at least 1 to keep the division valid.
    const std::int64_t taut = std::clamp<std::int64_t>(state.tension, 0, limit) * 255 / limit;
    const auto rest = static_cast<std::uint8_t>(255 - taut);
    state.gauge_colour = {255, rest, rest};
}

}  // namespace

// Height is left out, so the fish stays level. All three angles are replaced.
void aim_at(FishSlot& fish, const vecmath::MathTables& tables, const Vec3& point) {
    const Vec3 d = sub(point, fish.pos);
    fish.angles = vecmath::angle_length_2d(tables, d[0], 0, d[2]);
}

// Forward is the z axis turned by the fish's angles. Only the position changes.
void swim_forward(FishSlot& fish, const vecmath::MathTables&, std::int32_t step) {
    const gte::FixedMatrix r =
        vecmath::rot_matrix_yxz(gte::AngleTriple::of(fish.angles[0], fish.angles[1], fish.angles[2]));
    fish.pos = add(fish.pos, gte::apply_matrix(r, {0, 0, step}));
}

void swim_toward(FishSlot& fish, const vecmath::MathTables& tables, const Vec3& point) {
    const std::int32_t d = distance_xz(tables, fish.pos, point);
    // Closer than 4 the fish keeps its place and heading; further out the step is capped by the
    // distance, so it does not overshoot.
    if (d < 4) return;
    aim_at(fish, tables, point);
    swim_forward(fish, tables, std::min(d, 10));
}

void push_trail(FishingState& state, const Vec3& angles) {
    // The ranges overlap, so the copy has to run from the back. The oldest angles drop out and the
    // newest go to the front.
    std::copy_backward(state.serpent_trail.begin(), state.serpent_trail.end() - 1, state.serpent_trail.end());
    state.serpent_trail[0] = angles;
}

// Looks at the school only; a serpent on the hook is not found here.
bool serpent_present(const FishingState& state) {
    return std::any_of(state.fish.begin(), state.fish.end(),
                       [](const FishSlot& f) { return f.active && f.kind == kSerpentKind; });
}

void spawn_ripple(FishingState& state, game_state::CustomRandom& rng, const Vec3& pos, std::int32_t size) {
    // With every slot taken the call changes nothing: the last ring and the lure radius stay as
    // they were and no random numbers are drawn.
    if (state.ripple_count >= kRipples) return;
    for (std::size_t i = 0; i < kRipples; ++i) {
        const std::size_t slot = static_cast<std::size_t>((state.ripple_cursor + i) % kRipples);
        Ripple& ring = state.ripples[slot];
        if (ring.active) continue;
        state.ripple_cursor = slot;
        ++state.ripple_count;
        const std::int64_t dx = std::int64_t{rng.next() % 3} - 1;
        const std::int64_t dz = std::int64_t{rng.next() % 3} - 1;
        ring = Ripple{.still = 0,
                      .pos = {gte::wrap32(pos[0] + dx), 0, gte::wrap32(pos[2] + dz)},
                      .age = 0,
                      .frame = 0,
                      .size = size,
                      .active = 1};
        // The newest ring is the one that frightens fish in lure_check, and it replaces any
        // earlier one in that role.
        state.last_ripple = slot;
        state.lure_radius = 700;
        return;
    }
}

void age_ripples(FishingState& state) {
    for (Ripple& ring : state.ripples) {
        if (!ring.active) continue;
        if (ring.still != 0 || ring.age >= 10) {
            ring.active = 0;
            if (state.ripple_count > 0) --state.ripple_count;
            continue;
        }
        // Ages 0 to 9 give frames 1, 1, 2, 2 up to 5, 5; the step after that frees the slot.
        ring.frame = ring.age / 2 + 1;
        ++ring.age;
    }
    // Once the ring has gone it must be forgotten, or fish would go on fleeing from an empty slot.
    if (state.last_ripple && !state.ripples[static_cast<std::size_t>(*state.last_ripple % kRipples)].active)
        state.last_ripple.reset();
}

void show_marker(FishingState& state, std::int32_t mark, const Vec3& pos) {
    const auto active =
        std::count_if(state.markers.begin(), state.markers.end(), [](const Marker& m) { return m.active; });
    // When all marks are in use the new one is dropped, and no running mark is cut short.
    if (active >= static_cast<std::ptrdiff_t>(kMarkers)) return;
    for (std::size_t i = 0; i < kMarkers; ++i) {
        const std::size_t slot = static_cast<std::size_t>((state.marker_cursor + i) % kMarkers);
        if (state.markers[slot].active) continue;
        state.marker_cursor = slot;
        state.markers[slot] = {pos, mark, 10, 1};
        return;
    }
}

std::optional<Vec3> pick_swim_point(std::vector<FishKind>& paths, std::uint8_t kind, game_state::CustomRandom& rng,
                                    const map::MapCamera& camera, const FishingData& data, std::int16_t spot) {
    // Three different points are needed; with fewer, the loops that redraw equal indices could not
    // end.
    if (kind >= paths.size() || paths[kind].points.size() < 3) return std::nullopt;
    std::vector<Point2>& points = paths[kind].points;
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(points.size(), UINT32_MAX));
    const std::int32_t half_w = camera.width / 2;
    const std::int32_t half_h = camera.height / 2;
    // A picture whose water the points never reach gives up after 64 draws.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::array<std::uint32_t, 3> index{};
        index[0] = rng.next() % count;
        do index[1] = rng.next() % count;
        while (index[1] == index[0]);
        do index[2] = rng.next() % count;
        while (index[2] == index[0] || index[2] == index[1]);
        std::array<Point2, 3> corner{};
        for (std::size_t k = 0; k < 3; ++k) {
            Point2& p = points[index[k]];
            // The clamped point is written back into the path, so later calls see it pulled in to
            // this picture's bounds.
            p = {std::clamp(p[0], -half_w, half_w), std::clamp(p[1], -half_h, half_h)};
            corner[k] = p;
        }
        const std::int64_t u = rng.next() % 4097;
        const std::int64_t v = rng.next() % 4097;
        Point2 q{};
        for (std::size_t axis = 0; axis < 2; ++axis) {
            // Mixes two corners, then mixes the result with the third, with 4096 as one. For u =
            // 1024 and corners at 100 and 200 this gives 175.
            const std::int64_t ab = (u * corner[0][axis] + (4096 - u) * corner[1][axis]) >> 12;
            q[axis] = gte::wrap32((v * corner[2][axis] + (4096 - v) * ab) >> 12);
        }
        if (std::abs(std::int64_t{q[0]}) > half_w || std::abs(std::int64_t{q[1]}) > half_h) continue;
        if (!data.in_water(spot, q, half_h)) continue;
        // The point is measured from the middle of the picture, while the projection takes it from
        // the corner, hence the added halves.
        const auto world = project_point(camera, {double(q[0]) + half_w, double(q[1]) + half_h});
        if (!world) continue;
        return rounded(*world);
    }
    return std::nullopt;
}

// Changes the tension by one frame and reports whether the fight goes on. At the lower limit the
// fish gets away; at the upper one the line holds for some frames before it breaks.
std::int32_t reel_tension(FishingState& state, bool reeling, bool pulling, std::int32_t size) {
    const std::int64_t s = std::min<std::uint32_t>(static_cast<std::uint32_t>(size), 300);
    const bool small = size < 50;
    std::int64_t change = -166;
    if (reeling && pulling)
        change = small ? 166 : (s * 334 - 16575) / 250 + 166;
    else if (reeling)
        change = small ? 71 : (s * 54 - 2575) / 250 + 71;
    else if (pulling)
        change = small ? 41 : (s * 42 - 1975) / 250 + 41;
    const std::int64_t limit = state.tension_limit;
    state.tension = static_cast<std::int32_t>(std::clamp<std::int64_t>(state.tension + change, -limit, limit));
    gauge_colour(state);
    if (state.tension == -limit) return kFishGotAway;
    if (state.tension < limit) {
        state.limit_frames = 0;
        return kTensionGoesOn;
    }
    // Frames the line can stay at the limit: 14 for a small fish, 9 at size 150 and 4 from size
    // 300 on.
    const std::int64_t frames = small ? 14 : 14 - 5 * (((2 * s + 24) * 1049) >> 18);
    // Compared before the count goes up, so with 14 frames the line breaks on the 15th call in a
    // row at the limit. A single call below the limit starts the count again.
    const bool broke = state.limit_frames == frames;
    state.limit_frames = gte::wrap32(std::int64_t{state.limit_frames} + 1);
    return broke ? kLineBroke : kTensionGoesOn;
}

// The first fish in slot order that passes its draw takes the bait and ends the search. Chances
// are in percent.
bool try_bite(FishingState& state, FishingHost& host, const FishingData& data) {
    for (FishSlot& fish : state.fish) {
        if (!fish.active || distance_xz(host.math, state.lure_pos, fish.pos) > 200) continue;
        std::int32_t mark = 47;
        std::uint32_t chance = 20;
        if (fish.kind == kSerpentKind) {
            if (host.frame % 8 != 0) continue;
        } else {
            // Fish that are still appearing or already leaving do not bite.
            if (host.frame % 20 != 0 || (fish.phase != kResting && fish.phase != kSwimming)) continue;
            chance = 0;
            if (state.bait_item >= 38 && state.bait_item <= 70) {
                // The table has one row of six kinds for each bait from 38 on: bait 40 and kind 3
                // read entry 15. A bait outside the range or an entry past the end leaves the
                // chance at 0.
                const std::size_t at = std::size_t{state.bait_item - 38u} * 6 + fish.kind;
                if (fish.kind < kFishKinds && at < data.byte_table.size()) chance = data.byte_table[at];
            }
            mark = chance > 0 ? 47 : 48;
        }
        // Shown before the draw, so a fish that refuses gets its mark too. A successful bite
        // clears all marks.
        show_marker(state, mark, fish.pos);
        if (host.draw() % 100 >= chance) continue;

        for (Marker& m : state.markers) m.active = 0;
        leave_school(state, fish);
        // The copy is taken after the slot was released, so it arrives inactive and must be
        // switched on again.
        state.hooked = fish;
        state.hooked.active = 1;
        aim_at(state.hooked, host.math, state.lure_pos);
        set_phase(state.hooked, kApproaching);
        state.hook_fled = 0;
        const bool big = fish.size >= 150;
        state.bite_time = static_cast<std::int32_t>(host.draw() % 21 + (big ? 40 : 20));
        state.patience = big ? 60 : 30;
        // The fish starts 100 below its maximum: size 100 gives 250 of 350.
        state.stamina = gte::wrap32(std::int64_t{fish.size} + 150);
        state.stamina_max = gte::wrap32(std::int64_t{fish.size} + 250);
        state.fight_delay = 0;
        state.hook_set = 0;
        state.rod_state = kRodNibble;
        state.state_frames = -1;
        return true;
    }
    return false;
}

// Command 0 advances the fish by a frame. The other commands only change its state and return, so
// a flight ordered from inside a step does not move the fish twice.
void step_hooked_fish(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot,
                      std::int32_t command) {
    FishSlot& fish = state.hooked;
    // While a panel is open commands are dropped as well, not kept for later.
    if (fish.active != 1 || state.panel) return;
    switch (command) {
        case 0: break;
        case kFlee:
            state.hook_fled = 1;
            state.float_anim = 7;
            state.float_anim_frame = 0;
            turn_away(fish, host.math, host.tamer_position(), kFleeing);
            return;
        case kHook:
            state.hook_set = 1;
            set_phase(fish, kOnTheHook);
            return;
        case kTakeOff: fish.active = 0; return;
        case kLandSerpent: set_phase(fish, kLanded); return;
        default: return;
    }

    switch (fish.phase) {
        case kApproaching:
            // The bait is used up at this moment, whether or not the fish is hooked afterwards.
            if (fish.phase_frames == state.bite_time) {
                step_float_anim(state, host, 11);
                state.bait_eaten = 1;
                host.consume_bait(state.bait_slot);
                set_phase(fish, kNibbling);
                break;
            }
            if (fish.size >= 150) {
                // A smaller fish moves the float only while at least 20 frames remain: with
                // bite_time 30 the last chance is at frame 10. A big fish may do so right up to
                // the bite.
                if (host.chance(20)) step_float_anim(state, host, 12);
            } else if (std::int64_t{state.bite_time} - fish.phase_frames > 19 && host.chance(20)) {
                step_float_anim(state, host, 2);
            }
            swim_toward(fish, host.math, state.lure_pos);
            break;
        case kNibbling:
            swim_toward(fish, host.math, state.lure_pos);
            // Without a hook command within `patience` frames, 30 or 60 by size, the fish is lost.
            if (fish.phase_frames >= state.patience) step_hooked_fish(state, host, data, spot, kFlee);
            break;
        case kOnTheHook:
        case kPulling: on_the_line(state, host, data, spot); break;
        case kFleeing:
            swim_forward(fish, host.math, 40);
            fish.alpha -= 8;
            // The fish left the school's count when it bit, so only its flag is cleared here.
            if (fish.alpha <= 0) fish.active = 0;
            break;
        case kLanded: {
            // A landed fish heads for the origin by up to 50 a frame, without overshooting it.
            const std::int32_t d = distance_xz(host.math, fish.pos, {});
            aim_at(fish, host.math, {});
            swim_forward(fish, host.math, std::min(d, 50));
            spawn_ripple(state, host.game.custom_rng, fish.pos, gte::wrap32(std::int64_t{fish.size} * 4096 / 120));
            state.lure_radius = 700;
            if (host.draw() % 10 <= 4) host.push_sound(8, 6);
            break;
        }
        default: break;
    }
    fish.age = gte::wrap32(std::int64_t{fish.age} + 1);
    fish.phase_frames = gte::wrap32(std::int64_t{fish.phase_frames} + 1);
    if (state.fight_delay > 0) --state.fight_delay;
    // step_serpent records the trail for a serpent in the school; on the hook it has to be done
    // here.
    if (fish.kind == kSerpentKind) push_trail(state, fish.angles);
}

// Rings are aged before the fish move, so no fish is frightened by one that ended this frame. New
// fish are added before the loop and take their first step at once.
void step_school(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot) {
    if (state.panel) return;
    age_ripples(state);
    for (Marker& m : state.markers) {
        if (m.active && --m.frames <= 0) m.active = 0;
    }
    state.school_frame = gte::wrap32(std::int64_t{state.school_frame} + 1);
    if (state.spawn_delay > 0)
        --state.spawn_delay;
    else if (state.fish_count < 32)
        spawn(state, host, data, spot);
    if (state.spawn_delay < 1 && host.frame % 20 == 0) spawn_serpent(state, host, data, spot);
    for (FishSlot& fish : state.fish) {
        if (!fish.active) continue;
        if (fish.kind == kSerpentKind)
            step_serpent(state, host, data, spot, fish);
        else
            step_fish(state, host, data, spot, fish);
        fish.age = gte::wrap32(std::int64_t{fish.age} + 1);
        fish.phase_frames = gte::wrap32(std::int64_t{fish.phase_frames} + 1);
    }
    // The hooked fish goes last and is stepped even when the school is empty.
    step_hooked_fish(state, host, data, spot, 0);
}

// Builds the body from the head backwards: each of the five segments starts where the previous one
// ended and uses an older entry of the trail, so the tail follows the turns the head made.
std::vector<SerpentSegment> serpent_segments(const FishingState& state, const FishingData& data) {
    std::vector<SerpentSegment> out;
    const auto segments = [&](const FishSlot& serpent) {
        Vec3 start = serpent.pos;
        for (std::uint32_t i = 0; i < 5; ++i) {
            const Vec3& t = state.serpent_trail[i];
            // The half turn makes the segments run back from the head, against the swimming
            // direction.
            const gte::FixedMatrix r = vecmath::rot_matrix_yxz(gte::AngleTriple::of(-t[0], t[1] + 2048, t[2]));
            out.push_back({i, {r.m, start}});
            // Without a vector the segment has no length, and the next one starts at the same
            // place.
            const Vec3 offset = i < data.vectors.size() ? data.vectors[i] : Vec3{};
            const Vec3 step = gte::apply_matrix(r, offset);
            for (std::size_t k = 0; k < 3; ++k) start[k] = gte::sat16(std::int64_t{start[k]} + step[k]);
        }
    };
    for (const FishSlot& f : state.fish) {
        if (f.active && f.kind == kSerpentKind) segments(f);
    }
    // A hooked serpent is no longer in a school slot, so it needs its own test to be drawn.
    if (state.hooked.active && state.hooked.kind == kSerpentKind) segments(state.hooked);
    return out;
}

}  // namespace kq::fishing
