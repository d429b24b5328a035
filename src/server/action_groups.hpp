#pragma once
// One registration function per group of server actions and backend functions. A new group
// adds its function here and one line in register_all_actions (action_groups.cpp).
#include "server/action_table.hpp"

namespace tw {

void register_world_functions(ActionTable& t);    // characters, worlds, invites, membership
void register_session_functions(ActionTable& t);  // session start and ping, world state, profile details
void register_away_summary(ActionTable& t);       // the session-start "while you were away" hook
void register_storage_actions(ActionTable& t);    // store, retrieve
void register_shop_furniture_actions(ActionTable& t);  // buy, visit, place, move, pickup
void register_building_actions(ActionTable& t);  // move_building, assist, style, clean, forage
void register_animal_actions(ActionTable& t);    // feed/water/pet/name/place animals, collect
void register_cooking_actions(ActionTable& t);   // cook_start/join/collect, eat, rest
void register_world_process(ActionTable& t);     // time-driven pass and spot spawning hooks
void register_upkeep_actions(ActionTable& t);    // pay_upkeep, repair, gate, uproot
void register_garden_cell_actions(ActionTable& t);  // till, untill, clear_obstacle
void register_vitals_actions(ActionTable& t);    // energy, heal, exhaustion hook
void register_garden_actions(ActionTable& t);    // plant, water, harvest, clear_plot, fetch_water, sell
void register_couple_actions(ActionTable& t);    // moments, contributions, claims, daily bonus
void register_book_actions(ActionTable& t);      // Life Book unlocks, notes, memories
void register_debug_action(ActionTable& t);      // the developer tool action

// Every group above, in one place; LocalServer calls it once when it is built.
void register_all_actions(ActionTable& t);

}  // namespace tw
