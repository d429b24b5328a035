#pragma once

namespace tw {

// The house's panels under their keys.
void register_house_panels();

}  // namespace tw
