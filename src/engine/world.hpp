#pragma once
// The world: entities, their components, resources, messages, commands and
// queries.
//
// Entities are generational ids: a despawned entity's index is reused with a
// new generation, so an old id never names the new entity. Components of any
// movable type live in one storage per type. Resources are typed singletons.
//
// Query order. A query walks the storage of its first required term (the
// first plain, const, Mut, Ref, With, Changed or Added term) from its oldest
// row to its newest: rows come in the order that component was inserted on
// their entities, and removing or despawning other entities never reorders
// them. So "the first row" and "the last row" of a query are well defined and
// the same on every run.
//
// Structural changes (spawn, despawn, insert, remove) may be made directly,
// even while a query is being walked: rows added meanwhile are not visited,
// rows removed are skipped. Components never move while a system runs, so a
// reference or a Mut stays valid across spawns and inserts until its own
// component is removed; storages are compacted between systems, so none may
// be kept from one run to the next. Commands defer a change to the end of the
// running system.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/change.hpp"
#include "engine/messages.hpp"

namespace kq::engine {

inline constexpr std::uint32_t kNullIndex = 0xffffffffu;

struct Entity {
    std::uint32_t index = kNullIndex;
    std::uint32_t generation = 0;

    constexpr bool is_null() const { return index == kNullIndex; }
    constexpr std::uint64_t to_bits() const { return (std::uint64_t{generation} << 32) | index; }
    friend constexpr bool operator==(Entity, Entity) = default;
    friend constexpr auto operator<=>(Entity, Entity) = default;
};

inline constexpr Entity kNullEntity{};

// The hierarchy. Managed by World::set_parent / remove_parent (and despawn):
// read them, never insert or remove them yourself.
struct Parent {
    Entity entity;
};
struct Children {
    std::vector<Entity> entities;  // in the order they were attached
};

// Query filters and the optional term; they may appear anywhere in a query's
// term list. Filters yield nothing.
template <typename T>
struct With {};
template <typename T>
struct Without {};
// The component exists and was changed (or added) since the system last ran.
template <typename T>
struct Changed {};
// The component was added since the system last ran.
template <typename T>
struct Added {};
// The component if it exists: Maybe<T> yields a Mut<T> that may be empty,
// Maybe<const T> a const T* that may be null.
template <typename T>
struct Maybe {};

class World;
class Commands;
template <typename... Terms>
class Query;

namespace detail {

inline std::uint32_t next_type_id(std::atomic<std::uint32_t>& counter) { return counter.fetch_add(1); }

inline std::atomic<std::uint32_t>& component_counter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}
inline std::atomic<std::uint32_t>& resource_counter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

template <typename T>
std::uint32_t component_id() {
    static const std::uint32_t id = next_type_id(component_counter());
    return id;
}
template <typename T>
std::uint32_t resource_id() {
    static const std::uint32_t id = next_type_id(resource_counter());
    return id;
}

// A column whose elements never move when it grows: chunks of 64, 128, 256,
// ... elements, so row i is found with a few bit operations and a reference
// to it stays valid until the element is popped.
template <typename E>
class StableColumn {
public:
    StableColumn() = default;
    StableColumn(const StableColumn&) = delete;
    StableColumn& operator=(const StableColumn&) = delete;

    std::uint32_t size() const { return size_; }
    E& operator[](std::uint32_t i) {
        const auto [chunk, offset] = locate(i);
        return chunks_[chunk][offset];
    }
    const E& operator[](std::uint32_t i) const {
        const auto [chunk, offset] = locate(i);
        return chunks_[chunk][offset];
    }
    // A default element at the end.
    E& grow() {
        const auto [chunk, offset] = locate(size_);
        if (!chunks_[chunk]) chunks_[chunk] = std::make_unique<E[]>(std::size_t{1} << (chunk + kFirstBits));
        ++size_;
        return chunks_[chunk][offset];
    }
    void shrink_to(std::uint32_t n) {
        while (size_ > n) {
            E& last = (*this)[--size_];
            if constexpr (requires { last.reset(); })
                last.reset();
            else
                last = E{};
        }
    }

private:
    static constexpr unsigned kFirstBits = 6;
    static constexpr std::size_t kChunks = 33 - kFirstBits;

    static std::pair<unsigned, std::uint32_t> locate(std::uint32_t i) {
        const std::uint64_t p = std::uint64_t{i} + (std::uint64_t{1} << kFirstBits);
        const unsigned chunk = static_cast<unsigned>(std::bit_width(p)) - 1 - kFirstBits;
        return {chunk, static_cast<std::uint32_t>(p - (std::uint64_t{1} << (chunk + kFirstBits)))};
    }

    std::array<std::unique_ptr<E[]>, kChunks> chunks_{};
    std::uint32_t size_ = 0;
};

// Storage of one component type: a dense column of rows with their owners
// and ticks, and a sparse table from entity index to row. Removed rows become
// holes until the world compacts the storage between systems (in order).
class StorageBase {
public:
    virtual ~StorageBase() = default;

    bool contains(std::uint32_t index) const { return index < sparse_.size() && sparse_[index] != 0; }
    std::uint32_t row(std::uint32_t index) const { return sparse_[index] - 1; }
    std::uint32_t row_count() const { return static_cast<std::uint32_t>(owners_.size()); }
    bool row_alive(std::uint32_t row) const { return owners_[row].index != kNullIndex; }
    Entity owner(std::uint32_t row) const { return owners_[row]; }
    Ticks& ticks(std::uint32_t row) { return ticks_[row]; }
    const Ticks& ticks(std::uint32_t row) const { return ticks_[row]; }
    std::size_t size() const { return owners_.size() - holes_; }
    std::uint32_t holes() const { return holes_; }

    virtual void erase(std::uint32_t index) = 0;
    virtual void compact() = 0;

    bool listed_dirty = false;

protected:
    std::uint32_t link(Entity e, Tick tick) {
        if (sparse_.size() <= e.index) sparse_.resize(std::size_t{e.index} + 1, 0);
        owners_.push_back(e);
        ticks_.grow() = Ticks{tick, tick};
        sparse_[e.index] = row_count();
        return row_count() - 1;
    }
    void unlink(std::uint32_t index) {
        owners_[row(index)].index = kNullIndex;
        sparse_[index] = 0;
        ++holes_;
    }

    std::vector<std::uint32_t> sparse_;  // entity index -> row + 1, 0 = none
    std::vector<Entity> owners_;
    StableColumn<Ticks> ticks_;
    std::uint32_t holes_ = 0;
};

template <typename T>
class Storage final : public StorageBase {
public:
    // Inserts or replaces the component; true when it was newly added.
    template <typename U>
    bool put(Entity e, U&& value, Tick tick) {
        if (contains(e.index)) {
            const std::uint32_t r = row(e.index);
            // Assignment keeps a value that names the stored one intact.
            if constexpr (std::is_assignable_v<T&, U&&>)
                *values_[r] = std::forward<U>(value);
            else
                values_[r].emplace(std::forward<U>(value));
            ticks_[r].changed = tick;
            return false;
        }
        values_.grow().emplace(std::forward<U>(value));
        link(e, tick);
        return true;
    }

    T& value(std::uint32_t row) { return *values_[row]; }
    const T& value(std::uint32_t row) const { return *values_[row]; }

    std::optional<T> take(std::uint32_t index) {
        if (!contains(index)) return std::nullopt;
        std::optional<T> out = std::move(values_[row(index)]);
        values_[row(index)].reset();
        unlink(index);
        return out;
    }

    void erase(std::uint32_t index) override {
        if (!contains(index)) return;
        values_[row(index)].reset();
        unlink(index);
    }

    void compact() override {
        std::uint32_t w = 0;
        for (std::uint32_t r = 0; r < row_count(); ++r) {
            if (!row_alive(r)) continue;
            if (w != r) {
                values_[w].emplace(std::move(*values_[r]));
                values_[r].reset();
                owners_[w] = owners_[r];
                ticks_[w] = ticks_[r];
            }
            sparse_[owners_[w].index] = w + 1;
            ++w;
        }
        values_.shrink_to(w);
        owners_.resize(w);
        ticks_.shrink_to(w);
        holes_ = 0;
    }

private:
    StableColumn<std::optional<T>> values_;
};

struct ResourceBase {
    virtual ~ResourceBase() = default;
    Ticks ticks;
};

template <typename R>
struct ResourceBox final : ResourceBase {
    template <typename... Args>
    explicit ResourceBox(Args&&... args) : value(std::forward<Args>(args)...) {}
    R value;
};

template <typename T>
std::string_view type_name() {
    std::string_view name = __PRETTY_FUNCTION__;
    const std::size_t start = name.find("T = ");
    if (start == std::string_view::npos) return "?";
    name.remove_prefix(start + 4);
    return name.substr(0, name.find_first_of(";]"));
}

[[noreturn]] void missing_resource(std::string_view type);

}  // namespace detail

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Entities

    Entity spawn_empty();
    template <typename... C>
    Entity spawn(C&&... components) {
        const Entity e = spawn_empty();
        (put_component(e, std::forward<C>(components)), ...);
        return e;
    }
    // Despawns the entity and all its descendants; it is detached from its
    // parent first. False when the entity is not alive.
    bool despawn(Entity e);
    bool alive(Entity e) const {
        return e.index < entities_.size() && entities_[e.index].alive && entities_[e.index].generation == e.generation;
    }
    std::size_t entity_count() const { return live_entities_; }

    // ---- Components

    // Inserts (or replaces) components; false when the entity is not alive.
    template <typename... C>
    bool insert(Entity e, C&&... components) {
        if (!alive(e)) return false;
        (put_component(e, std::forward<C>(components)), ...);
        return true;
    }
    // Removes a component; false when the entity did not have it.
    template <typename C>
    bool remove(Entity e) {
        return take<C>(e).has_value();
    }
    template <typename C>
    std::optional<C> take(Entity e) {
        if (!alive(e)) return std::nullopt;
        auto* s = find_storage<C>();
        if (!s || !s->contains(e.index)) return std::nullopt;
        note_hole(*s);
        return s->take(e.index);
    }
    template <typename C>
    bool has(Entity e) const {
        const auto* s = find_storage<C>();
        return alive(e) && s && s->contains(e.index);
    }
    // Read access (nullptr when absent); does not mark a change.
    template <typename C>
    const C* get(Entity e) const {
        const auto* s = find_storage<C>();
        if (!alive(e) || !s || !s->contains(e.index)) return nullptr;
        return &s->value(s->row(e.index));
    }
    template <typename C>
    Ref<C> get_ref(Entity e) const {
        const auto* s = find_storage<C>();
        if (!alive(e) || !s || !s->contains(e.index)) return Ref<C>();
        const std::uint32_t r = s->row(e.index);
        return Ref<C>(&s->value(r), &s->ticks(r), last_run_);
    }
    // Write access (empty when absent); writing through it marks a change.
    template <typename C>
    Mut<C> get_mut(Entity e) {
        auto* s = find_storage<C>();
        if (!alive(e) || !s || !s->contains(e.index)) return Mut<C>();
        const std::uint32_t r = s->row(e.index);
        return Mut<C>(&s->value(r), &s->ticks(r), last_run_, change_tick_);
    }

    // ---- Hierarchy

    // Makes `child` a child of `parent` (detaching it from a former parent).
    // False when either is not alive, or when it would make a cycle.
    bool set_parent(Entity child, Entity parent);
    // Detaches `child` from its parent; it becomes a root.
    void remove_parent(Entity child);
    // The parent, or kNullEntity.
    Entity parent_of(Entity child) const;
    std::span<const Entity> children_of(Entity e) const;

    // ---- Queries

    template <typename... Terms>
    Query<Terms...> query();

    // ---- Resources

    // Inserts or replaces a resource. A replacement counts as a change, a
    // first insertion as an addition.
    template <typename R>
    void insert_resource(R resource) {
        using T = std::decay_t<R>;
        const std::uint32_t id = detail::resource_id<T>();
        if (id >= resources_.size()) resources_.resize(std::size_t{id} + 1);
        if (auto& slot = resources_[id]) {
            auto& box = static_cast<detail::ResourceBox<T>&>(*slot);
            std::destroy_at(&box.value);
            std::construct_at(&box.value, std::move(resource));
            box.ticks.changed = change_tick_;
        } else {
            slot = std::make_unique<detail::ResourceBox<T>>(std::move(resource));
            slot->ticks = Ticks{change_tick_, change_tick_};
        }
    }
    template <typename R>
    std::optional<R> remove_resource() {
        const std::uint32_t id = detail::resource_id<R>();
        if (id >= resources_.size() || !resources_[id]) return std::nullopt;
        std::optional<R> out(std::move(static_cast<detail::ResourceBox<R>&>(*resources_[id]).value));
        resources_[id].reset();
        return out;
    }
    template <typename R>
    bool has_resource() const {
        return find_resource<R>() != nullptr;
    }
    // Read access; empty when the resource does not exist.
    template <typename R>
    Ref<R> resource() const {
        const auto* box = find_resource<R>();
        if (!box) return Ref<R>();
        return Ref<R>(&box->value, &box->ticks, last_run_);
    }
    // Write access; empty when the resource does not exist.
    template <typename R>
    Mut<R> resource_mut() {
        auto* box = find_resource<R>();
        if (!box) return Mut<R>();
        return Mut<R>(&box->value, &box->ticks, last_run_, change_tick_);
    }
    // The resource, which must exist (a missing one ends the program with its
    // name: use it for resources the app always inserts).
    template <typename R>
    const R& expect_resource() const {
        const auto* box = find_resource<R>();
        if (!box) detail::missing_resource(detail::type_name<R>());
        return box->value;
    }

    // ---- Messages

    template <typename M>
    void write_message(M message) {
        messages<std::decay_t<M>>().write(std::move(message));
    }
    // The queue of a message type (created on first use). Reading it does not
    // mark the resource changed.
    template <typename M>
    Messages<M>& messages() {
        if (auto* box = find_resource<Messages<M>>()) return box->value;
        insert_resource(Messages<M>());
        // One updater a type, even when its queue is removed and made again.
        const std::uint32_t id = detail::resource_id<Messages<M>>();
        if (id >= message_types_.size()) message_types_.resize(std::size_t{id} + 1, false);
        if (!message_types_[id]) {
            message_types_[id] = true;
            message_updaters_.push_back(+[](World& w) {
                if (auto* box = w.find_resource<Messages<M>>()) box->value.update();
            });
        }
        return find_resource<Messages<M>>()->value;
    }
    // Turns every message queue over (the app does this once a frame).
    void update_messages();

    // ---- Commands

    Commands commands();
    // Runs the queued commands in the order they were queued (commands queued
    // by a command run after them).
    void apply_commands();
    bool has_pending_commands() const { return !command_queue_.empty(); }

    // ---- Ticks (used by the scheduler)

    Tick change_tick() const { return change_tick_; }
    // The previous run tick of the running system (0 outside systems).
    Tick last_run() const { return last_run_; }
    // Starts a system run: returns the run's tick, which stamps its writes.
    Tick begin_run(Tick system_last_run) {
        last_run_ = system_last_run;
        return ++change_tick_;
    }
    void end_run() {
        last_run_ = 0;
        ++change_tick_;
    }
    // Compacts storages with many holes; called between systems.
    void maintain();

private:
    template <typename... Terms>
    friend class Query;
    friend class Commands;

    struct EntityMeta {
        std::uint32_t generation = 0;
        bool alive = false;
    };

    template <typename C>
    detail::Storage<C>* find_storage() {
        const std::uint32_t id = detail::component_id<C>();
        return id < storages_.size() ? static_cast<detail::Storage<C>*>(storages_[id].get()) : nullptr;
    }
    template <typename C>
    const detail::Storage<C>* find_storage() const {
        const std::uint32_t id = detail::component_id<C>();
        return id < storages_.size() ? static_cast<const detail::Storage<C>*>(storages_[id].get()) : nullptr;
    }
    template <typename C>
    detail::Storage<C>& storage() {
        const std::uint32_t id = detail::component_id<C>();
        if (id >= storages_.size()) storages_.resize(std::size_t{id} + 1);
        if (!storages_[id]) storages_[id] = std::make_unique<detail::Storage<C>>();
        return static_cast<detail::Storage<C>&>(*storages_[id]);
    }
    template <typename C>
    void put_component(Entity e, C&& component) {
        storage<std::decay_t<C>>().put(e, std::forward<C>(component), change_tick_);
    }
    template <typename R>
    detail::ResourceBox<R>* find_resource() {
        const std::uint32_t id = detail::resource_id<R>();
        return id < resources_.size() ? static_cast<detail::ResourceBox<R>*>(resources_[id].get()) : nullptr;
    }
    template <typename R>
    const detail::ResourceBox<R>* find_resource() const {
        const std::uint32_t id = detail::resource_id<R>();
        return id < resources_.size() ? static_cast<const detail::ResourceBox<R>*>(resources_[id].get()) : nullptr;
    }
    void note_hole(detail::StorageBase& s) {
        if (!s.listed_dirty) {
            s.listed_dirty = true;
            dirty_.push_back(&s);
        }
    }
    void detach(Entity child);
    void despawn_one(Entity e);

    std::vector<EntityMeta> entities_;
    std::vector<std::uint32_t> free_;
    std::size_t live_entities_ = 0;
    std::vector<std::unique_ptr<detail::StorageBase>> storages_;
    std::vector<detail::StorageBase*> dirty_;
    std::vector<std::unique_ptr<detail::ResourceBase>> resources_;
    std::vector<void (*)(World&)> message_updaters_;
    std::vector<bool> message_types_;  // by resource id: has an updater
    std::vector<std::move_only_function<void(World&)>> command_queue_;
    std::vector<std::move_only_function<void(World&)>> command_batch_;
    Tick change_tick_ = 1;
    Tick last_run_ = 0;
};

// Deferred world changes, run in order at the end of the running system (or
// when World::apply_commands is called).
class Commands {
public:
    explicit Commands(World& world) : world_(&world) {}

    // Reserves the entity at once (so later commands can name it); its
    // components arrive when the commands are applied.
    template <typename... C>
    Entity spawn(C&&... components) {
        const Entity e = world_->spawn_empty();
        if constexpr (sizeof...(C) > 0) insert(e, std::forward<C>(components)...);
        return e;
    }
    template <typename... C>
    void insert(Entity e, C&&... components) {
        add([e, ... c = std::forward<C>(components)](World& w) mutable { w.insert(e, std::move(c)...); });
    }
    template <typename C>
    void remove(Entity e) {
        add([e](World& w) { w.remove<C>(e); });
    }
    // Despawns the entity with all its descendants.
    void despawn(Entity e) {
        add([e](World& w) { w.despawn(e); });
    }
    void set_parent(Entity child, Entity parent) {
        add([child, parent](World& w) { w.set_parent(child, parent); });
    }
    void remove_parent(Entity child) {
        add([child](World& w) { w.remove_parent(child); });
    }
    template <typename R>
    void insert_resource(R resource) {
        add([r = std::move(resource)](World& w) mutable { w.insert_resource(std::move(r)); });
    }
    template <typename R>
    void remove_resource() {
        add([](World& w) { w.remove_resource<R>(); });
    }
    // Any deferred operation on the world.
    template <typename F>
    void add(F&& command) {
        world_->command_queue_.emplace_back(std::forward<F>(command));
    }

private:
    World* world_;
};

inline Commands World::commands() { return Commands(*this); }

// A cursor over one message type; keep it as a system's local state. Each
// call to read() returns the messages not yet seen by this reader.
template <typename M>
class MessageReader {
public:
    MessageRange<M> read(World& world) {
        const Messages<M>& queue = world.messages<M>();
        MessageRange<M> out = queue.since(cursor_);
        cursor_ = queue.end_sequence();
        return out;
    }
    std::size_t unread(World& world) const { return world.messages<M>().since(cursor_).size(); }
    // Marks every kept message as read.
    void clear(World& world) { cursor_ = world.messages<M>().end_sequence(); }

private:
    std::uint64_t cursor_ = 0;
};

// ---- Queries

namespace detail {

enum class TermKind { Entity, Write, Read, ReadRef, MaybeWrite, MaybeRead, With, Without, Changed, Added };

template <typename Term>
struct TermInfo {
    static_assert(!std::is_reference_v<Term>, "query terms are types, not references");
    using Component = std::remove_cv_t<Term>;
    static constexpr TermKind kind = std::is_const_v<Term> ? TermKind::Read : TermKind::Write;
};
template <>
struct TermInfo<Entity> {
    using Component = void;
    static constexpr TermKind kind = TermKind::Entity;
};
template <typename T>
struct TermInfo<Mut<T>> {
    using Component = T;
    static constexpr TermKind kind = TermKind::Write;
};
template <typename T>
struct TermInfo<Ref<T>> {
    using Component = T;
    static constexpr TermKind kind = TermKind::ReadRef;
};
template <typename T>
struct TermInfo<Maybe<T>> {
    using Component = std::remove_cv_t<T>;
    static constexpr TermKind kind = std::is_const_v<T> ? TermKind::MaybeRead : TermKind::MaybeWrite;
};
template <typename T>
struct TermInfo<With<T>> {
    using Component = T;
    static constexpr TermKind kind = TermKind::With;
};
template <typename T>
struct TermInfo<Without<T>> {
    using Component = T;
    static constexpr TermKind kind = TermKind::Without;
};
template <typename T>
struct TermInfo<Changed<T>> {
    using Component = T;
    static constexpr TermKind kind = TermKind::Changed;
};
template <typename T>
struct TermInfo<Added<T>> {
    using Component = T;
    static constexpr TermKind kind = TermKind::Added;
};

constexpr bool is_required(TermKind k) {
    return k == TermKind::Write || k == TermKind::Read || k == TermKind::ReadRef || k == TermKind::With ||
           k == TermKind::Changed || k == TermKind::Added;
}

template <typename... Terms>
constexpr std::size_t lead_term() {
    constexpr std::array<TermKind, sizeof...(Terms)> kinds{TermInfo<Terms>::kind...};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (is_required(kinds[i])) return i;
    return kinds.size();
}

// What one term adds to a row's tuple.
template <typename Term, TermKind K = TermInfo<Term>::kind>
struct Yield {
    using type = std::tuple<>;
};
template <typename Term>
struct Yield<Term, TermKind::Entity> {
    using type = std::tuple<Entity>;
};
template <typename Term>
struct Yield<Term, TermKind::Write> {
    using type = std::tuple<Mut<typename TermInfo<Term>::Component>>;
};
template <typename Term>
struct Yield<Term, TermKind::MaybeWrite> {
    using type = std::tuple<Mut<typename TermInfo<Term>::Component>>;
};
template <typename Term>
struct Yield<Term, TermKind::Read> {
    using type = std::tuple<const typename TermInfo<Term>::Component&>;
};
template <typename Term>
struct Yield<Term, TermKind::ReadRef> {
    using type = std::tuple<Ref<typename TermInfo<Term>::Component>>;
};
template <typename Term>
struct Yield<Term, TermKind::MaybeRead> {
    using type = std::tuple<const typename TermInfo<Term>::Component*>;
};

template <typename... Terms>
using QueryItem = decltype(std::tuple_cat(std::declval<typename Yield<Terms>::type>()...));

template <typename Term>
using StoragePtr = std::conditional_t<std::is_void_v<typename TermInfo<Term>::Component>, std::nullptr_t,
                                      Storage<typename TermInfo<Term>::Component>*>;

}  // namespace detail

// A view of the entities that match all terms, built by World::query. Each
// row yields a tuple, in term order, of:
//   Entity -> Entity;  T or Mut<T> -> Mut<T>;  const T -> const T&;
//   Ref<T> -> Ref<T>;  Maybe<T> -> Mut<T> (maybe empty);
//   Maybe<const T> -> const T* (maybe null);  filters -> nothing.
// Example: for (auto [e, pos, vel] : world.query<Entity, Position, const Velocity, Without<Frozen>>()).
template <typename... Terms>
class Query {
    static constexpr std::size_t kLead = detail::lead_term<Terms...>();
    static_assert(kLead < sizeof...(Terms), "a query needs at least one term that requires a component");
    using Seq = std::index_sequence_for<Terms...>;
    template <std::size_t I>
    using TermAt = std::tuple_element_t<I, std::tuple<Terms...>>;
    using LeadStorage = detail::Storage<typename detail::TermInfo<TermAt<kLead>>::Component>;

public:
    using Item = detail::QueryItem<Terms...>;

    class iterator {
    public:
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;

        iterator() = default;
        iterator(const Query* query, std::uint32_t row, std::uint32_t end) : query_(query), row_(row), end_(end) {
            skip();
        }
        Item operator*() const { return query_->item(row_, Seq{}); }
        iterator& operator++() {
            ++row_;
            skip();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return row_ == other.row_; }

    private:
        void skip() {
            while (row_ < end_ && !query_->matches(row_, Seq{})) ++row_;
        }
        const Query* query_ = nullptr;
        std::uint32_t row_ = 0;
        std::uint32_t end_ = 0;
    };

    explicit Query(World& world)
        : world_(&world),
          storages_{storage_for<Terms>(world)...},
          last_run_(world.last_run()),
          this_run_(world.change_tick()) {}

    iterator begin() const { return iterator(this, 0, lead().row_count()); }
    iterator end() const {
        const std::uint32_t n = lead().row_count();
        return iterator(this, n, n);
    }

    // The row of one entity, when it matches.
    std::optional<Item> get(Entity e) const {
        if (!world_->alive(e) || !lead().contains(e.index)) return std::nullopt;
        const std::uint32_t r = lead().row(e.index);
        if (!matches(r, Seq{})) return std::nullopt;
        return item(r, Seq{});
    }
    bool contains(Entity e) const { return get(e).has_value(); }

    std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(), e = end(); it != e; ++it) ++n;
        return n;
    }
    bool empty() const { return begin() == end(); }
    // The first row in query order.
    std::optional<Item> first() const {
        auto it = begin();
        if (it == end()) return std::nullopt;
        return *it;
    }
    // The only row, when exactly one matches.
    std::optional<Item> single() const {
        auto it = begin();
        const auto e = end();
        if (it == e) return std::nullopt;
        auto next = it;
        if (++next != e) return std::nullopt;
        return *it;
    }

private:
    template <typename Term>
    static detail::StoragePtr<Term> storage_for(World& world) {
        using C = typename detail::TermInfo<Term>::Component;
        if constexpr (std::is_void_v<C>)
            return nullptr;
        else
            return &world.storage<C>();
    }

    const LeadStorage& lead() const { return *std::get<kLead>(storages_); }

    template <std::size_t... Is>
    bool matches(std::uint32_t r, std::index_sequence<Is...>) const {
        const LeadStorage& l = lead();
        if (!l.row_alive(r)) return false;
        const std::uint32_t index = l.owner(r).index;
        return (term_ok<Is>(r, index) && ...);
    }

    template <std::size_t I>
    bool term_ok(std::uint32_t r, std::uint32_t index) const {
        using Info = detail::TermInfo<TermAt<I>>;
        constexpr detail::TermKind k = Info::kind;
        if constexpr (k == detail::TermKind::Entity || k == detail::TermKind::MaybeWrite ||
                      k == detail::TermKind::MaybeRead) {
            return true;
        } else {
            const auto& s = *std::get<I>(storages_);
            if constexpr (k == detail::TermKind::Without) {
                return !s.contains(index);
            } else if constexpr (k == detail::TermKind::Changed || k == detail::TermKind::Added) {
                std::uint32_t row = r;
                if constexpr (I != kLead) {
                    if (!s.contains(index)) return false;
                    row = s.row(index);
                }
                const Ticks& t = s.ticks(row);
                return (k == detail::TermKind::Changed ? t.changed : t.added) > last_run_;
            } else if constexpr (I == kLead) {
                return true;
            } else {
                return s.contains(index);
            }
        }
    }

    template <std::size_t I>
    typename detail::Yield<TermAt<I>>::type yield(std::uint32_t r, Entity e) const {
        using Info = detail::TermInfo<TermAt<I>>;
        using C = typename Info::Component;
        constexpr detail::TermKind k = Info::kind;
        if constexpr (k == detail::TermKind::Entity) {
            return std::tuple<Entity>(e);
        } else if constexpr (k == detail::TermKind::With || k == detail::TermKind::Without ||
                             k == detail::TermKind::Changed || k == detail::TermKind::Added) {
            return std::tuple<>();
        } else {
            auto& s = *std::get<I>(storages_);
            if constexpr (k == detail::TermKind::MaybeWrite) {
                if (!s.contains(e.index)) return std::tuple<Mut<C>>(Mut<C>());
                const std::uint32_t row = s.row(e.index);
                return std::tuple<Mut<C>>(Mut<C>(&s.value(row), &s.ticks(row), last_run_, this_run_));
            } else if constexpr (k == detail::TermKind::MaybeRead) {
                if (!s.contains(e.index)) return std::tuple<const C*>(nullptr);
                return std::tuple<const C*>(&s.value(s.row(e.index)));
            } else {
                const std::uint32_t row = I == kLead ? r : s.row(e.index);
                if constexpr (k == detail::TermKind::Write)
                    return std::tuple<Mut<C>>(Mut<C>(&s.value(row), &s.ticks(row), last_run_, this_run_));
                else if constexpr (k == detail::TermKind::ReadRef)
                    return std::tuple<Ref<C>>(Ref<C>(&s.value(row), &s.ticks(row), last_run_));
                else
                    return std::tuple<const C&>(s.value(row));
            }
        }
    }

    template <std::size_t... Is>
    Item item(std::uint32_t r, std::index_sequence<Is...>) const {
        const Entity e = lead().owner(r);
        return std::tuple_cat(yield<Is>(r, e)...);
    }

    World* world_;
    std::tuple<detail::StoragePtr<Terms>...> storages_;
    Tick last_run_;
    Tick this_run_;
};

template <typename... Terms>
Query<Terms...> World::query() {
    return Query<Terms...>(*this);
}

}  // namespace kq::engine

template <>
struct std::hash<kq::engine::Entity> {
    std::size_t operator()(kq::engine::Entity e) const noexcept { return std::hash<std::uint64_t>{}(e.to_bits()); }
};
