#pragma once
// The scene's save writer: once a fixed step, after the pad, field and care
// systems, it writes the running game to a numbered save file when the
// field's save screen (or the ending's clear-data save) asked for it, or when
// the pad's save button (F5) was pressed on a field frame while no field
// script runs. The request is used up whether or not the save is written.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/state/save.hpp"
#include "formats/state/save_file.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

// Whether the scene asks for a save this step: the save request, or the
// save button pressed on a field frame (the scene not frozen) while no field
// script runs.
bool save_asked(const Overworld& scene);

// The map a clear-data save is continued on: 168, plus 6 when triggers 220
// and 214 are both set, plus 3 with trigger 221, plus 2 with trigger 225 or
// else 1 with trigger 246.
std::uint8_t clear_data_map(const save::State& state);

// Where the scene's tamer (entity 0) and partner (entity 1) stand: their
// positions and headings.
struct ScenePlaces {
    save::Place tamer;
    save::Place partner;
};
// The places of the scene's models tagged 0 and 1; none when either is
// missing.
std::optional<ScenePlaces> scene_places(engine::World& world);

// What the save takes from beside the scene state: the places of the
// tamer and the partner (none: one is missing), the data set's names and the
// tamer's path of the map scene.
struct SaveParts {
    std::optional<ScenePlaces> places;
    std::optional<save::Bytes> tamer_name;
    std::optional<save::Bytes> partner_name;
    std::optional<save::TamerPath> tamer_path;
};

// The save of the running game: version 1, the names (empty when missing),
// the places, the scene's state, the tamer's path and main state 1.
save::Save scene_save(const Overworld& scene, const SaveParts& parts, const ScenePlaces& places);

// One run of the writer. Returns the written path, none when nothing was
// asked for or no save slot resource exists; a request with an actor
// missing fails with "save dropped: no tamer or partner in the scene", a
// failed file step with "{path}: {reason}" (nothing cached). A written save
// prints "Saved {path}: map {map}, day {day} {hh}:{mm}".
Result<std::optional<std::filesystem::path>> write_scene_save(
    Overworld& scene, const SaveParts& parts, SaveSlot* slot,
    save_file::FileSystem& files = save_file::os_file_system());

// The system (its failures reach the app's error line, "kq-game: ...", and
// the scene goes on).
Status save_writer_system(engine::World& world);

// Adds the writer after every fixed-step system of the scene.
struct SaveWriterPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
