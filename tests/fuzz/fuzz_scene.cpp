// A whole scene from one archive, as the saver loads it: "texture.txt" with
// the pictures it names, "env.txt", "worlds.txt" and the object file "a.txt",
// all varied at once. Input: those members in that order, then the picture
// members "textures\a.tga" and "textures\b.jpg", each after a "----" line.
// The per-run limits (the decoded texture budget, the particle budget) are
// what keep such an input small work.
#include <GL/gl.h>

#include "FuzzScene.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorkDir workDir;
  FuzzGlBegin(0);
  FuzzGlListScope lists;
  FuzzMembers members = SplitFuzzInput(
      data, size,
      {"texture.txt", "env.txt", "worlds.txt", "a.txt", "textures\\a.tga", "textures\\b.jpg"});
  if (!WriteFuzzArchive(members))
    return 0;

  SceneRecord scene;
  LoadSceneTextures(scene, "texture.txt", false);
  LoadSharedGeometry(scene.geometry);
  LoadEnvironments(scene, ObjectKinds, "env.txt");
  LoadWorlds(scene, ObjectKinds, "worlds.txt");
  for (const auto& world : scene.worlds) {
    UpdateAndDraw(*world->firstPass);
    UpdateAndDraw(world->objects);
    UpdateAndDraw(*world->postPass);
  }
  for (TextureEntry* entry : scene.textures) {
    if (entry->textureName) {
      GLuint name = entry->textureName;
      glDeleteTextures(1, &name);
    }
  }
  return 0;
}
