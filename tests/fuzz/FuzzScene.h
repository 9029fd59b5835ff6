// What the scene-script targets share: each input loads into a scene record
// of its own, whose objects are advanced and drawn once and then freed with
// it, so no input depends on the inputs before it.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#include "FuzzSupport.h"
#include "motion/Camera.h"
#include "objects/ObjectKinds.h"
#include "scene/Environment.h"
#include "scene/GeometryStore.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/World.h"

// Advances each object once (the kinds derive their running state from what
// the block gave them) and draws it once with a camera at (0, 0, 50) looking
// down the z axis. The display lists a "geometry" line made belong to the
// current context (recycled now and then, which frees them).
inline void UpdateAndDraw(const ObjectList& list) {
  Camera camera;
  camera.position = Vec3{0.0f, 0.0f, 50.0f};
  camera.look = Vec3{0.0f, 0.0f, -1.0f};
  camera.up = Vec3{0.0f, 1.0f, 0.0f};
  for (SceneObject* object : list)
    object->Update(0.05);
  if (!list.Empty()) {
    FuzzIgnoreLeaks drawing;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 1.0, 100000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera.LookAt();
    for (SceneObject* object : list)
      object->Render(camera);
    glFinish();
  }
}
