#pragma once
// kq-engine: the project's small entity-component-system engine. It knows
// nothing of the game.
//
// Naming: everything of the engine lives in one namespace, kq::engine (game
// code writes engine::World, engine::Update, engine::Transform). The headers
// are split by topic and each may be included alone; this one includes the
// whole headless core:
//
//   engine/world.hpp      World, Entity, components, resources, queries
//                         (With, Without, Changed, Added, Maybe), Commands,
//                         MessageReader, the hierarchy (Parent, Children)
//   engine/change.hpp     Mut<T> and Ref<T>: change detection
//   engine/messages.hpp   Messages<T>, MessageRange<T>
//   engine/schedule.hpp   systems, run conditions, sets, schedule labels
//   engine/time.hpp       Time with its real, game and fixed clocks
//   engine/app.hpp        App, plugins, runners, AppExit, request_exit
//   engine/transform.hpp  Transform, GlobalTransform, Visibility
//   engine/assets.hpp     Assets<T>, Handle<T>
//
// A system in short:
//
//   kq::Status move_system(engine::World& world) {
//       const double dt = world.expect_resource<engine::Time>().delta_secs();
//       for (auto [e, transform, speed] :
//            world.query<engine::Entity, engine::Transform, const Speed, engine::Without<Frozen>>())
//           transform->translation.x += float(speed.value * dt);
//       if (auto pads = world.resource_mut<Pads>()) pads.set_if_neq(Pads{read_pads()});
//       return {};  // or kq::invalid_data("...") to report an error and go on
//   }
//   app.add_system(engine::FixedUpdate, move_system).in_set("scene");
//
// Everything runs on the thread that calls App::update, one system at a time.

#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/change.hpp"
#include "engine/messages.hpp"
#include "engine/schedule.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"
