#pragma once
// Signals for services, engine and interface: connect a slot, emit to every slot connected
// before the emit began. A slot may disconnect itself or any other slot, connect new ones,
// emit again or even destroy the signal's owner while it runs.
//
// Lifetime: `connect` answers a `Connection` handle (non-owning). A receiver that may die
// before the signal keeps a `ScopedConnection` or a `ConnectionScope` member, whose
// destruction disconnects, so a dead receiver is never called.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tw {

namespace detail {

struct SlotBase {
  bool connected = true;
  virtual ~SlotBase() = default;
};

struct SignalCoreBase {
  virtual ~SignalCoreBase() = default;
  virtual void remove(SlotBase* slot) = 0;
};

}  // namespace detail

// A handle to one connection. Copies refer to the same connection; outliving the signal is fine.
class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::SignalCoreBase> core, std::weak_ptr<detail::SlotBase> slot)
      : _core(std::move(core)), _slot(std::move(slot)) {}

  void disconnect() {
    auto slot = _slot.lock();
    if (!slot || !slot->connected) return;
    slot->connected = false;
    if (auto core = _core.lock()) core->remove(slot.get());
  }
  bool connected() const {
    auto slot = _slot.lock();
    return slot && slot->connected;
  }

 private:
  std::weak_ptr<detail::SignalCoreBase> _core;
  std::weak_ptr<detail::SlotBase> _slot;
};

// Owns one connection and disconnects it when destroyed or reassigned.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Connection c) : _c(std::move(c)) {}  // NOLINT: implicit on purpose
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ScopedConnection(ScopedConnection&& o) noexcept : _c(std::exchange(o._c, Connection{})) {}
  ScopedConnection& operator=(ScopedConnection&& o) noexcept {
    if (this != &o) {
      _c.disconnect();
      _c = std::exchange(o._c, Connection{});
    }
    return *this;
  }
  ~ScopedConnection() { _c.disconnect(); }

  void disconnect() { _c.disconnect(); }
  bool connected() const { return _c.connected(); }
  // Gives up ownership without disconnecting.
  Connection release() { return std::exchange(_c, Connection{}); }

 private:
  Connection _c;
};

// Many connections owned by one receiver: a member of the receiver, declared after anything its
// slots use, so it is destroyed (and disconnects) first.
class ConnectionScope {
 public:
  ConnectionScope() = default;
  ConnectionScope(const ConnectionScope&) = delete;
  ConnectionScope& operator=(const ConnectionScope&) = delete;
  ConnectionScope(ConnectionScope&&) = default;
  ConnectionScope& operator=(ConnectionScope&& o) noexcept {
    if (this != &o) {
      clear();
      _owned = std::move(o._owned);
    }
    return *this;
  }
  ~ConnectionScope() { clear(); }

  void add(Connection c) {
    // Drop handles whose connection is already gone, so a long-lived scope does not grow.
    if (_owned.size() >= 16 && _owned.size() % 16 == 0) {
      std::vector<ScopedConnection> live;
      for (auto& sc : _owned)
        if (sc.connected()) live.push_back(std::move(sc));
      _owned = std::move(live);
    }
    _owned.emplace_back(std::move(c));
  }
  void clear() {
    // Moved out first: disconnecting may run code that touches this scope again.
    auto owned = std::move(_owned);
    _owned.clear();
    for (auto& sc : owned) sc.disconnect();
  }
  std::size_t size() const { return _owned.size(); }

 private:
  std::vector<ScopedConnection> _owned;
};

template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  Signal() : _core(std::make_shared<Core>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  Signal(Signal&& o) noexcept : _core(std::exchange(o._core, std::make_shared<Core>())) {}
  Signal& operator=(Signal&& o) noexcept {
    if (this != &o) {
      _core->disconnect_all();
      _core = std::exchange(o._core, std::make_shared<Core>());
    }
    return *this;
  }
  ~Signal() { _core->disconnect_all(); }

  Connection connect(Slot fn) {
    auto slot = std::make_shared<SlotImpl>();
    slot->fn = std::move(fn);
    _core->slots.push_back(slot);
    return Connection(std::weak_ptr<detail::SignalCoreBase>(_core),
                      std::weak_ptr<detail::SlotBase>(slot));
  }
  // Connects on behalf of a receiver: the connection ends when `scope` is destroyed.
  Connection connect(ConnectionScope& scope, Slot fn) {
    Connection c = connect(std::move(fn));
    scope.add(c);
    return c;
  }

  // Calls every slot connected when the emit began and still connected when its turn comes.
  void emit(Args... args) const {
    std::shared_ptr<Core> core = _core;  // survives the signal being destroyed by a slot
    EmitGuard guard{core.get()};
    const std::size_t n = core->slots.size();
    for (std::size_t i = 0; i < n && i < core->slots.size(); ++i) {
      std::shared_ptr<SlotImpl> slot = core->slots[i];
      if (slot->connected && slot->fn) slot->fn(args...);
    }
  }

  void disconnect_all() { _core->disconnect_all(); }
  std::size_t slot_count() const {
    std::size_t n = 0;
    for (const auto& s : _core->slots)
      if (s->connected) ++n;
    return n;
  }
  bool empty() const { return slot_count() == 0; }

 private:
  struct SlotImpl : detail::SlotBase {
    Slot fn;
  };

  struct Core : detail::SignalCoreBase {
    std::vector<std::shared_ptr<SlotImpl>> slots;
    int emitting = 0;
    bool dirty = false;

    void remove(detail::SlotBase*) override {
      // While emitting, the slot vector must keep its indices; prune afterwards.
      if (emitting > 0) {
        dirty = true;
        return;
      }
      prune();
    }
    void prune() {
      std::vector<std::shared_ptr<SlotImpl>> keep;
      keep.reserve(slots.size());
      for (auto& s : slots)
        if (s->connected) keep.push_back(std::move(s));
      // The old vector (and the dropped slots' captures) dies after `slots` is consistent.
      std::swap(slots, keep);
      dirty = false;
    }
    void disconnect_all() {
      for (auto& s : slots) s->connected = false;
      if (emitting > 0)
        dirty = true;
      else
        prune();
    }
  };

  struct EmitGuard {
    Core* core;
    explicit EmitGuard(Core* c) : core(c) { ++core->emitting; }
    ~EmitGuard() {
      if (--core->emitting == 0 && core->dirty) core->prune();
    }
    EmitGuard(const EmitGuard&) = delete;
    EmitGuard& operator=(const EmitGuard&) = delete;
  };

  std::shared_ptr<Core> _core;
};

}  // namespace tw
