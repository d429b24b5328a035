// The client's world mirror fed whatever parse_json accepts: full states and patches in any
// order, with any versions, then asked what the game asks of it. Nothing may crash or hang.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "core/world.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  const GameData& data = fuzz::packaged_data();
  FuzzedDataProvider in(bytes, size);
  double now = 1.9e9;
  Clock clock(data, [&] { return now; });
  World world(data, clock);
  clock.set_world(&world);
  world.set_my_user_id(in.ConsumeBool() ? "u1" : "u2");
  while (in.remaining_bytes() > 0) {
    const int what = in.ConsumeIntegralInRange<int>(0, 3);
    const int64_t version = in.ConsumeIntegralInRange<int64_t>(-2, 40);
    const bool broadcast = in.ConsumeBool();
    now += in.ConsumeIntegralInRange<int>(0, 100000);
    Json doc;
    if (!parse_json(in.ConsumeRandomLengthString(4000), doc)) continue;
    if (what == 0) world.apply_full(doc);
    else if (what == 3) world.clear();
    else world.apply_patch(doc, version, broadcast);
    // What the panels and the scene read.
    (void)world.coins();
    (void)world.stars();
    (void)world.bag_kinds();
    (void)world.partner_name();
    (void)world.claimable_count();
    (void)world.current_chapter();
    (void)world.buildings_stopped();
    (void)world.garden_state();
    (void)world.ctx();
    for (const auto& item : data.items.keys()) (void)world.bag_room(item);
    for (const Json& c : jarr(world.farm(), "crops")) (void)world.crop_now(jint(c, "plot", 0));
    (void)world.quest_rows("daily");
    (void)clock.game_time();
  }
  return 0;
}
