/*
 * Fills the action table by running each group's registration function in turn. Registering a name
 * again replaces its handler, so for a shared name the later group wins.
 */
#include "server/action_groups.hpp"

namespace tw {

void register_all_actions(ActionTable& t) {
  register_world_functions(t);
  register_session_functions(t);
  register_away_summary(t);
  register_storage_actions(t);
  register_shop_furniture_actions(t);
  register_building_actions(t);
  register_animal_actions(t);
  register_cooking_actions(t);
  register_world_process(t);
  register_upkeep_actions(t);
  register_garden_cell_actions(t);
  register_vitals_actions(t);
  register_garden_actions(t);
  register_couple_actions(t);
  register_book_actions(t);
  register_debug_action(t);
}

}  // namespace tw
