#include "scene/ObjectFile.h"

#include "resources/ArchiveFile.h"
#include "resources/BlockLines.h"
#include "resources/LoadProgress.h"
#include "resources/TextureCatalogue.h"
#include "scene/GeometryStore.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"

void ObjectFileLoad::Add(std::unique_ptr<SceneObject> object) {
  list.PushBack(object.get());
  scene.objects.push_back(std::move(object));
}

void ReadObjectBlock(BlockReader read, ObjectFileLoad& load) {
  BlockLines block(load.file);
  if (block.FindBegin())
    read(block, load);
}

namespace {

const ObjectKind* KindOf(ObjectKindTable kinds, const char* line) {
  for (const ObjectKind& kind : kinds)
    if (LineBegins(line, kind.keyword))
      return &kind;
  return nullptr;
}

} // namespace

void LoadObjectFile(SceneRecord& scene, ObjectKindTable kinds, ObjectList& list,
                    const char* member) {
  if (LoadStopRequested())
    return;
  ArchiveFile file;
  file.Open(member);
  ObjectFileLoad load(file, list, scene);

  char line[ArchiveFile::LineBufferSize];
  for (;;) {
    bool more = file.ReadLine(line);
    if (const ObjectKind* kind = KindOf(kinds, line)) {
      ReadObjectBlock(kind->read, load);
      SendLoadProgress();
    } else if (LineBegins(line, "ENDWORLD")) {
      break;
    } else if (LineBegins(line, "geometry")) {
      char mesh[32];
      if (ReadWordAfter(line, "geometry", mesh, sizeof mesh)) {
        if (uint32_t displayList = LoadDatMesh(mesh, false))
          scene.geometry.geometryList = displayList;
      }
      SendLoadProgress();
    }
    // "dir" and every other line: passed over.

    // A block reader may have consumed the rest of the member; the next
    // ReadLine then delivers an empty line with false and the loop ends. A
    // report that asked to stop loading ends it too.
    if (!more || LoadStopRequested())
      break;
  }
  file.Close();
}
