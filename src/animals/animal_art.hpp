#pragma once
// The animal art manifest: each art entry names a one-row strip picture, its frame size and
// its animations. Animals, the fox and the butterflies all draw through it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw {

class AnimatedSprite;
struct GameServices;

struct AnimalArt {
  static constexpr const char* MANIFEST = "assets/animals/animals.json";

  std::string file;
  int frame_w = 16;
  int frame_h = 16;
  std::map<std::string, std::vector<int>> animations{{"idle", {0}}};

  // Frames per second of an animation by its name.
  static double fps_of(const std::string& anim);
  // One entry of a manifest; anything missing or malformed takes the defaults.
  static AnimalArt from_entry(const Json& entry);
  // The entry of that name from the packaged manifest, read afresh (defaults when the file
  // or the entry is missing or malformed).
  static AnimalArt load(const std::string& entry_name);
  // The entry of that name from a manifest already read.
  static AnimalArt from_manifest(const Json& manifest, const std::string& entry_name);

  // An animated strip of the entry, playing "idle" when the entry has it. Asking it for an
  // animation the entry lacks keeps the current one.
  static std::unique_ptr<AnimatedSprite> _frames(const GameServices& services, const AnimalArt& art,
                                                 const std::string& name = "Art");
};

}  // namespace tw
