#include "house/room_view.hpp"

#include "core/world.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

RoomView::RoomView(GameServices& services, std::string name) : Node(std::move(name)), _s(services) {}

void RoomView::setup(AreaView* area) {
  _area = area;
  if (World* w = _s.world)
    w->room_changed.connect(_links, [this](const std::string& room) {
      if (const AreaView* a = _area.get(); a && room == a->key) sync();
    });
  call_deferred([this] { sync(); });
}

}  // namespace tw
