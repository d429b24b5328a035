#pragma once
// What the furniture and spot views share: the area whose room record they mirror, synced
// whenever that record changes and once at the end of the frame they were set up in.
#include <map>
#include <set>
#include <string>

#include "core/signal.hpp"
#include "engine/scene/node.hpp"

namespace tw {

class AreaView;
struct GameServices;

class RoomView : public Node {
 public:
  RoomView(GameServices& services, std::string name);

  void setup(AreaView* area);
  virtual void sync() = 0;

 protected:
  // Takes out of the map every node whose id the record no longer lists, after `leave`.
  template <class N, class F>
  static void drop_unlisted(std::map<std::string, Ref<N>>& nodes, const std::set<std::string>& listed, F leave) {
    for (auto it = nodes.begin(); it != nodes.end();) {
      if (listed.count(it->first)) {
        ++it;
        continue;
      }
      if (N* n = it->second.get()) leave(*n);
      it = nodes.erase(it);
    }
  }

  GameServices& _s;
  Ref<AreaView> _area;

 private:
  ConnectionScope _links;
};

}  // namespace tw
