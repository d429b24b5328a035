/*
 * Binds scenario classes to the names they are started by. Registration stores a factory for each
 * name, and a scenario object is built only when its factory is called.
 */
#include "app/autotests.hpp"

#include <memory>

#include "app/app.hpp"
#include "app/autotests/animal_day_run.hpp"
#include "app/autotests/area_tour.hpp"
#include "app/autotests/couple_day_run.hpp"
#include "app/autotests/entry_flow.hpp"
#include "app/autotests/first_day_run.hpp"
#include "app/autotests/garden_day_run.hpp"
#include "app/autotests/house_chores_run.hpp"
#include "app/autotests/house_day_run.hpp"
#include "app/autotests/hud_tour_run.hpp"
#include "app/autotests/progress_day_run.hpp"
#include "app/autotests/startup_run.hpp"
#include "app/autotests/world_walk_run.hpp"

namespace tw {

// The name is both the registry key and the scenario's own name. The lambda keeps the bare
// pointer, so name must outlive the registration, as a string literal does.
template <class T>
static void add(const char* name) {
  App::register_autotest(name, [name](App& app) { return std::make_unique<T>(app, name); });
}

void register_autotests() {
  add<StartupRun>("startup");
  add<EntryFlow>("entry_flow");
  add<WorldWalkRun>("world_walk");
  add<HudTourRun>("hud_tour");
  add<GardenDayRun>("garden_day");
  add<ProgressDayRun>("progress_day");
  add<AreaTour>("area_tour");
  add<HouseDayRun>("house_day");
  add<HouseChoresRun>("house_chores");
  add<CoupleDayRun>("couple_day");
  add<AnimalDayRun>("animal_day");
  add<FirstDayRun>("first_day");
}

}  // namespace tw
