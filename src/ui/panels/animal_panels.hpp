#pragma once
// Puts the animal list and the care panel under their keys of the HUD's registry.
namespace tw {

void register_animal_panels();

}  // namespace tw
