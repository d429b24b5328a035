#pragma once
// Catalogues kept as their files have them. The typed readers give the defaults the data
// formats fix; a caller with a different default at its point of use passes its own.
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

// One chapter of data/quests/life_book.json "chapters", book order.
struct ChapterEntry {
  Json raw = Json::object();

  bool empty() const { return !raw.is_object() || raw.empty(); }
  std::string id() const { return jstr(raw, "id"); }
  // A chapter can be claimed only after chapter number - 1.
  int64_t number() const { return jint(raw, "number"); }
  std::string title() const { return jstr(raw, "title"); }
  std::string subtitle() const { return jstr(raw, "subtitle"); }
  // Quest records: "id", "text", "count", "event", "stat", "target", "room".
  const Json& goals() const { return jarr(raw, "goals"); }
  const Json& reward() const { return jobj(raw, "reward"); }
  int64_t reward_coins() const { return jint(reward(), "coins"); }
  int64_t reward_cozy_stars() const { return jint(reward(), "cozy_stars"); }
  const Json& memory() const { return jobj(raw, "memory"); }
  // The memory written on claiming; its title defaults to the chapter title.
  std::string memory_title() const { return jstr(memory(), "title", title()); }
  std::string memory_description() const { return jstr(memory(), "description"); }
};

// data/world/unlocks.json "unlocks", keyed by unlock id.
struct UnlockEntry {
  std::string id;
  Json raw = Json::object();

  std::string name() const { return jstr(raw, "name", id); }
  std::string description() const { return jstr(raw, "description"); }
  // "room" (opens `target`), "plots" (adds `plots` farm plots) or "area".
  std::string kind() const { return jstr(raw, "kind"); }
  std::string target() const { return jstr(raw, "target"); }
  int64_t plots() const { return jint(raw, "plots"); }
  int64_t cozy_stars() const { return jint(raw, "cozy_stars"); }  // the price
  // "requires": the unlock that must be owned first; "" when none.
  std::string requires_unlock() const { return jstr(raw, "requires"); }
  bool available() const { return jbool(raw, "available", true); }
};

// data/world/spots.json "spots", keyed by spot type.
struct SpotTypeEntry {
  std::string type;
  Json raw = Json::object();

  std::string name(const std::string& def = "mess") const { return jstr(raw, "name", def); }
  // "dirt" (cleaned) or "forage" (gathered).
  std::string kind(const std::string& def = "dirt") const { return jstr(raw, "kind", def); }
  bool is_forage() const { return kind() == "forage"; }
  std::string tool() const { return jstr(raw, "tool"); }  // "" when none is needed
  int64_t xp() const { return jint(raw, "xp"); }
  int64_t coins() const { return jint(raw, "coins"); }
  const Json& gives() const { return jobj(raw, "gives"); }  // item id -> quantity
  int64_t weight() const { return jint(raw, "weight"); }    // 0: never picked
  // Picture name under assets/sprites/spots.
  std::string sprite() const { return jstr(raw, "sprite", type); }
  // "swipe", "hold", "tap" or "drag_to_sink".
  std::string gesture() const { return jstr(raw, "gesture", "swipe"); }
  int64_t strokes() const { return jint(raw, "strokes", 3); }
};

// data/world/obstacles.json "obstacles", keyed by obstacle type.
struct ObstacleTypeEntry {
  std::string type;
  Json raw = Json::object();

  int64_t w() const { return jint(raw, "w", 1); }  // cells blocked
  int64_t h() const { return jint(raw, "h", 1); }
  int64_t sprite_h(int64_t def = 1) const { return jint(raw, "sprite_h", def); }  // picture height in tiles
  std::string sprite() const { return jstr(raw, "sprite", "bush"); }  // under assets/sprites/structures
  int64_t weight() const { return jint(raw, "weight"); }             // 0: never spawns
  std::string tool() const { return jstr(raw, "tool"); }             // "" when none is needed
  std::string verb() const { return jstr(raw, "verb", "Clear it"); }
  const Json& gives() const { return jobj(raw, "gives"); }  // item id -> quantity
  int64_t coins() const { return jint(raw, "coins"); }
  int64_t xp() const { return jint(raw, "xp"); }
  std::string becomes() const { return jstr(raw, "becomes"); }  // "" when nothing is left
  int64_t plot_bonus() const { return jint(raw, "plot_bonus"); }
};

// data/world/appearance.json, top-level "_" keys dropped.
struct AppearanceCatalog {
  Json raw = Json::object();

  static constexpr const char* kLayerKeys[] = {"skin", "eyes", "hair", "shirt", "pants", "shoes", "hat", "accessory"};
  static constexpr const char* kColorKeys[] = {"hair_color", "shirt_color", "pants_color", "shoes_color"};

  // layer key -> list of allowed part names
  const Json& layers() const { return jobj(raw, "layers"); }
  // colour key -> {colour name -> hex text}
  const Json& colors() const { return jobj(raw, "colors"); }
  // key -> part or colour name
  const Json& defaults() const { return jobj(raw, "defaults"); }
  // gender -> partial look
  const Json& gender_presets() const { return jobj(raw, "gender_presets"); }
  // gender -> layer key -> list of part names
  const Json& gender_pools() const { return jobj(raw, "gender_pools"); }
};

}  // namespace tw
