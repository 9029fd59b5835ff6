/*
 * Holds the members that every scene object shares.
 */
#include "scene/SceneObject.h"

#include <GL/gl.h>

#include <cstring>

#include "resources/TextureCatalogue.h"

SceneObject::SceneObject() = default;
SceneObject::~SceneObject() = default;

void SceneObject::ApplyPosition() const { glTranslatef(position.x, position.y, position.z); }

void SceneObject::SetTexture(const TextureCatalogue& textures, const char* textureName) {
  size_t n = strlen(textureName);
  // SetTexture sets tga from the name alone, before and whatever the lookup gives. Names under 3
  // characters are never tga, and the test is case-sensitive.
  tga = n >= 3 && strcmp(textureName + n - 3, "tga") == 0;
  if (const TextureEntry* entry = textures.Find(textureName)) {
    texture = entry->textureName;
    textureLit = entry->lit;
  }
}
