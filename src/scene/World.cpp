/*
 * Builds worlds from a block script. Between blocks, lines are skipped until a "world" line or
 * "WORLD_END". Inside a block, every line is tested against each keyword. Environments must
 * already be in scene.environments.
 */
#include "scene/World.h"

#include "resources/ArchiveFile.h"
#include "resources/BlockLines.h"
#include "scene/Scene.h"

World* FindWorld(const WorldList& list, const char* name) { return FindNamed(list, name); }

void LoadWorlds(SceneRecord& scene, ObjectKindTable kinds, const char* member) {
  ArchiveFile file;
  file.Open(member);
  char line[ArchiveFile::LineBufferSize];
  for (;;) {
    // Between blocks: up to the next "world" line; "WORLD_END" ends the file.
    bool more = file.ReadLine(line);
    if (LineBegins(line, "WORLD_END"))
      break;
    if (!LineBegins(line, "world")) {
      if (!more)
        break;
      continue;
    }
    // The world is appended only after its block has been read, even when the block is empty or
    // the member ends inside it.
    auto world = std::make_unique<World>();
    ReadWordAfter(line, "world", world->name, sizeof world->name);

    // Inside the block: up to the first line that begins with "end".
    BlockLines block(file);
    while (block.Next(line)) {
      char word[ArchiveFile::LineBufferSize];
      if (LineBegins(line, "env")) {
        Environment* environment = nullptr;
        if (ReadWordAfter(line, "env", word, sizeof word))
          environment = FindEnvironment(scene.environments, word);
        // An unknown or missing name still calls UseEnvironment with null, which points the world
        // at its own empty lists.
        world->UseEnvironment(environment);
      }
      if (LineBegins(line, "objects") && ReadWordAfter(line, "objects", word, 100))
        LoadObjectFile(scene, kinds, world->objects, word);
      if (LineBegins(line, "system"))
        world->system = true;
      if (LineBegins(line, "scenedir"))
        ReadWordAfter(line, "scenedir", world->sceneDir, sizeof world->sceneDir);
    }
    scene.worlds.push_back(std::move(world));
  }
  file.Close();
}
