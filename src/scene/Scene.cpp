/*
 * Makes the scene the owner of newly loaded texture entries. Only entries that the catalogue added
 * during this call are checked, and each pointer is wrapped once even when it is listed twice.
 */
#include "scene/Scene.h"

#include <algorithm>

SceneRecord LoadedScene;

void LoadSceneTextures(SceneRecord& scene, const char* member, bool progress) {
  size_t before = scene.textures.Size();
  LoadTextureCatalogue(scene.textures, member, progress);
  for (size_t i = before; i < scene.textures.Size(); ++i) {
    TextureEntry* entry = scene.textures[i];
    // An entry listed twice is owned once.
    bool owned = std::any_of(scene.textureEntries.begin(), scene.textureEntries.end(),
                             [entry](const auto& held) { return held.get() == entry; });
    if (!owned)
      scene.textureEntries.emplace_back(entry);
  }
}
