#pragma once
// Looking after the animals, and the record of an animal that joins the farm.
#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace tw {

class LocalServer;
struct AnimalDefinition;

// A new animal of `species`, born at the request time with a fresh id: level 1, not yet fed,
// watered, petted or collected from, its first product one production interval away.
Json new_animal_record(const LocalServer& s, const AnimalDefinition& species, const std::string& name,
                       const Json& personality, int64_t happiness);

}  // namespace tw
