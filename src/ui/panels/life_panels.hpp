#pragma once
// Puts the panels of daily life together (cooking, eating and the couple's own panels) into
// the HUD's registry under their keys.
namespace tw {

void register_life_panels();

}  // namespace tw
