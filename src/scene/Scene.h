// The loaded scene: everything the scripts of data.sdd make, in one record
// with one instance. It owns what it holds: the texture entries, the
// environments, the worlds and every scene object of every list; they are
// freed with the record (LoadedScene = {}: in tests, when the saver loads
// again, and at the end of the process).
// OpenGL textures and display lists are not freed here: they live until the
// rendering context is deleted.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "resources/TextureCatalogue.h"
#include "scene/Environment.h"
#include "scene/GeometryStore.h"
#include "scene/SceneObject.h"
#include "scene/World.h"

struct SceneRecord {
  // The catalogue of "texture.txt"; its entries are owned by textureEntries
  // when LoadSceneTextures made them.
  TextureCatalogue textures;
  std::vector<std::unique_ptr<TextureEntry>> textureEntries;
  GeometryStoreRecord geometry;
  EnvironmentList environments; // in the order of "env.txt"
  WorldList worlds;             // in the order of "worlds.txt"
  // Every object of every list above, in the order they were made. The lists
  // themselves only point to them.
  std::vector<std::unique_ptr<SceneObject>> objects;
  // Particles held by all particle systems together (they share one budget).
  uint32_t particles = 0;
};

// The scene the saver loads and shows.
extern SceneRecord LoadedScene;

// Reads the texture list member into scene.textures (LoadTextureCatalogue)
// and makes the scene the owner of the entries it added.
void LoadSceneTextures(SceneRecord& scene, const char* member, bool progress);
