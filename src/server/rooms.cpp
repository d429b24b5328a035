/*
 * Looks a room up by key; a missing entry, a non-object and a locked room all give the same
 * failure.
 */
#include "server/rooms.hpp"

#include "server/local_server.hpp"
#include "server/records.hpp"

namespace tw {

Json* open_room(LocalServer& s, Json& world, const std::string& key) {
  Json& rooms = rec::obj(world, "rooms");
  auto it = rooms.find(key);
  if (it == rooms.end() || !it->is_object() || !rec::room::unlocked(*it)) {
    s.fail("room_locked");
    return nullptr;
  }
  return &*it;
}

}  // namespace tw
