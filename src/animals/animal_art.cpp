/*
 * Turns the animal art manifest into sprites that are ready to play. Parsing replaces each
 * unusable field with a default, so a missing file, entry or number still yields a usable
 * AnimalArt. The sprite builder then fits the parsed frame lists to the picture actually loaded,
 * because the manifest may name frames the strip does not hold.
 */
#include "animals/animal_art.hpp"

#include "core/game_data.hpp"
#include "core/paths.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

double AnimalArt::fps_of(const std::string& anim) {
  if (anim == "idle" || anim == "sleep") return 3.0;
  if (anim == "run") return 10.0;
  return 6.0;
}

AnimalArt AnimalArt::from_entry(const Json& entry) {
  AnimalArt a;
  if (!entry.is_object()) return a;
  a.file = jstr(entry, "file");
  auto side = [&](const char* key) {
    // A size that is missing, not a number or outside 1 to 1024 becomes 16. It is therefore never
    // zero, which matters because _frames divides the picture width by it.
    const Json& v = jget(entry, key);
    const int64_t n = v.is_number() ? to_int(v) : 16;
    return n >= 1 && n <= 1024 ? int(n) : 16;
  };
  a.frame_w = side("frame_w");
  a.frame_h = side("frame_h");
  const Json& anims = jget(entry, "animations");
  if (anims.is_object()) {
    std::map<std::string, std::vector<int>> out;
    for (const auto& [name, frames] : anims.items()) {
      if (!frames.is_array()) continue;
      std::vector<int> list;
      for (const Json& f : frames)
        if (f.is_number() && to_int(f) >= 0 && to_int(f) < 4096) list.push_back(int(to_int(f)));
      if (!list.empty()) out[name] = std::move(list);
    }
    // With no usable list the built-in idle on frame 0 stays, so animations is never empty after
    // parsing.
    if (!out.empty()) a.animations = std::move(out);
  }
  return a;
}

AnimalArt AnimalArt::from_manifest(const Json& manifest, const std::string& entry_name) {
  if (!manifest.is_object()) return {};
  return from_entry(jget(manifest, entry_name));
}

AnimalArt AnimalArt::load(const std::string& entry_name) {
  std::string text;
  Json manifest;
  if (!read_text_file(res_path(MANIFEST), text) || !parse_json(text, manifest)) return {};
  return from_manifest(manifest, entry_name);
}

std::unique_ptr<AnimatedSprite> AnimalArt::_frames(const GameServices& s, const AnimalArt& art,
                                                   const std::string& name) {
  auto sp = std::make_unique<AnimatedSprite>(name);
  gfx::Texture tex;
  if (s.data) tex = EngineTextureSource::handle(s.data->tex(art.file));
  sp->set_texture(tex);
  // One row of frames as wide as the picture holds; at least one frame.
  const int columns = tex.width > 0 ? std::max(1, tex.width / art.frame_w) : 1;
  sp->set_region({0.0f, 0.0f, float(columns * art.frame_w), float(art.frame_h)});
  sp->set_frames(columns, 1);
  for (const auto& [anim, frames] : art.animations) {
    FrameAnimation fa;
    // A 70-pixel picture with 16-pixel frames gives four columns, so a listed frame 7 is shown as
    // frame 3.
    for (int f : frames) fa.frames.push_back(std::min(f, columns - 1));
    fa.fps = float(fps_of(anim));
    fa.loop = true;
    sp->add_animation(anim, std::move(fa));
  }
  if (sp->has_animation("idle")) sp->play("idle");
  else if (!art.animations.empty()) sp->play(art.animations.begin()->first);
  return sp;
}

}  // namespace tw
