// The abstract scene object: what every kind (sphere, billboard,
// flare, flame, mesh, particle system) shares. Objects are made by their block
// readers and owned by the scene they were loaded into (scene/Scene.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "motion/Vec3.h"
#include "resources/TextureCatalogue.h"

class Camera;
class TextureCatalogue;

class SceneObject {
public:
  SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  virtual ~SceneObject();

  // Draws the object in the frame's current OpenGL state and returns to the
  // frame's default state except for what the kind documents it leaves changed.
  virtual void Render(const Camera& camera) = 0;
  // Advances the object's own animation by the elapsed seconds.
  virtual void Update(double elapsed) = 0;

  // glTranslatef to position on the current matrix.
  void ApplyPosition() const;
  // tga = name ends in lower-case "tga"; texture and textureLit = the
  // catalogue entry's GL name and lit extent for that full member path
  // ("textures\x.jpg") when it is there, else unchanged. The caller then sets
  // hasTexture.
  void SetTexture(const TextureCatalogue& textures, const char* textureName);

  static constexpr size_t NameSize = 15; // at most 14 characters

  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 look{0.0f, 0.0f, 1.0f};
  Vec3 right{1.0f, 0.0f, 0.0f};
  Vec3 color{1.0f, 1.0f, 1.0f};
  uint32_t texture = 0;
  LitExtents textureLit; // the parts of `texture` that can add light
  char name[NameSize] = {};
  bool hasTexture = false;
  bool visible = true;
  bool tga = false;
};
