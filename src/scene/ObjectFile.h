// Object files: scripts that describe scene objects one block after another.
// LoadObjectFile reads the kind lines and hands each block to the reader of
// its kind, found in a table of kinds that the caller passes in (the kinds
// themselves live above the scene, in objects/ObjectKinds.h).
#pragma once
#include <cstddef>
#include <memory>
#include <span>

class ArchiveFile;
class BlockLines;
class ObjectList;
class SceneObject;
struct SceneRecord;

// What the block readers of one object file read from and write to, in
// place of process-wide state: the member being read, the list being filled
// (parent names are looked up in it), the scene that owns what is made (its
// texture catalogue, geometry slot and particle count), and what sphere blocks
// carry to the next sphere block of the same file.
struct ObjectFileLoad {
  ObjectFileLoad(ArchiveFile& file, ObjectList& list, SceneRecord& scene)
      : file(file), list(list), scene(scene) {}

  // Appends the object at the end of the list and gives it to the scene.
  void Add(std::unique_ptr<SceneObject> object);

  ArchiveFile& file;
  ObjectList& list;
  SceneRecord& scene;

  // Carried from one sphere block to the next within the file.
  struct SphereCarry {
    float moonCounter = 1.0f;  // size factor handed to the next "moon" sphere
    float flashCounter = 0.0f; // flash phase handed to the next "flash" sphere
    bool lastTga = false;      // tga of the last sphere that had a "texture"
  } spheres;
};

// A block reader: called with the block positioned after its "begin" line
// (block.BeginLine()), it reads the block up to and including its last line,
// makes the object and Adds it.
using BlockReader = void (*)(BlockLines& block, ObjectFileLoad& load);

// One kind of object: the keyword that begins its kind line, and its reader.
struct ObjectKind {
  const char* keyword;
  BlockReader read;
};
// The kinds in the order their keywords are tested; kind lines are prefix
// tests and the first kind whose keyword begins the line takes it.
using ObjectKindTable = std::span<const ObjectKind>;

// Reads the member (for example "planets.txt") and appends its objects to
// list; scene owns them. Kind lines go to the reader of the first kind of
// kinds whose keyword begins them; "geometry <file>" loads that mesh into
// the scene's geometry slot. After every object and every "geometry" line it
// calls SendLoadProgress(), which redraws the loading screen in the saver.
// Reading stops at "ENDWORLD", at the end of the member, or when the loaders
// were asked to stop (LoadStopRequested: then nothing is read at all); other
// lines are passed over.
void LoadObjectFile(SceneRecord& scene, ObjectKindTable kinds, ObjectList& list,
                    const char* member);

// What LoadObjectFile does for one kind line: skips lines up to the block's
// "begin" line and hands the block to read (no object when the member ends
// first).
void ReadObjectBlock(BlockReader read, ObjectFileLoad& load);
