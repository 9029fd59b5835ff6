/*
 * Reads environment blocks from an archive member and appends them to the scene, each environment
 * holding two object lists filled from the object files its lines name. LoadEnvironments scans the
 * lines between blocks for one that begins with "env", takes the word after it as the name, then
 * reads that block's lines through BlockLines. FindEnvironment looks an environment up by its
 * exact name.
 */
#include "scene/Environment.h"

#include "resources/ArchiveFile.h"
#include "resources/BlockLines.h"
#include "scene/Scene.h"

Environment* FindEnvironment(const EnvironmentList& list, const char* name) {
  return FindNamed(list, name);
}

void LoadEnvironments(SceneRecord& scene, ObjectKindTable kinds, const char* member) {
  ArchiveFile file;
  file.Open(member);
  char line[ArchiveFile::LineBufferSize];
  for (;;) {
    // Between blocks: up to the next "env" line; "ENV_END" ends the file.
    bool more = file.ReadLine(line);
    // The line is tested before `more`, so the member's last line is still checked for "ENV_END"
    // or "env".
    if (LineBegins(line, "ENV_END"))
      break;
    if (!LineBegins(line, "env")) {
      if (!more)
        break;
      continue;
    }
    auto environment = std::make_unique<Environment>();
    ReadWordAfter(line, "env", environment->name, sizeof environment->name);

    // Inside the block: up to the first line that begins with "end".
    BlockLines block(file);
    while (block.Next(line)) {
      char objectFile[100];
      // A line whose path word is missing or does not fit objectFile loads nothing.
      if (LineBegins(line, "firstpass") &&
          ReadWordAfter(line, "firstpass", objectFile, sizeof objectFile))
        LoadObjectFile(scene, kinds, environment->firstPass, objectFile);
      if (LineBegins(line, "postpass") &&
          ReadWordAfter(line, "postpass", objectFile, sizeof objectFile))
        LoadObjectFile(scene, kinds, environment->postPass, objectFile);
    }
    // The environment joins the list even when its block names no object file.
    scene.environments.push_back(std::move(environment));
  }
  file.Close();
}
