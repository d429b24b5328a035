#pragma once
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

// An entry of data/quests/quests.json "quests", or a Life Book goal.
struct QuestDefinition {
  std::string id;              // required
  std::string kind = "daily";  // or "weekly", "long", "couple", "chapter"
  std::string name;            // "name", else "text", else the id
  std::string event;           // the quest event that advances it
  std::string stat;            // a world statistic that sets its progress
  std::string target;          // restricts the event to one target or category
  std::string room;            // restricts the event to one room
  int64_t count = 1;
  Json reward = Json::object();  // "coins", "cozy_stars"
  std::string chapter;

  static QuestDefinition from_dict(const Json& d);
};

}  // namespace tw
