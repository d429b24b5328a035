/*
 * Fills the catalogues of GameData from JSON documents, then answers lookups of balance values,
 * names and pictures. load_all and load_documents each hand load_with a reader, and load_with
 * passes every packaged path through read_doc and turns the records into definitions. Missing
 * files and malformed records are logged and passed over, and the loaded flag set at the end turns
 * later load calls into no-ops. Balance lookups share cfg_find, while textures are fetched on
 * first request and kept in a cache that set_texture_source empties.
 */
#include "core/game_data.hpp"

#include <cctype>
#include <filesystem>

#include "core/log.hpp"
#include "core/paths.hpp"

namespace tw {

// ---- CfgPath ----

CfgPath::CfgPath(std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) push(k);
}

// Splits at each dot, so "energy.max" pushes "energy", then "max". An empty text still pushes one
// empty key, and "a..b" gets an empty key in the middle.
CfgPath::CfgPath(std::string_view dotted) {
  while (true) {
    size_t dot = dotted.find('.');
    push(dotted.substr(0, dot));
    if (dot == std::string_view::npos) break;
    dotted.remove_prefix(dot + 1);
  }
}

CfgPath::CfgPath(const std::vector<std::string>& keys) {
  for (const auto& k : keys) push(k);
}

void CfgPath::push(std::string_view k) {
  // A ninth key is dropped and flagged; without the flag the first eight would pass for a complete
  // path.
  if (_n == kMaxKeys) {
    _overflow = true;
    return;
  }
  // Only a view is stored, so the caller's key text must outlive the path.
  _keys[_n++] = k;
}

// ---- loading ----

namespace {

const char* const kBalance = "data/balance.json";
const char* const kAppearance = "data/world/appearance.json";
const char* const kItems = "data/items/items.json";
const char* const kCrops = "data/crops/crops.json";
const char* const kAnimals = "data/animals/animals.json";
const char* const kRecipes = "data/recipes/recipes.json";
const char* const kFurniture = "data/furniture/furniture.json";
const char* const kShops = "data/shops/shops.json";
const char* const kQuests = "data/quests/quests.json";
const char* const kLifeBook = "data/quests/life_book.json";
const char* const kProjects = "data/projects/projects.json";
const char* const kUnlocks = "data/world/unlocks.json";
const char* const kSeasons = "data/world/seasons.json";
const char* const kWeather = "data/world/weather.json";
const char* const kSpots = "data/world/spots.json";
const char* const kObstacles = "data/world/obstacles.json";
const char* const kFurnitureArt = "assets/furniture/furniture.json";

// Keys are gathered first because erasing during the walk would invalidate the iterator. Only the
// top level is filtered; nested keys that start with an underscore stay.
void drop_comment_keys(Json& obj) {
  std::vector<std::string> drop;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!it.key().empty() && it.key()[0] == '_') drop.push_back(it.key());
  for (const auto& k : drop) obj.erase(k);
}

// Only reports: the callers still build and store the incomplete record.
void warn_missing_keys(const std::string& file, const std::string& where, const std::vector<std::string>& keys) {
  for (const auto& k : keys) log::warn("Missing required key \"" + k + "\" in " + file + ": " + where);
}

// Every record of a keyed section; a record that is not an object is skipped with a warning.
template <class Fn>
void each_record(const Json& doc, const char* section, const std::string& file, Fn&& fn) {
  // A missing or mistyped section reads as an empty object, so the loop has nothing to visit.
  const Json& map = jobj(doc, section);
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it.value().is_object()) {
      log::warn("Invalid record in " + file + ": " + section + "." + it.key());
      continue;
    }
    fn(it.key(), it.value());
  }
}

template <class Def>
void load_keyed(OrderedMap<Def>& out, const Json& doc, const char* section, const std::string& file) {
  each_record(doc, section, file, [&](const std::string& id, const Json& rec) { out.set(id, Def::from_dict(id, rec)); });
}

}  // namespace

const std::vector<std::string>& GameData::area_ids() {
  static const std::vector<std::string> ids = {"bedroom", "kitchen", "living_room", "attic", "farm",
                                               "greenhouse", "town", "forest", "lake"};
  return ids;
}

Json GameData::read_doc(const DocReader& read, const std::string& packaged_path) {
  Json doc;
  // Cleared for each document, so an error never shows the place of an earlier one.
  _parse_place.clear();
  if (!read(packaged_path, doc)) {
    log::warn("Missing data file: " + packaged_path);
    missing_files.push_back(packaged_path);
    return Json::object();
  }
  // Text that load_all could not parse arrives here as null, along with valid JSON of another
  // type, such as an array.
  if (!doc.is_object()) {
    // Where the text broke, when it did not parse, so a hand-edited file can be mended.
    log::error("Invalid JSON: " + packaged_path + (_parse_place.empty() ? "" : " (" + _parse_place + ")"));
    damaged_files.push_back(packaged_path);
    return Json::object();
  }
  return doc;
}

void GameData::load_all(const std::string& root) {
  if (loaded) return;
  _root = root.empty() ? resource_root() : root;
  namespace fs = std::filesystem;
  const fs::path base(_root);
  load_with([this, &base](const std::string& rel, Json& out) {
    std::string text;
    // False means the file could not be read. A file that reads but does not parse still returns
    // true, so read_doc lists it as damaged and not as missing.
    if (!read_text_file((base / rel).string(), text)) return false;
    std::string error;
    if (!parse_json(text, out, &error)) {
      out = Json();  // reads as invalid
      const size_t at = error.find(" at ");
      _parse_place = at == std::string::npos ? error : error.substr(at + 4);
    }
    return true;
  });
}

void GameData::load_documents(const std::map<std::string, Json>& docs) {
  if (loaded) return;
  load_with([&docs](const std::string& rel, Json& out) {
    auto it = docs.find(rel);
    if (it == docs.end()) return false;
    out = it->second;
    return true;
  });
}

void GameData::load_with(const DocReader& read) {
  balance = read_doc(read, kBalance);
  drop_comment_keys(balance);

  appearance.raw = read_doc(read, kAppearance);
  drop_comment_keys(appearance.raw);

  // The temporary document lives until the whole call ends, long enough for the references
  // load_keyed takes into it.
  load_keyed(items, read_doc(read, kItems), "items", kItems);

  {
    const Json doc = read_doc(read, kCrops);
    each_record(doc, "crops", kCrops, [&](const std::string& id, const Json& rec) {
      warn_missing_keys(kCrops, "crops." + id, CropDefinition::missing_required(rec));
      crops.set(id, CropDefinition::from_dict(id, rec));
    });
  }

  load_keyed(animals, read_doc(read, kAnimals), "animals", kAnimals);

  {
    const Json doc = read_doc(read, kRecipes);
    each_record(doc, "recipes", kRecipes, [&](const std::string& id, const Json& rec) {
      warn_missing_keys(kRecipes, "recipes." + id, RecipeDefinition::missing_required(rec));
      recipes.set(id, RecipeDefinition::from_dict(id, rec));
    });
  }

  load_keyed(furniture, read_doc(read, kFurniture), "furniture", kFurniture);

  {
    const Json doc = read_doc(read, kShops);
    each_record(doc, "shops", kShops, [&](const std::string& shop_id, const Json& rec) {
      ShopRecord shop;
      shop.id = shop_id;
      // A shop without a string name takes its id instead.
      shop.name = jstr(rec, "name", shop_id);
      shop.keeper = jstr(rec, "keeper");
      shop.greeting = jstr(rec, "greeting");
      const Json& list = jarr(rec, "offers");
      for (size_t i = 0; i < list.size(); ++i) {
        const Json& o = list[i];
        // An offer without an id can never be bought or found.
        if (!o.is_object() || !jget(o, "id").is_string()) {
          log::warn("Invalid offer in " + std::string(kShops) + ": shops." + shop_id + ".offers[" +
                    std::to_string(i) + "]");
          continue;
        }
        ShopItemDefinition offer = ShopItemDefinition::from_dict(o, shop_id);
        // Copied into the shared catalogue first, because the next line moves the offer away.
        offers.set(offer.id, offer);
        shop.offers.push_back(std::move(offer));
      }
      shops.set(shop_id, std::move(shop));
    });
  }

  auto add_quest = [&](const Json& rec, const std::string& file, const std::string& where) {
    if (!rec.is_object() || !jget(rec, "id").is_string()) {
      log::warn("Invalid quest in " + file + ": " + where);
      return;
    }
    QuestDefinition q = QuestDefinition::from_dict(rec);
    // The id is copied out because the quest that owns it is moved in the next call.
    std::string id = q.id;
    quests.set(id, std::move(q));
  };
  {
    const Json doc = read_doc(read, kQuests);
    const Json& list = jarr(doc, "quests");
    for (size_t i = 0; i < list.size(); ++i) add_quest(list[i], kQuests, "quests[" + std::to_string(i) + "]");
  }

  {
    const Json doc = read_doc(read, kLifeBook);
    const Json& list = jarr(doc, "chapters");
    chapters.reserve(list.size());
    // Entries that are not objects are kept too; chapter() passes them by, since they have no id.
    for (const auto& c : list) chapters.push_back(ChapterEntry{c});
    for (size_t ci = 0; ci < list.size(); ++ci) {
      const Json& goals = jarr(list[ci], "goals");
      for (size_t gi = 0; gi < goals.size(); ++gi) {
        std::string where = "chapters[" + std::to_string(ci) + "].goals[" + std::to_string(gi) + "]";
        if (!goals[gi].is_object()) {
          // Passed on only to be rejected with a warning; writing keys into a value such as a
          // string would throw.
          add_quest(goals[gi], kLifeBook, where);
          continue;
        }
        // Works on a copy, since the document is const. Both keys must be in place before
        // add_quest builds the definition, and they replace whatever the goal stored under them.
        Json goal = goals[gi];
        goal["kind"] = "chapter";
        goal["chapter"] = jget(list[ci], "id");
        add_quest(goal, kLifeBook, where);
      }
    }
  }

  load_keyed(projects, read_doc(read, kProjects), "projects", kProjects);

  {
    const Json doc = read_doc(read, kUnlocks);
    each_record(doc, "unlocks", kUnlocks,
                [&](const std::string& id, const Json& rec) { unlocks.set(id, UnlockEntry{id, rec}); });
  }

  load_keyed(seasons, read_doc(read, kSeasons), "seasons", kSeasons);
  load_keyed(weather, read_doc(read, kWeather), "weather", kWeather);

  {
    const Json doc = read_doc(read, kSpots);
    each_record(doc, "spots", kSpots,
                [&](const std::string& id, const Json& rec) { spots.set(id, SpotTypeEntry{id, rec}); });
  }
  {
    const Json doc = read_doc(read, kObstacles);
    each_record(doc, "obstacles", kObstacles,
                [&](const std::string& id, const Json& rec) { obstacles.set(id, ObstacleTypeEntry{id, rec}); });
  }

  for (const auto& id : area_ids()) {
    const std::string file = "data/areas/" + id + ".json";
    Json doc = read_doc(read, file);
    // Missing, damaged and truly empty files all read as {}, and none of them gets an area entry.
    if (doc.empty()) continue;
    warn_missing_keys(file, id, AreaDefinition::missing_required(doc));
    areas.set(id, AreaDefinition::from_dict(doc, id));
  }

  furniture_art = read_doc(read, kFurnitureArt);

  // Set even when files were missing, so a second load call does not retry them.
  loaded = true;
}

// ---- balance ----

namespace {
// nullptr when the path leaves the maps.
const Json* cfg_find(const Json& balance, const CfgPath& path) {
  if (path.overflow()) return nullptr;
  const Json* cur = &balance;
  // With no keys the loop is skipped and the whole table is returned. A scalar in the middle of a
  // path ends the search: if "energy.max" is a number, "energy.max.x" finds nothing.
  for (size_t i = 0; i < path.size(); ++i) {
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(path[i]);
    if (it == cur->end()) return nullptr;
    cur = &*it;
  }
  return cur;
}
}  // namespace

const Json& GameData::cfg(const CfgPath& path) const {
  const Json* v = cfg_find(balance, path);
  return v ? *v : json_null();
}

// An absent path reads as null here, which the converters answer with def.
double GameData::cfg(const CfgPath& path, double def) const { return to_num(cfg(path), def); }
int64_t GameData::cfg_int(const CfgPath& path, int64_t def) const { return to_int(cfg(path), def); }
bool GameData::cfg(const CfgPath& path, bool def) const { return to_bool(cfg(path), def); }
std::string GameData::cfg(const CfgPath& path, const std::string& def) const { return to_str(cfg(path), def); }
// Needed for string literals: without this overload a literal would convert to bool rather than
// std::string. A null def counts as empty text.
std::string GameData::cfg(const CfgPath& path, const char* def) const { return to_str(cfg(path), def ? def : ""); }

Json GameData::cfg(const CfgPath& path, const Json& def) const {
  // Asks cfg_find directly, because the reference overload returns null both for an absent path
  // and for a stored null.
  const Json* v = cfg_find(balance, path);
  return v ? *v : def;
}

// ---- lookups ----

const ItemDefinition* GameData::item(const std::string& id) const { return items.find(id); }
const QuestDefinition* GameData::quest_def(const std::string& id) const { return quests.find(id); }
const AreaDefinition* GameData::area(const std::string& id) const { return areas.find(id); }

const ChapterEntry& GameData::chapter(const std::string& id) const {
  // Static, so the returned reference stays valid after the call.
  static const ChapterEntry empty;
  // The string check keeps a chapter without an id from matching a search for an empty one.
  for (const auto& c : chapters)
    if (jget(c.raw, "id").is_string() && jstr(c.raw, "id") == id) return c;
  return empty;
}

std::string GameData::capitalize_id(const std::string& id) {
  std::string out;
  size_t start = 0;
  // For "fruit_tree" the words are cut at 0 to 5 and 6 to 10, then start becomes 11 and the loop
  // ends. Leading, trailing and doubled underscores give empty words, which are skipped, so no
  // stray spaces appear.
  while (start <= id.size()) {
    size_t end = id.find('_', start);
    if (end == std::string::npos) end = id.size();
    if (end > start) {
      if (!out.empty()) out += ' ';
      std::string word = id.substr(start, end - start);
      // The cast matters because toupper is undefined for negative char values.
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      out += word;
    }
    start = end + 1;
  }
  return out;
}

std::string GameData::item_name(const std::string& id) const {
  // A defined item comes first, so a "coins" record in the catalogue overrides the built-in name.
  if (const ItemDefinition* d = item(id)) return d->name;
  if (id == "coins") return "Coins";
  return capitalize_id(id);
}

std::string GameData::feature_project_name(const std::string& feature) const {
  // The string check leaves out projects whose reward names no feature, even when the feature
  // asked for is empty.
  for (const auto& [pid, p] : projects)
    if (jget(p.reward, "feature").is_string() && p.reward_feature() == feature) return p.name;
  return "";
}

std::string GameData::projects_feature_name(const std::string& feature) const {
  for (const auto& [pid, p] : projects)
    if (jget(p.reward, "feature").is_string() && p.reward_feature() == feature) return p.name;
  return capitalize_id(feature);
}

// ---- pictures ----

void GameData::set_texture_source(TextureSource* source) {
  // Only the bare pointer is kept, so the source must stay valid while tex can use it. Cached
  // pictures and the placeholder came from the previous source and are dropped with it.
  _textures = source;
  _tex_cache.clear();
  _placeholder.reset();
}

TexturePtr GameData::tex(const std::string& path) const {
  // Returns before touching the cache, so nothing empty is remembered from the time before a
  // source was set.
  if (!_textures) return nullptr;
  auto it = _tex_cache.find(path);
  if (it != _tex_cache.end()) return it->second;
  TexturePtr t;
  if (!path.empty()) {
    namespace fs = std::filesystem;
    // _root is empty when load_all has not run, as after load_documents; the general resource root
    // then serves.
    const std::string& root = _root.empty() ? resource_root() : _root;
    t = _textures->load((fs::path(root) / path).string());
  }
  if (!t) {
    if (!path.empty()) log::warn("Missing texture: " + path);
    // Made on first need and shared by every path that fails. An empty path gets it too, but
    // without a warning.
    if (!_placeholder) _placeholder = _textures->solid(16, 16, 1.0f, 0.0f, 1.0f, 0.6f);
    t = _placeholder;
  }
  // Failures are cached as well, which keeps the warning to one per path. A file added later is
  // not seen until the source is set again.
  _tex_cache.emplace(path, t);
  return t;
}

TexturePtr GameData::icon(const std::string& item_id) const { return tex("assets/sprites/items/" + item_id + ".png"); }
TexturePtr GameData::ui_icon(const std::string& name) const { return tex("assets/ui/icons/" + name + ".png"); }

}  // namespace tw
