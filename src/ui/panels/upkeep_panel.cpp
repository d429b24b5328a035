#include "ui/panels/upkeep_panel.hpp"

#include <cctype>

namespace tw {

namespace {

struct Building {
  const char* id;
  const char* name;
};

constexpr Building BUILDINGS[] = {
    {"feed_mill", "Feed Mill"},
    {"workshop", "Workshop"},
    {"barn", "Barn"},
    {"greenhouse", "Greenhouse"},
};

}  // namespace

std::string UpkeepPanel::building_name(const std::string& building_id) {
  for (const Building& b : BUILDINGS)
    if (building_id == b.id) return b.name;
  std::string out = building_id;
  bool word_start = true;
  for (char& c : out) {
    if (c == '_') {
      c = ' ';
      word_start = true;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
    word_start = c == ' ';
  }
  return out;
}

}  // namespace tw
