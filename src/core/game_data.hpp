#pragma once
// Everything the game knows before any world exists: balance table, look catalogue, typed
// definitions, raw catalogues, areas and the furniture art manifest. Loaded once, then
// read-only; client and in-process server read the same instance.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/defs/animal.hpp"
#include "core/defs/area.hpp"
#include "core/defs/catalogs.hpp"
#include "core/defs/common.hpp"
#include "core/defs/crop.hpp"
#include "core/defs/furniture.hpp"
#include "core/defs/item.hpp"
#include "core/defs/ordered_map.hpp"
#include "core/defs/project.hpp"
#include "core/defs/quest.hpp"
#include "core/defs/recipe.hpp"
#include "core/defs/season.hpp"
#include "core/defs/shop.hpp"
#include "core/defs/weather.hpp"
#include "core/json.hpp"
#include "core/texture_source.hpp"

namespace tw {

// A balance key path: {"energy", "max"} or the dotted "energy.max".
class CfgPath {
 public:
  static constexpr size_t kMaxKeys = 8;
  CfgPath(std::initializer_list<std::string_view> keys);
  CfgPath(std::string_view dotted);
  CfgPath(const char* dotted) : CfgPath(std::string_view(dotted)) {}
  CfgPath(const std::string& dotted) : CfgPath(std::string_view(dotted)) {}
  CfgPath(const std::vector<std::string>& keys);

  size_t size() const { return _n; }
  std::string_view operator[](size_t i) const { return _keys[i]; }
  // More keys than kMaxKeys: such a path finds nothing.
  bool overflow() const { return _overflow; }

 private:
  void push(std::string_view k);
  std::string_view _keys[kMaxKeys];
  size_t _n = 0;
  bool _overflow = false;
};

class GameData {
 public:
  // The nine areas, in load order.
  static const std::vector<std::string>& area_ids();

  Json balance = Json::object();  // top-level "_" keys dropped
  AppearanceCatalog appearance;
  OrderedMap<ItemDefinition> items;
  OrderedMap<CropDefinition> crops;
  OrderedMap<AnimalDefinition> animals;
  OrderedMap<RecipeDefinition> recipes;
  OrderedMap<FurnitureDefinition> furniture;
  OrderedMap<ShopRecord> shops;
  OrderedMap<ShopItemDefinition> offers;  // every shop's offers by id; a later duplicate wins
  OrderedMap<QuestDefinition> quests;     // quests, then Life Book goals (kind "chapter")
  std::vector<ChapterEntry> chapters;     // book order
  OrderedMap<ProjectDefinition> projects;
  OrderedMap<UnlockEntry> unlocks;
  OrderedMap<SeasonDefinition> seasons;
  OrderedMap<WeatherDefinition> weather;
  OrderedMap<SpotTypeEntry> spots;
  OrderedMap<ObstacleTypeEntry> obstacles;
  OrderedMap<AreaDefinition> areas;
  Json furniture_art = Json::object();  // furniture id -> {"file", "r1"}
  bool loaded = false;
  // Packaged paths of the files the last load could not read, and of those that were not a
  // JSON object, in load order.
  std::vector<std::string> missing_files;
  std::vector<std::string> damaged_files;

  // Reads every data file under `root` (default resource_root()). Does nothing once loaded.
  // Missing or malformed files are logged and leave their catalogues empty.
  void load_all(const std::string& root = "");
  // The folder the last load_all read from ("" after load_documents).
  const std::string& root() const { return _root; }
  // The same loading from documents in memory, keyed by packaged path ("data/balance.json");
  // a path without a document counts as a missing file. Meant for tests.
  void load_documents(const std::map<std::string, Json>& docs);

  // Balance value at the key path as stored (a stored null stays null); null when absent.
  const Json& cfg(const CfgPath& path) const;
  // The same, converted; `def` when absent or of the wrong type (whole numbers truncate).
  double cfg(const CfgPath& path, double def) const;
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  int64_t cfg(const CfgPath& path, T def) const {
    return cfg_int(path, static_cast<int64_t>(def));
  }
  bool cfg(const CfgPath& path, bool def) const;
  std::string cfg(const CfgPath& path, const std::string& def) const;
  std::string cfg(const CfgPath& path, const char* def) const;
  // The stored value as it is (null included), or `def` when the path is absent.
  Json cfg(const CfgPath& path, const Json& def) const;
  int64_t cfg_int(const CfgPath& path, int64_t def) const;

  // nullptr when unknown.
  const ItemDefinition* item(const std::string& id) const;
  const QuestDefinition* quest_def(const std::string& id) const;
  const AreaDefinition* area(const std::string& id) const;
  // The chapter with that "id", or an empty entry.
  const ChapterEntry& chapter(const std::string& id) const;

  // The item's name; "Coins" for "coins"; an unknown id capitalised.
  std::string item_name(const std::string& id) const;
  // Name of the first project (file order) whose reward builds the feature, else the id capitalised.
  std::string projects_feature_name(const std::string& feature) const;
  // The same search, "" when no project builds it.
  std::string feature_project_name(const std::string& feature) const;
  // "fruit_tree" -> "Fruit Tree": words split at underscores, first letters raised.
  static std::string capitalize_id(const std::string& id);

  // Pictures, cached by packaged path for the life of the program. A missing picture is a
  // 16x16 magenta placeholder (logged once per path). Empty handle without a source.
  void set_texture_source(TextureSource* source);
  TexturePtr tex(const std::string& path) const;
  TexturePtr icon(const std::string& item_id) const;      // assets/sprites/items/<id>.png
  TexturePtr ui_icon(const std::string& name) const;      // assets/ui/icons/<name>.png

 private:
  // Fills `out` with the document at a packaged path; false when there is none.
  using DocReader = std::function<bool(const std::string& packaged_path, Json& out)>;
  void load_with(const DocReader& read);
  Json read_doc(const DocReader& read, const std::string& packaged_path);

  std::string _root;
  std::string _parse_place;  // "line L, column C" of the last document that did not parse
  TextureSource* _textures = nullptr;
  mutable std::unordered_map<std::string, TexturePtr> _tex_cache;
  mutable TexturePtr _placeholder;
};

}  // namespace tw
