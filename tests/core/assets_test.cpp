// Every picture and sound the game can ask for is packaged: the names the data files use, the
// art manifests, and the fixed names the world and interface code draw by. Each check gathers
// every missing or malformed file so one run names them all, as "path: what is wrong".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/paths.hpp"

namespace tw {
namespace {

// The build supplies the source directory, so the files are found whatever directory the test is
// started from.
const std::string kRoot = TANSY_SOURCE_DIR;

std::string full(const std::string& rel) { return kRoot + "/" + rel; }

// A missing, unreadable or non-object file gives an empty object, so loops over its contents
// simply do not run. A test that depends on the contents has to ask for emptiness itself, as the
// animal test does with its manifest.
Json load(const std::string& rel) {
  std::string text;
  Json out = Json::object();
  if (!read_text_file(full(rel), text) || !parse_json(text, out) || !out.is_object()) return Json::object();
  return out;
}

// Reads at most max bytes, so checking a header does not load a whole sound or picture. A shorter
// file gives a shorter string and a missing one an empty string, which is why callers look at the
// size before they read at an offset.
std::string bytes_of(const std::string& rel, size_t max = 1 << 20) {
  std::ifstream f(full(rel), std::ios::binary);
  if (!f) return {};
  std::string s(max, '\0');
  f.read(&s[0], std::streamsize(max));
  s.resize(size_t(f.gcount()));
  return s;
}

// PNG stores numbers with the highest byte first: 00 00 01 40 is 320. Each char goes through
// uint8_t first, because a signed char above 7F would otherwise spread its sign over the upper
// bits. The caller makes sure that four bytes exist at the offset.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
// The opposite byte order, as wave files use it.
uint32_t le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
         (uint32_t(uint8_t(s[at + 3])) << 24);
}
// Example: the bytes 22 56 give 0x5622, which is 22050.
uint16_t le16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)); }

struct Size {
  int w = 0, h = 0;
  bool ok() const { return w > 0 && h > 0; }
};

// Width and height from the PNG header; zero when the file is missing or not a PNG.
Size png_size(const std::string& rel) {
  // The header has fixed places: 8 bytes of signature, 4 of chunk length, the type IHDR at 12, the
  // width at 16 and the height at 20. Hence at least 24 bytes must be there before the numbers are
  // read.
  std::string s = bytes_of(rel, 32);
  if (s.size() < 24 || s.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0 || s.compare(12, 4, "IHDR") != 0) return {};
  return {int(be32(s, 16)), int(be32(s, 20))};
}

// Collects complaints instead of stopping at the first. Each test fills one and ends by expecting
// an empty list, with text() as the failure message.
struct Faults {
  std::vector<std::string> list;
  void add(const std::string& where, const std::string& what) { list.push_back(where + ": " + what); }
  void need_png(const std::string& rel, const std::string& why) {
    if (!png_size(rel).ok()) add(rel, "missing picture (" + why + ")");
  }
  std::string text() const {
    std::string s;
    for (auto& l : list) s += l + "\n";
    return s;
  }
};

// The list is fixed, not read from the folder, so a new area has to be added here before its tiles
// and pictures are checked.
std::set<std::string> area_files() {
  return {"attic", "bedroom", "farm", "forest", "greenhouse", "kitchen", "lake", "living_room", "town"};
}

// Floor and wall items double as style names: their ids are looked up on the tile sheet below.
std::vector<std::string> item_ids_of_category(const std::string& cat) {
  std::vector<std::string> out;
  for (auto& [id, rec] : jobj(load("data/items/items.json"), "items").items())
    if (jstr(rec, "category") == cat) out.push_back(id);
  return out;
}

TEST(PackagedAssets, TileSheetNamesEveryTileTheGameAsks) {
  Json manifest = load("assets/tiles/tiles.json");
  const Json& tiles = jobj(manifest, "tiles");
  Size sheet = png_size("assets/tiles/tiles.png");
  // Stops the test at once, since without the sheet's size every tile would be reported as lying
  // outside it.
  ASSERT_TRUE(sheet.ok()) << "assets/tiles/tiles.png is missing";
  Faults f;
  auto has = [&](const std::string& n) { return tiles.contains(n); };
  auto need = [&](const std::string& n, const std::string& why) {
    if (!has(n)) f.add("assets/tiles/tiles.json", "no tile \"" + n + "\" (" + why + ")");
  };
  for (const char* n : {"void", "hedge", "soil_dry", "soil_wet", "fence_post", "fence_h", "fence_v"}) need(n, "fixed name");
  // These four may exist as one plain tile or as numbered variants, so either form will do.
  for (const char* n : {"grass", "path", "cobble", "water"})
    if (!has(n) && !has(std::string(n) + "_0")) f.add("assets/tiles/tiles.json", std::string("no \"") + n + "\" or \"" + n + "_0\"");

  // The two starting names are needed whatever the data says. Sets keep a style that several areas
  // share from being reported more than once.
  std::set<std::string> floors = {"floor_wood"}, walls = {"wall_cream"};
  for (auto& id : item_ids_of_category("floor")) floors.insert(id);
  for (auto& id : item_ids_of_category("wall")) walls.insert(id);
  for (auto& a : area_files()) {
    Json area = load("data/areas/" + a + ".json");
    if (jhas(area, "default_floor")) floors.insert(jstr(area, "default_floor"));
    if (jhas(area, "default_wall")) walls.insert(jstr(area, "default_wall"));
    for (auto& [ch, entry] : jobj(area, "legend").items()) {
      // A legend entry without a tile counts as void, which is among the fixed names above.
      std::string t = jstr(entry, "tile", "void");
      // These two are not names on the sheet; floor and wall styles are checked from the sets
      // further down.
      if (t == "$floor" || t == "$wall_face") continue;
      bool variant_base = t == "grass" || t == "path" || t == "cobble" || t == "water";
      if (!has(t) && !(variant_base && has(t + "_0"))) f.add("data/areas/" + a + ".json", "legend tile \"" + t + "\" not on the sheet");
    }
  }
  for (auto& s : floors) need(s, "floor style");
  for (auto& s : walls) {
    need(s + "_upper", "wall style");
    need(s + "_lower", "wall style");
  }
  // Numbered variants must run without gaps, or the hashed choice never reaches the later ones.
  for (const char* base : {"grass", "path", "cobble", "water"}) {
    // After the loop count is the first number that is missing, and the next seven are searched
    // for stragglers. With _0, _1 and _3 on the sheet, count is 2 and _3 is reported.
    int count = 0;
    while (has(std::string(base) + "_" + std::to_string(count))) ++count;
    for (int k = count + 1; k < count + 8; ++k)
      if (has(std::string(base) + "_" + std::to_string(k)))
        f.add("assets/tiles/tiles.json", std::string(base) + "_" + std::to_string(k) + " follows a gap");
  }
  for (auto& [name, cr] : tiles.items()) {
    // An entry is a column and a row. Anything but a pair becomes -1 and is reported as outside.
    // Column 3 covers pixels 48 to 63, so the sheet must be at least 64 px wide.
    int c = int(to_int(cr.is_array() && cr.size() == 2 ? cr[0] : Json(-1), -1));
    int r = int(to_int(cr.is_array() && cr.size() == 2 ? cr[1] : Json(-1), -1));
    if (c < 0 || r < 0 || (c + 1) * 16 > sheet.w || (r + 1) * 16 > sheet.h)
      f.add("assets/tiles/tiles.json", "\"" + name + "\" points outside the sheet");
  }
  EXPECT_TRUE(f.list.empty()) << f.text();
}

TEST(PackagedAssets, WorldPicturesForEveryStructureObstacleSpotCropAndItem) {
  Faults f;
  const std::string S = "assets/sprites/structures/";
  Json balance = load("data/balance.json");
  // The ids of what a storm can damage. Each of these needs a second picture ending in _damaged.
  std::set<std::string> repairs;
  for (auto& [id, v] : jobj(jobj(balance, "storms"), "repairs").items()) repairs.insert(id);
  for (auto& a : area_files()) {
    std::string file = "data/areas/" + a + ".json";
    Json area = load(file);
    for (auto& s : jarr(area, "structures")) {
      f.need_png(S + jstr(s, "sprite") + ".png", file + " structure");
      if (repairs.count(jstr(s, "sprite"))) f.need_png(S + jstr(s, "sprite") + "_damaged.png", "storm damage");
    }
    for (auto& s : jarr(area, "decor")) f.need_png(S + jstr(s, "sprite") + ".png", file + " decor");
    // Interactables may go without a sprite, so an empty name is not a fault here, unlike for
    // structures and decor.
    for (auto& s : jarr(area, "interactables"))
      if (!jstr(s, "sprite").empty()) f.need_png(S + jstr(s, "sprite") + ".png", file + " board");
    for (auto& s : jarr(area, "feature_structures")) {
      f.need_png(S + jstr(s, "sprite") + ".png", file + " feature building");
      // A feature building is matched by its feature and not by its sprite, but the damaged
      // picture is still named after the sprite.
      if (repairs.count(jstr(s, "feature"))) f.need_png(S + jstr(s, "sprite") + "_damaged.png", "storm damage");
    }
    for (auto& [k, v] : jobj(area, "house_variants").items()) f.need_png(S + to_str(v) + ".png", file + " house variant");
  }
  for (const char* n : {"house_exterior", "flower_patch", "repair_scaffold", "fence_gate_open", "fence_gate_closed", "tree_oak"})
    f.need_png(S + n + ".png", "fixed name");

  for (auto& [type, def] : jobj(load("data/world/obstacles.json"), "obstacles").items()) {
    std::string rel = S + jstr(def, "sprite", "bush") + ".png";
    Size sz = png_size(rel);
    if (!sz.ok()) {
      f.add(rel, "missing picture (obstacle " + type + ")");
      // Without a picture the height is zero, and going on would add a second, misleading
      // complaint about the same file.
      continue;
    }
    // The pick shape and the fall animation take "sprite_h" as the picture's height in tiles.
    int sh = int(jint(def, "sprite_h", jint(def, "h", 1)));
    // The height comes from sprite_h, else from h, else it is one tile. An obstacle with sprite_h
    // 3 needs a picture 48 px tall.
    if (sz.h != sh * 16)
      f.add(rel, "is " + std::to_string(sz.h) + " px tall, obstacle " + type + " says " + std::to_string(sh * 16));
  }
  f.need_png(S + "bush.png", "fallback obstacle");
  // A spot without a sprite of its own uses its type as the picture's name.
  for (auto& [type, def] : jobj(load("data/world/spots.json"), "spots").items())
    f.need_png("assets/sprites/spots/" + jstr(def, "sprite", type) + ".png", "spot " + type);

  // Only the width is checked against the four stages: 64 px gives frames of 16, while 66 would
  // leave two pixels over.
  for (auto& [id, def] : jobj(load("data/crops/crops.json"), "crops").items()) {
    std::string rel = "assets/sprites/crops/" + id + ".png";
    Size sz = png_size(rel);
    if (!sz.ok()) f.add(rel, "missing picture (crop)");
    else if (sz.w % 4 != 0) f.add(rel, "is not a strip of 4 equal stage frames");
  }
  f.need_png("assets/sprites/crops/withered.png", "dead crop");

  for (auto& [id, def] : jobj(load("data/items/items.json"), "items").items()) f.need_png("assets/sprites/items/" + id + ".png", "item icon");
  // A carried animal is shown with an icon from the items folder, so each species needs one there
  // although it is not in the items table.
  for (auto& [sp, def] : jobj(load("data/animals/animals.json"), "animals").items())
    f.need_png("assets/sprites/items/animal_" + sp + ".png", "carried animal icon");

  for (const char* n : {"sparkle", "dust_puff", "water_splash", "heart_burst"}) {
    std::string rel = std::string("assets/sprites/fx/") + n + ".png";
    Size sz = png_size(rel);
    if (!sz.ok()) f.add(rel, "missing picture (effect)");
    else if (sz.w % 4 != 0) f.add(rel, "is not a strip of 4 equal frames");
  }
  Size stars = png_size("assets/sprites/fx/star_twinkle.png");
  // ok() has to be asked as well, because a missing picture has width 0, and 0 divides evenly by
  // 3.
  if (!stars.ok() || stars.w % 3 != 0) f.add("assets/sprites/fx/star_twinkle.png", "needs 3 equal frames");
  for (const char* n : {"heart_small", "light_glow", "moon", "lightning", "raindrop", "snowflake", "food_bowl"})
    f.need_png(std::string("assets/sprites/fx/") + n + ".png", "effect");
  EXPECT_TRUE(f.list.empty()) << f.text();
}

TEST(PackagedAssets, AnimalArtManifestCoversEverySpeciesTheFoxAndButterflies) {
  Json manifest = load("assets/animals/animals.json");
  ASSERT_FALSE(manifest.empty()) << "assets/animals/animals.json is missing or not an object";
  Faults f;
  // One manifest entry and the animations it must have.
  struct Need {
    std::string entry;
    std::vector<std::string> anims;
  };
  // The fox and the butterfly are added by hand with shorter lists; the species from the data file
  // all need the same four animations.
  std::vector<Need> needs = {{"fox", {"walk", "idle"}}, {"butterfly", {"idle"}}};
  for (auto& [sp, def] : jobj(load("data/animals/animals.json"), "animals").items())
    needs.push_back({sp, {"idle", "walk", "sleep", "peck"}});
  for (auto& n : needs) {
    const Json& e = jobj(manifest, n.entry);
    if (e.empty()) {
      f.add("assets/animals/animals.json", "no entry \"" + n.entry + "\"");
      continue;
    }
    std::string file = jstr(e, "file");
    Size sz = png_size(file);
    if (!sz.ok()) {
      // When the entry names no file there is no path to blame, so the complaint goes to the
      // manifest.
      f.add(file.empty() ? "assets/animals/animals.json" : file, "missing strip for " + n.entry);
      continue;
    }
    int fw = int(jint(e, "frame_w", 16)), fh = int(jint(e, "frame_h", 16));
    if (fw <= 0 || fh <= 0 || sz.h < fh) f.add(file, "frames do not fit the picture");
    // Two separate questions: whether the required animations exist, and then whether every listed
    // one, required or not, has frames that lie on the strip.
    for (auto& a : n.anims)
      if (!jobj(e, "animations").contains(a)) f.add("assets/animals/animals.json", n.entry + " lacks \"" + a + "\"");
    for (auto& [name, frames] : jobj(e, "animations").items()) {
      if (!frames.is_array() || frames.empty()) f.add("assets/animals/animals.json", n.entry + "." + name + " has no frames");
      for (auto& i : frames)
        if (to_int(i, -1) < 0 || (to_int(i) + 1) * fw > sz.w)
          f.add("assets/animals/animals.json", n.entry + "." + name + " frame " + std::to_string(to_int(i, -1)) + " is past the strip");
    }
  }
  EXPECT_TRUE(f.list.empty()) << f.text();
}

TEST(PackagedAssets, CharacterLayersHaveASheetForEveryPart) {
  Json look = load("data/world/appearance.json");
  // The first name is the picture folder, the second the key in the appearance file. They differ
  // only for the body, whose parts are listed under skin.
  const std::vector<std::pair<std::string, std::string>> layers = {
      {"body", "skin"}, {"eyes", "eyes"},   {"shoes", "shoes"}, {"pants", "pants"},
      {"shirt", "shirt"}, {"hair", "hair"}, {"hat", "hat"},     {"accessory", "accessory"}};
  Faults f;
  for (auto& [layer, key] : layers) {
    const Json& parts = jarr(jobj(look, "layers"), key);
    if (parts.empty()) f.add("data/world/appearance.json", "no parts for " + key);
    for (auto& p : parts) {
      std::string part = to_str(p);
      if (part.empty()) continue;  // an empty part hides the layer
      std::string rel = "assets/characters/" + layer + "/" + part + ".png";
      Size sz = png_size(rel);
      if (!sz.ok()) f.add(rel, "missing sheet");
      else if (sz.w % 12 != 0 || sz.h % 4 != 0) f.add(rel, "is not 12 columns by 4 rows of equal frames");
    }
  }
  EXPECT_TRUE(f.list.empty()) << f.text();
}

TEST(PackagedAssets, FurniturePicturesStandOnTheirFootprint) {
  Json art = load("assets/furniture/furniture.json");
  Faults f;
  for (auto& [id, def] : jobj(load("data/furniture/furniture.json"), "furniture").items()) {
    // Footprint in cells; a side that is not given counts as one.
    int w = int(jint(def, "w", 1)), h = int(jint(def, "h", 1));
    const Json& e = jobj(art, id);
    // The manifest is needed only for exceptions: a piece without an entry uses the picture named
    // after its id.
    std::string file = e.empty() ? "assets/furniture/" + id + ".png" : jstr(e, "file");
    // Pictures are drawn bottom-centred on the footprint; one wider or narrower than the
    // footprint would overhang the cells the piece blocks.
    auto check = [&](const std::string& rel, int tiles_wide) {
      Size sz = png_size(rel);
      if (!sz.ok()) f.add(rel, "missing picture (furniture " + id + ")");
      else if (sz.w != tiles_wide * 16)
        f.add(rel, "is " + std::to_string(sz.w) + " px wide, footprint is " + std::to_string(tiles_wide * 16));
    };
    check(file, w);
    std::string r1 = jstr(e, "r1");
    // r1 is the picture for the turned piece, whose width on the floor is the old depth. A piece
    // with w 2 and h 1 has a front 32 px wide and a side view 16 px wide.
    if (!r1.empty()) check(r1, h);
    // A square piece keeps its footprint when turned, so it may do without a side view.
    if (jbool(def, "rotatable") && r1.empty() && w != h) f.add("assets/furniture/furniture.json", id + " turns but has no side view");
  }
  EXPECT_TRUE(f.list.empty()) << f.text();
}

TEST(PackagedAssets, InterfacePicturesIconsAndFont) {
  Faults f;
  for (const char* n : {"panel", "panel_dark", "button", "button_pressed", "button_primary", "button_primary_pressed",
                        "button_danger", "slot", "tab", "tab_active", "bubble", "joystick_base", "joystick_knob"})
    f.need_png(std::string("assets/ui/") + n + ".png", "interface picture");
  Size logo = png_size("assets/ui/logo.png");
  // A missing logo has size zero and is caught by the same comparison.
  if (logo.w < 300 || logo.h < 96) f.add("assets/ui/logo.png", "needs at least 300 x 96");

  // Names that are not in the data files are listed by hand; the weather icons join them from
  // their table, and the set drops the doubles.
  std::set<std::string> icons = {
      "arrow_left", "arrow_right", "bag", "basket", "book", "broom", "camera", "check", "close", "cloud", "coin",
      "collapse", "cook", "eat", "emote", "expand", "fish", "gift", "hammer", "hand", "happy", "heart", "hoe",
      "hold_hands", "home", "info", "kiss", "laugh", "leaf", "lock", "map", "mill", "moon", "move", "note", "offline",
      "online", "paw", "pickup", "place", "quest", "rain", "rotate", "seed", "sell", "settings", "shop", "sick",
      "sleepy", "sparkle", "star", "sun", "synergy", "water_drop", "wave"};
  for (auto& [id, w] : jobj(load("data/world/weather.json"), "weather").items()) icons.insert(jstr(w, "icon", "sun"));
  for (auto& n : icons) f.need_png("assets/ui/icons/" + n + ".png", "interface icon");

  std::string fnt;
  // The "common " line is present in the text form of the font file, so a binary one is turned
  // down here before the glyphs are searched.
  if (!read_text_file(full("assets/ui/fonts/pixel.fnt"), fnt) || fnt.find("common ") == std::string::npos) {
    f.add("assets/ui/fonts/pixel.fnt", "missing or not a text font");
  } else {
    std::set<long> ids;
    // Each glyph line carries "char id=" followed by its decimal code. The 8 skips that text, and
    // strtol stops at the first character that is not a digit.
    for (size_t at = fnt.find("char id="); at != std::string::npos; at = fnt.find("char id=", at + 1))
      ids.insert(std::strtol(fnt.c_str() + at + 8, nullptr, 10));
    std::vector<long> needed;
    // The printable ASCII characters, space to tilde.
    for (long c = 32; c < 127; ++c) needed.push_back(c);
    // The thought bubble shows the ellipsis for an empty live text and middle dots while the other
    // side is typing.
    for (long c : {0x2022L, 0x2026L, 0x00B7L}) needed.push_back(c);  // bullet, ellipsis, middle dot
    for (long c : needed)
      if (!ids.count(c)) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04lX", c);
        f.add("assets/ui/fonts/pixel.fnt", std::string("no glyph ") + name);
      }
    size_t p = fnt.find("file=\"");
    // The 6 skips file=" and the name runs up to the closing quote. If there is no such entry,
    // page stays empty and the picture check below reports it.
    std::string page = p == std::string::npos ? "" : fnt.substr(p + 6, fnt.find('"', p + 6) - p - 6);
    f.need_png("assets/ui/fonts/" + page, "font page");
  }
  EXPECT_TRUE(f.list.empty()) << f.text();
}

TEST(PackagedAssets, AudioManifestNamesEverySoundAsShortMonoWave) {
  Json audio = load("assets/audio/audio.json");
  Faults f;
  std::vector<std::pair<std::string, std::string>> needed;
  for (const char* n : {"bark", "clean_swish", "coin", "cook_sizzle", "door", "eat", "emote_pop", "error", "fill_water",
                        "footstep_wood", "fox", "harvest", "kiss", "level_up", "meow", "notify", "pickup", "plant",
                        "sparkle", "splash", "thunder", "ui_close", "ui_open", "ui_tap", "water"})
    needed.push_back({"sfx", n});
  // Each species has a sound effect named by its own id.
  for (auto& [sp, def] : jobj(load("data/animals/animals.json"), "animals").items()) needed.push_back({"sfx", sp});
  for (const char* n : {"theme_day", "theme_night", "theme_town"}) needed.push_back({"music", n});
  for (const char* n : {"rain", "night", "birds", "birds_oneshot", "crickets_oneshot"}) needed.push_back({"ambience", n});
  for (auto& [group, name] : needed)
    if (jstr(jobj(audio, group), name).empty()) f.add("assets/audio/audio.json", group + " has no \"" + name + "\"");

  // Goes over everything the manifest lists, not just the needed names, so an additional sound
  // must have the right format as well.
  for (const char* group : {"sfx", "music", "ambience"}) {
    for (auto& [name, path] : jobj(audio, group).items()) {
      std::string rel = to_str(path);
      std::string s = bytes_of(rel, 4096);
      // 44 bytes is the smallest plain wave file: 12 of RIFF header, 24 for the format chunk and 8
      // for the head of the data chunk.
      if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        f.add(rel, "missing or not a wave file");
        continue;
      }
      // Chunks follow the 12-byte header in any order, so the format chunk is searched for and not
      // assumed to come first. Each begins with a four-letter name and a length.
      size_t at = 12;
      bool fmt_ok = false;
      while (at + 8 <= s.size()) {
        uint32_t len = le32(s, at + 4);
        // The last field read ends at offset 24 of the chunk, so that much must lie within the
        // bytes that were loaded.
        if (s.compare(at, 4, "fmt ") == 0 && at + 24 <= s.size()) {
          // In order: format 1 is uncompressed PCM, then one channel, the sample rate and the bits
          // per sample.
          fmt_ok = le16(s, at + 8) == 1 && le16(s, at + 10) == 1 && le32(s, at + 12) == 22050 && le16(s, at + 22) == 16;
          break;
        }
        // A chunk's data is padded to an even length, and the pad byte is not part of len. A chunk
        // of 5 bytes therefore takes 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
      }
      // Also reached when no format chunk turned up in the first 4096 bytes.
      if (!fmt_ok) f.add(rel, "is not 16-bit PCM mono at 22050 Hz");
    }
  }
  EXPECT_TRUE(f.list.empty()) << f.text();
}

}  // namespace
}  // namespace tw
