/*
 * Holds the non-template half of the world: entity slots, hierarchy links, deferred commands and
 * storage compaction. A link is stored twice, as Parent on the child and in the parent's Children,
 * and both sides are changed together here. Removing a component only leaves a hole and lists its
 * storage in dirty_; maintain() closes holes later and moves components, so no reference to one
 * may be held across it.
 */
#include "engine/world.hpp"

#include <cstdio>
#include <cstdlib>

namespace kq::engine {

namespace detail {

void missing_resource(std::string_view type) {
    std::fprintf(stderr, "kq-engine: the resource %.*s is missing\n", static_cast<int>(type.size()), type.data());
    std::abort();
}

}  // namespace detail

World::World() = default;

World::~World() {
    // Commands may hold components; drop them before the storages.
    command_queue_.clear();
    command_batch_.clear();
}

// Reuses the most recently freed index first. Its generation was already raised on despawn, so
// after {3, 0} dies the next spawn returns {3, 1}.
Entity World::spawn_empty() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entities_.size());
        entities_.push_back(EntityMeta{});
    }
    entities_[index].alive = true;
    ++live_entities_;
    return Entity{index, entities_[index].generation};
}

// Expects a live entity and leaves the hierarchy alone: despawn() has already dealt with the
// links.
void World::despawn_one(Entity e) {
    for (auto& s : storages_) {
        if (s && s->contains(e.index)) {
            s->erase(e.index);
            note_hole(*s);
        }
    }
    EntityMeta& meta = entities_[e.index];
    meta.alive = false;
    ++meta.generation;
    free_.push_back(e.index);
    --live_entities_;
}

bool World::despawn(Entity e) {
    if (!alive(e)) return false;
    detach(e);
    // Depth first, parents before their children, children in their order.
    std::vector<Entity> pending{e};
    while (!pending.empty()) {
        const Entity next = pending.back();
        pending.pop_back();
        if (!alive(next)) continue;
        if (auto children = take<Children>(next)) {
            // Pushed in reverse because the stack pops from the back: children A, B go in as B, A
            // and A is despawned first.
            for (auto it = children->entities.rbegin(); it != children->entities.rend(); ++it) pending.push_back(*it);
        }
        despawn_one(next);
    }
    return true;
}

void World::detach(Entity child) {
    auto parent = take<Parent>(child);
    if (!parent) return;
    if (auto children = get_mut<Children>(parent->entity)) {
        auto& list = children->entities;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
        // An empty Children is removed, so having the component means having at least one child.
        if (list.empty()) remove<Children>(parent->entity);
    }
}

bool World::set_parent(Entity child, Entity parent) {
    if (!alive(child) || !alive(parent) || child == parent) return false;
    // Refuse a cycle: the child must not be an ancestor of the new parent.
    for (Entity up = parent_of(parent); !up.is_null(); up = parent_of(up))
        if (up == child) return false;
    // Returning early keeps the child's place among its siblings; detaching and attaching again
    // would move it to the end.
    if (parent_of(child) == parent) return true;
    detach(child);
    put_component(child, Parent{parent});
    if (auto children = get_mut<Children>(parent))
        children->entities.push_back(child);
    else
        put_component(parent, Children{{child}});
    return true;
}

void World::remove_parent(Entity child) {
    if (alive(child)) detach(child);
}

Entity World::parent_of(Entity child) const {
    const Parent* p = get<Parent>(child);
    return p ? p->entity : kNullEntity;
}

std::span<const Entity> World::children_of(Entity e) const {
    const Children* c = get<Children>(e);
    return c ? std::span<const Entity>(c->entities) : std::span<const Entity>();
}

void World::update_messages() {
    for (auto update : message_updaters_) update(*this);
}

void World::apply_commands() {
    while (!command_queue_.empty()) {
        // The swap lets a running command queue more without growing the vector being walked; the
        // outer loop then runs those too.
        command_batch_.swap(command_queue_);
        for (auto& command : command_batch_) command(*this);
        command_batch_.clear();
    }
}

void World::maintain() {
    if (dirty_.empty()) return;
    std::size_t keep = 0;
    for (detail::StorageBase* s : dirty_) {
        // Compact once a quarter of the rows are holes; until then iteration
        // skips them cheaply.
        if (std::size_t{s->holes()} * 4 >= s->row_count()) s->compact();
        if (s->holes() > 0)
            dirty_[keep++] = s;
        else
            s->listed_dirty = false;
    }
    dirty_.resize(keep);
}

}  // namespace kq::engine
