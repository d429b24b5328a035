#pragma once
// One registration function per group of server actions. A new group adds its function
// here and one line in register_all_actions (action_groups.cpp).
#include "server/action_table.hpp"

namespace tw {

void register_storage_actions(ActionTable& t);  // store, retrieve
void register_shop_furniture_actions(ActionTable& t);  // buy, visit, place, move, pickup
void register_building_actions(ActionTable& t);  // move_building, assist, style, clean, forage
void register_animal_actions(ActionTable& t);    // feed/water/pet/name/place animals, collect
void register_cooking_actions(ActionTable& t);   // cook_start/join/collect, eat, rest
void register_world_process(ActionTable& t);     // time-driven pass and spot spawning hooks
void register_upkeep_actions(ActionTable& t);    // pay_upkeep, repair, gate, uproot
void register_garden_cell_actions(ActionTable& t);  // till, untill, clear_obstacle
void register_vitals_actions(ActionTable& t);    // energy, heal, exhaustion hook
void register_garden_actions(ActionTable& t);    // plant, water, harvest, clear_plot, fetch_water, sell

// Every group above, in one place; LocalServer calls it once when it is built.
void register_all_actions(ActionTable& t);

}  // namespace tw
