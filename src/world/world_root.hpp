#pragma once
// The world scene: it builds the scene's standing parts once, keeps exactly one area loaded,
// moves the player between areas behind a short fade, chooses the music, and turns world
// taps and keys (whatever the interface did not take) into commands for the player.
#include <memory>
#include <string>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class AreaView;
class CameraRig;
class DayNight;
class NightSky;
class WeatherFX;
class PlayerCharacter;
class RemotePlayer;
struct GameServices;

class WorldRoot : public Node2D {
 public:
  static constexpr double FADE_SECONDS = 0.18;
  static constexpr double FADE_SECONDS_REDUCED = 0.01;
  // Above the HUD and the tutorial, below the toasts.
  static constexpr int FADE_LAYER = 50;
  static constexpr const char* START_AREA = "bedroom";

  explicit WorldRoot(GameServices& services);
  ~WorldRoot() override;

  AreaView* area() const;
  PlayerCharacter* player() const;
  // The partner's avatar (it lives in the loaded area's entities).
  RemotePlayer* avatar() const;
  CameraRig* cam() const;
  DayNight* tint() const;
  NightSky* sky() const;
  WeatherFX* weather() const;
  bool travelling() const { return _travelling; }

  // Replaces the loaded area; the player arrives at the named spawn.
  void load_area(const std::string& key, const std::string& spawn = "default");
  // The faded move to another area.
  void travel(const std::string& key, const std::string& spawn = "default");
  // Whether the player may enter that area now.
  bool enterable(const std::string& key) const;
  // An exit of the loaded area was entered.
  void on_exit(const Json& exit);
  void choose_music();

 protected:
  void on_ready() override;
  void unhandled_input(const InputEvent& ev) override;

 private:
  static Task<void> run_travel(Ref<WorldRoot> self, std::string key, std::string spawn);
  std::string start_area() const;
  Cell spawn_cell(const std::string& spawn) const;

  GameServices& _s;
  Ref<AreaView> _area;
  Ref<PlayerCharacter> _player;
  // The player while it is between areas (it lives in the loaded area's entities).
  std::unique_ptr<PlayerCharacter> _player_out;
  Ref<CameraRig> _cam;
  Ref<RemotePlayer> _avatar;
  std::unique_ptr<RemotePlayer> _avatar_out;
  Ref<DayNight> _tint;
  Ref<NightSky> _sky;
  Ref<WeatherFX> _weather;
  bool _travelling = false;
  ConnectionScope _area_links;
  ConnectionScope _links;
};

}  // namespace tw
