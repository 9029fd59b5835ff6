// "worlds.txt": worlds, the environments they pick by name and the object
// files their "objects" lines load. Input: worlds.txt, then (after a "----"
// line) the member "a.txt". Two environments, "space" and "nebula", exist.
#include <cstring>
#include <memory>

#include "FuzzScene.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorkDir workDir;
  FuzzGlBegin(0);
  FuzzGlListScope lists;
  FuzzMembers members = SplitFuzzInput(data, size, {"worlds.txt", "a.txt"});
  if (!WriteFuzzArchive(members))
    return 0;

  SceneRecord scene;
  for (const char* name : {"space", "nebula"}) {
    auto environment = std::make_unique<Environment>();
    strcpy(environment->name, name);
    scene.environments.push_back(std::move(environment));
  }
  LoadWorlds(scene, ObjectKinds, "worlds.txt");
  for (const auto& world : scene.worlds) {
    FindWorld(scene.worlds, world->name);
    UpdateAndDraw(world->objects);
  }
  return 0;
}
