#pragma once
// A headless engine with the packaged game data, its pictures made in the engine's cache,
// and the services the character look and its bubbles read.
#include <gtest/gtest.h>

#include "core/game_data.hpp"
#include "engine/engine_textures.hpp"
#include "engine/harness.hpp"
#include "world/game_services.hpp"

namespace tw::looktest {

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.set_texture_source(&textures);
    data.load_all();
    services.engine = &h.engine();
    services.data = &data;
    services.textures = &textures;
  }
  // The engine texture id GameData hands out for a packaged picture.
  gfx::TextureId picture(const std::string& path) { return EngineTextureSource::handle(data.tex(path)).id; }

  Harness h{{96, 64}};
  EngineTextureSource textures{h.engine().textures()};
  GameData data;
  GameServices services;
};

}  // namespace tw::looktest
