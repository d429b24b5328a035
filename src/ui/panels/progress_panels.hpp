#pragma once
// Puts the progress panels (goals, Life Book, projects, unlocks, upkeep, guide, map, away)
// into the HUD's registry under their keys.
namespace tw {

void register_progress_panels();

}  // namespace tw
