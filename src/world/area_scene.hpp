#pragma once
// An area whose scene is made in code and named by the area record's "scene": it builds
// itself from its area data like any view, then keeps its own children above the generated
// layers. A name that no scene answers falls back to the plain view.
#include <functional>
#include <memory>
#include <string>

#include "world/area_view.hpp"

namespace tw {

class AreaScene : public AreaView {
 public:
  using Factory = std::function<std::unique_ptr<AreaScene>(GameServices&)>;
  static void register_scene(const std::string& name, Factory factory);
  // Null for a name no scene was registered under.
  static std::unique_ptr<AreaScene> make(const std::string& name, GameServices& services);

  explicit AreaScene(GameServices& services) : AreaView(services) {}

  // The area this scene builds from.
  std::string area_key;

 protected:
  void on_ready() override;
};

}  // namespace tw
