#pragma once
// Puts the settings, profile and developer tools panels into the HUD's registry under their
// keys.
namespace tw {

void register_settings_panels();

}  // namespace tw
