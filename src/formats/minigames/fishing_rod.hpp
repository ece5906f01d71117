#pragma once
// One frame of fishing: the rod's state machine (taking the rod out,
// choosing the bait, aiming, charging and releasing the cast, the lure's
// flight, the wait with the float in the water, the nibble, the strike, the
// fight, landing the catch, putting the rod away), the school of fish with
// the bite, the hooked fish and the line's tension, the water rings and the
// marks over the fish, and the sea serpent. Everything works on the
// `FishingState` and reaches the scene only through a `FishingHost`.
//
// Pad bits: 0x1000 up, 0x2000 right, 0x4000 down, 0x8000 left, 0x40 Cross
// (cast, strike, reel, close a message), 0x20 Circle (look around), 0x10
// Triangle (back).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/minigames/fishing.hpp"
#include "formats/psx/vecmath.hpp"

namespace kq::fishing {

// A sound the scene is asked to play: its kind (8 fishing, 0 menus) and code.
struct SoundRequest {
    std::uint8_t kind = 0;
    std::uint8_t code = 0;

    bool operator==(const SoundRequest&) const = default;
};

// A bone of the tamer: its world position and its rotation as the three
// angles of `gte::rot_matrix`.
struct HandPose {
    Vec3 position{};
    Vec3 angles{};

    bool operator==(const HandPose&) const = default;
};

// The tamer's bones that fishing reads.
inline constexpr std::uint32_t kMenuBone = 1;
inline constexpr std::uint32_t kHandBone = 6;
inline constexpr std::uint32_t kGripBone = 9;

// The context of one fishing frame: the game state, the scene's sound
// requests, the map camera and its scroll, the table math, the item tables
// and the font, the frame's pads, and the tamer (its animations, bones,
// position and heading), which the scene supplies.
class FishingHost {
public:
    FishingHost(game_state::GameState& game, std::vector<SoundRequest>& sounds, const map::MapCamera& camera,
                std::array<std::uint32_t, 2>& scroll, const vecmath::MathTables& math,
                const item_box::ItemBoxTables& items, const font::Font& font)
        : game(game), sounds(sounds), camera(camera), scroll(scroll), math(math), items(items), font(font) {}
    virtual ~FishingHost() = default;
    FishingHost(const FishingHost&) = delete;
    FishingHost& operator=(const FishingHost&) = delete;

    game_state::GameState& game;
    std::vector<SoundRequest>& sounds;
    const map::MapCamera& camera;
    std::array<std::uint32_t, 2>& scroll;
    const vecmath::MathTables& math;
    const item_box::ItemBoxTables& items;
    const font::Font& font;
    std::uint32_t frame = 0;
    std::uint16_t pressed = 0;
    std::uint16_t held = 0;
    std::uint16_t prev_held = 0;

    // The tamer, on the scene's side.
    // Starts animation n; false when the tamer has none of that number.
    virtual bool start_anim(std::uint32_t n) = 0;
    virtual bool anim_playing() = 0;
    virtual bool anim_finished() = 0;
    // Lets a held animation run on to its end.
    virtual void release_anim_hold() = 0;
    virtual HandPose bone_pose(std::uint32_t bone) = 0;
    virtual Vec3 tamer_position() = 0;
    virtual std::int32_t tamer_heading() = 0;
    virtual void set_tamer_heading(std::int32_t heading) = 0;
    // One trace line, without its newline.
    virtual void log(std::string_view line) = 0;

    // Starts tamer animation n, or prints "kq-game: fishing anim 0x{:x}".
    void play_anim(std::uint32_t n);
    HandPose hand_pose(std::uint32_t bone) { return bone_pose(bone); }
    // Scrolls toward the point's image when it lies farther than the
    // margins from the screen's centre: step 0 jumps there, a step of 16 or
    // 32 moves at most that many pixels this frame. True while it scrolls;
    // false when the point does not project or nothing changes.
    bool follow_camera(std::int32_t step, const Vec3& point, std::int32_t margin_x, std::int32_t margin_y);
    // 5 pixels a frame in the held d-pad directions, kept in the picture.
    void scroll_by_pad();
    // The point's view-plane coordinates (relative to the picture's centre).
    std::optional<map::Vec2d> project_lure(const Vec3& point) const;
    // Whether a view-plane point lies within the picture.
    bool in_view(double x, double y) const;
    Bytes item_name(std::uint8_t item) const;
    // One draw of the fishing generator.
    std::uint32_t draw() { return game.custom_rng.next(); }
    // a when a equals b, else the smaller plus a draw modulo |a - b| + 1.
    std::int32_t random_between(std::int32_t a, std::int32_t b);
    // A 1 in n chance.
    bool chance(std::uint32_t n) { return draw() % n == 0; }
    // One of the item in the bag slot is used up.
    void consume_bait(std::uint8_t slot);
    void turn_tamer(std::int32_t delta);
    // Opens the bait menu at the tamer's bone 1 (none when the bag holds no
    // bait: "Fishing: no food for bait").
    void open_bait_menu(FishingState& state);
    void push_sound(std::uint8_t kind, std::uint8_t code) { sounds.push_back({kind, code}); }
};

// ---------------------------------------------------------------------------
// The frame and the rod

// What one frame did.
struct FrameOutcome {
    bool rod_was_out = false;     // the field logic skips this frame
    bool serpent_caught = false;  // the scene raises its serpent flag
    bool put_away = false;        // the rod was put away this frame
};

// One frame of fishing with the frame's pads: the message panel, the bait
// menu, the rod, the rod's pose and the school; a trace line for a changed
// rod state ("Fishing: rod state 0x{:x}"), for the rod put away ("Fishing:
// the rod put away", the clock runs again) and for the serpent's catch
// ("Fishing: Wavrusk caught").
FrameOutcome update(FishingState& state, FishingHost& host, std::uint16_t pressed, std::uint16_t held);

// One step of the rod's state machine.
void step_rod(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot);
// The rod's five joints from the tamer's grip, bent by the line's tension.
void pose_rod(FishingState& state, FishingHost& host);

// Transitions of the rod.
void return_line(FishingState& state, FishingHost& host);
void reel_in(FishingState& state, FishingHost& host);
void lure_landed(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot);
void release_cast(FishingState& state, FishingHost& host);
void finish(FishingState& state);
// One frame of the float's animation, or a command starting one (2 a
// nibble, 4 back to the hand, 7 the float lands, 11 and 12 a bite).
void step_float_anim(FishingState& state, FishingHost& host, std::optional<std::int32_t> command);

// The message panel: the first `count` of `lines` (at most four), shown at
// the world point `focus`.
void show_message(FishingState& state, std::span<const Bytes> lines, std::size_t count, const Vec3& focus);
// Counts the panel's frames; Cross closes it from its 10th frame on,
// Triangle at once, with the sound (0, 3). True when it closed.
bool step_message(FishingState& state, std::uint16_t pressed, std::vector<SoundRequest>& sounds);

// The size of a catch as one line: below 100 "text 16, tens, ones, text 21",
// up to 199 "1, text 15, tens, ones, text 21", else "text 13, hundreds,
// text 20, tens, ones, text 14".
Bytes size_text(const FishingData& data, std::int32_t size);

// ---------------------------------------------------------------------------
// The school, the bite and the fight

inline constexpr std::int32_t kFlee = 15;
inline constexpr std::int32_t kHook = 16;
inline constexpr std::int32_t kTakeOff = 17;
inline constexpr std::int32_t kLandSerpent = 18;

void step_school(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot);
// Command 0 steps the hooked fish; 15 makes it flee, 16 sets it on the
// hook, 17 takes it off the line, 18 starts the serpent's landing. Nothing
// happens without a fish on the hook or while the panel is open.
void step_hooked_fish(FishingState& state, FishingHost& host, const FishingData& data, std::int16_t spot,
                      std::int32_t command);
// Looks for a fish near the lure that takes the bait; true when one bit
// (the rod is then nibbling).
bool try_bite(FishingState& state, FishingHost& host, const FishingData& data);

// A random point of the kind's swim area on the water, in world
// coordinates; none for a kind with fewer than three points or after 64
// rejected draws.
std::optional<Vec3> pick_swim_point(std::vector<FishKind>& paths, std::uint8_t kind, game_state::CustomRandom& rng,
                                    const map::MapCamera& camera, const FishingData& data, std::int16_t spot);

inline constexpr std::int32_t kTensionGoesOn = 0;
inline constexpr std::int32_t kLineBroke = 1;
inline constexpr std::int32_t kFishGotAway = 2;

// One frame of the line's tension.
std::int32_t reel_tension(FishingState& state, bool reeling, bool pulling, std::int32_t size);

void spawn_ripple(FishingState& state, game_state::CustomRandom& rng, const Vec3& pos, std::int32_t size);
void age_ripples(FishingState& state);
void show_marker(FishingState& state, std::int32_t mark, const Vec3& pos);

// A fish turned toward the point's x and z; moved along its angles; moved
// toward a point by at most 10 when at least 4 away.
void aim_at(FishSlot& fish, const vecmath::MathTables& tables, const Vec3& point);
void swim_forward(FishSlot& fish, const vecmath::MathTables& tables, std::int32_t step);
void swim_toward(FishSlot& fish, const vecmath::MathTables& tables, const Vec3& point);

void push_trail(FishingState& state, const Vec3& angles);
bool serpent_present(const FishingState& state);

// One segment of the serpent model: its object and its place.
struct SerpentSegment {
    std::uint32_t object = 0;
    gte::FixedMatrix pose;  // rotation and translation

    bool operator==(const SerpentSegment&) const = default;
};
// Five segments for each serpent in the water or on the hook, each turned
// by its trail entry and starting where the one before ended.
std::vector<SerpentSegment> serpent_segments(const FishingState& state, const FishingData& data);

}  // namespace kq::fishing
