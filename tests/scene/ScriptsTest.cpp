// The object-file loader, "env.txt" and "worlds.txt" read from archives made
// on the fly, with a stand-in kind: what the scene itself does with object
// files, whatever kinds the table holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "resources/BlockLines.h"
#include "resources/LoadProgress.h"
#include "resources/TextureCatalogue.h"
#include "scene/Environment.h"
#include "scene/GeometryStore.h"
#include "scene/ObjectFile.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/SceneTestUtil.h"
#include "scene/World.h"
#include "support/GlTestContext.h"
#include "support/TestArchive.h"

namespace {

int progressReports = 0;
void CountProgress() { ++progressReports; }

// The stand-in kind: an object named by its "begin" line, doing nothing,
// counting its destructions.
int namedObjectsFreed = 0;
class NamedObject : public SceneObject {
public:
  ~NamedObject() override { ++namedObjectsFreed; }
  void Render(const Camera&) override {}
  void Update(double) override {}
  int kind = 0; // which entry of the table read it
};

// Kind is a template argument, so one function body makes a separate reader for each table entry,
// and the tests read `kind` back to tell which entry took a block.
template <int Kind> void ReadNamedBlock(BlockLines& block, ObjectFileLoad& load) {
  auto object = std::make_unique<NamedObject>();
  object->kind = Kind;
  // The object's name comes from the block's "begin" line and is cut to the size of the name
  // field.
  ReadBlockName(block.BeginLine(), object->name, sizeof object->name);
  char line[ArchiveFile::LineBufferSize];
  // Reads and drops every line left in the block, so lines such as "radius 3" leave no trace on
  // the object.
  while (block.Next(line)) {
  }
  // Ownership of the object passes to the load; the tests below find it in the target list and in
  // the scene's `objects`.
  load.Add(std::move(object));
}

// Two kinds with different keywords: "sphere" blocks get kind 0 and "mesh" blocks get kind 1.
const ObjectKind TestKinds[] = {{"sphere", ReadNamedBlock<0>}, {"mesh", ReadNamedBlock<1>}};

class Scripts : public ::testing::Test {
protected:
  // The progress sink is a global, so it is saved and swapped here to count only this test's
  // reports; TearDown puts the saved one back.
  void SetUp() override {
    progressReports = 0;
    savedSink = LoadProgress.sink;
    LoadProgress.sink = CountProgress;
  }
  void TearDown() override { LoadProgress.sink = savedSink; }
  static const char* NameOf(const ObjectList& list, size_t i) { return list[i]->name; }

  void (*savedSink)() = nullptr;
};

// Makes the smallest block the loader takes: the kind keyword, a begin line carrying the name, and
// an end line.
std::string Sphere(const char* name) { return std::string("sphere\nbegin ") + name + "\nend\n"; }

TEST_F(Scripts, ObjectFileDispatchesKindsAndReportsEachEntry) {
  GlTestContext ctx(16, 16); // the "geometry" line compiles a display list
  REQUIRE_GL(ctx);
  // The "after" block follows ENDWORLD, and `meshes\tri.dat` must be a member of the same archive
  // for the geometry line to find it.
  TestArchiveDir dir({{"objects.txt", "dir meshes\n\nsphere\nbegin sun\nradius 3\nend\n"
                                      "geometry meshes\\tri.dat\n"
                                      "mesh\nbegin station\nend\n"
                                      "ENDWORLD\nsphere\nbegin after\nend\n"},
                      {"meshes\\tri.dat", SingleTriangleDat()}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  ObjectList list;
  LoadObjectFile(scene, TestKinds, list, "objects.txt");
  // Only sun and station are here, because reading stops at ENDWORLD and the "after" block is
  // never reached.
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_STREQ(NameOf(list, 0), "sun");
  EXPECT_STREQ(NameOf(list, 1), "station");
  // The file gives three reports for its sun block, geometry line and station block; the lines
  // after ENDWORLD add none.
  EXPECT_EQ(progressReports, 3);
  // A nonzero list id shows the geometry line built a display list into the scene's geometry
  // store.
  EXPECT_NE(scene.geometry.geometryList, 0u);
}

// The first kind of the table whose keyword begins the line takes it: the
// table's order is part of the script language.
TEST_F(Scripts, TheFirstMatchingKindOfTheTableReadsTheBlock) {
  // "sp" is a prefix of both "sphere" and "spark", so entry 0 reads both blocks and the exact
  // "sphere" entry at index 1 is never tried.
  const ObjectKind overlapping[] = {{"sp", ReadNamedBlock<0>}, {"sphere", ReadNamedBlock<1>}};
  TestArchiveDir dir({{"o.txt", "sphere\nbegin a\nend\nspark\nbegin b\nend\n"}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  ObjectList list;
  LoadObjectFile(scene, overlapping, list, "o.txt");
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(static_cast<NamedObject*>(list[0])->kind, 0);
  EXPECT_EQ(static_cast<NamedObject*>(list[1])->kind, 0);
  ObjectList none;
  // A default-built table has no kinds, so every block of the same file is passed over.
  LoadObjectFile(scene, ObjectKindTable(), none, "o.txt");
  EXPECT_TRUE(none.Empty()) << "an empty table reads no block";
}

// The scene owns what its files made, in every list, and frees it with
// itself; the lists only point to the objects.
TEST_F(Scripts, TheSceneOwnsAndFreesItsObjects) {
  // a.txt is named by both the environment and the world, so it is read twice and gives new
  // objects each time: 2 + 1 + 2 = 5.
  TestArchiveDir dir({{"env.txt", "env space\nfirstpass a.txt\npostpass b.txt\nend\n"},
                      {"worlds.txt", "world world\nenv space\nobjects a.txt\nend\n"},
                      {"a.txt", Sphere("a1") + Sphere("a2")},
                      {"b.txt", Sphere("b1")}});
  ASSERT_TRUE(dir.Ok());
  namedObjectsFreed = 0;
  SceneRecord scene;
  LoadEnvironments(scene, TestKinds, "env.txt");
  LoadWorlds(scene, TestKinds, "worlds.txt");
  ASSERT_EQ(scene.objects.size(), 5u);
  // `scene.objects` keeps load order, environments before worlds, so index 0 is a1 of the first
  // pass and index 4 is a2 of the world.
  EXPECT_EQ(scene.objects[0].get(), scene.environments[0]->firstPass[0]);
  EXPECT_EQ(scene.objects[4].get(), scene.worlds[0]->objects[1]);
  ObjectList copy = scene.worlds[0]->objects;
  EXPECT_EQ(namedObjectsFreed, 0);
  // Replacing the scene destroys its owning storage; five destructions show each object freed
  // once, and the list copy made above added no owner.
  scene = {};
  EXPECT_EQ(namedObjectsFreed, 5);
  EXPECT_TRUE(scene.environments.empty() && scene.worlds.empty() && scene.objects.empty());
}

TEST_F(Scripts, EnvironmentsGrammar) {
  // Lines outside blocks are skipped; ENV_END ends reading only between blocks, and inside one it
  // is just another line.
  TestArchiveDir dir({{"env.txt", "Environments of the test scene\n"
                                  "env space\n"
                                  "firstpass a.txt\n"
                                  "firstpass b.txt\n"
                                  "ENV_END is no end inside a block\n"
                                  "postpass c.txt\n"
                                  "end\n"
                                  "note between blocks\n"
                                  "env space\nfirstpass c.txt\nend\n"
                                  "env anenvironmentnamefartoolong\nend\n"
                                  "env empty\nend\n"
                                  "ENV_END\n"
                                  "env unread\nend\n"},
                      {"a.txt", Sphere("a1")},
                      {"b.txt", Sphere("b1") + Sphere("b2")},
                      {"c.txt", Sphere("c1")}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  LoadEnvironments(scene, TestKinds, "env.txt");
  const EnvironmentList& envs = scene.environments;
  // Four environments are read: both "space" blocks, the long name and "empty"; "unread" lies past
  // the top-level ENV_END.
  ASSERT_EQ(envs.size(), 4u);
  Environment* space = envs[0].get();
  EXPECT_STREQ(space->name, "space");
  // firstpass lines add up in file order: a.txt gives a1, then b.txt gives b1 and b2.
  ASSERT_EQ(space->firstPass.Size(), 3u);
  EXPECT_STREQ(NameOf(space->firstPass, 0), "a1");
  EXPECT_STREQ(NameOf(space->firstPass, 1), "b1");
  EXPECT_STREQ(NameOf(space->firstPass, 2), "b2");
  ASSERT_EQ(space->postPass.Size(), 1u);
  EXPECT_STREQ(NameOf(space->postPass, 0), "c1");
  // The 27-character name keeps only its first 19.
  EXPECT_STREQ(envs[2]->name, "anenvironmentnamefa"); // cut at 19 characters
  EXPECT_TRUE(envs[3]->firstPass.Empty() && envs[3]->postPass.Empty());
  // Five reports, one for each sphere block read: a1, b1, b2 and c1 for the first "space", and c1
  // again for the second.
  EXPECT_EQ(progressReports, 5);
  // The lookup is exact and case-sensitive and returns the first entry with the name.
  EXPECT_EQ(FindEnvironment(envs, "space"), space) << "duplicates: the first wins";
  EXPECT_EQ(FindEnvironment(envs, "Space"), nullptr);
  EXPECT_EQ(FindEnvironment(envs, "unread"), nullptr);
}

TEST_F(Scripts, EnvironmentsWithoutEndMarkers) {
  // The last line has no newline and the block has no end line, yet it is still read and the
  // environment is kept.
  TestArchiveDir dir({{"env.txt", "env open\nfirstpass a.txt"}, {"a.txt", Sphere("a1")}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  LoadEnvironments(scene, TestKinds, "env.txt");
  const EnvironmentList& envs = scene.environments;
  ASSERT_EQ(envs.size(), 1u);
  EXPECT_EQ(envs[0]->firstPass.Size(), 1u);
  SceneRecord none;
  // A member missing from the archive leaves the list empty.
  LoadEnvironments(none, TestKinds, "no-such-member.txt");
  EXPECT_TRUE(none.environments.empty());
}

TEST_F(Scripts, WorldsGrammar) {
  TestArchiveDir dir(
      {{"env.txt", "env space\nfirstpass sky.txt\npostpass glow.txt\nend\nENV_END\n"},
       {"sky.txt", Sphere("sky")},
       {"glow.txt", Sphere("glow")},
       {"a.txt", Sphere("a1")},
       {"b.txt", Sphere("b1")},
       {"worlds.txt", "The worlds\n"
                      "world world\n"
                      "env space\n"
                      "objects a.txt\n"
                      "WORLD_END inside the block\n"
                      "objects b.txt\n"
                      "system\n"
                      "scenedir scenes\\solar\n"
                      "end\n"
                      "world bare\nend\n"
                      "world lost\nenv nowhere\nend\n"
                      "world world\nend\n"
                      "WORLD_END\n"
                      "world unread\nend\n"}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  LoadEnvironments(scene, TestKinds, "env.txt");
  LoadWorlds(scene, TestKinds, "worlds.txt");
  const EnvironmentList& envs = scene.environments;
  const WorldList& worlds = scene.worlds;
  // Four worlds are read (world, bare, lost, and the second world); "unread" follows WORLD_END.
  ASSERT_EQ(worlds.size(), 4u);
  World* world = FindWorld(worlds, "world");
  ASSERT_EQ(world, worlds[0].get());
  ASSERT_EQ(world->objects.Size(), 2u);
  EXPECT_STREQ(NameOf(world->objects, 0), "a1");
  EXPECT_STREQ(NameOf(world->objects, 1), "b1");
  // The world points at the pass lists of its named environment and does not hold copies.
  EXPECT_EQ(world->firstPass, &envs[0]->firstPass);
  EXPECT_EQ(world->postPass, &envs[0]->postPass);
  // A bare "system" line sets the flag, and scenedir keeps its backslashes as written.
  EXPECT_TRUE(world->system);
  EXPECT_STREQ(world->sceneDir, "scenes\\solar");
  // bare has no env line and lost names an environment that does not exist; both still get pass
  // lists, non-null and empty.
  for (World* w : {worlds[1].get(), worlds[2].get()}) {
    SCOPED_TRACE(w->name);
    ASSERT_NE(w->firstPass, nullptr);
    ASSERT_NE(w->postPass, nullptr);
    EXPECT_TRUE(w->firstPass->Empty());
    EXPECT_TRUE(w->postPass->Empty());
    EXPECT_FALSE(w->system);
  }
  EXPECT_EQ(FindWorld(worlds, "unread"), nullptr);
  EXPECT_EQ(FindWorld(worlds, "World"), nullptr);
}

TEST_F(Scripts, WorldDefaultsAndEndOfMember) {
  // A world line without a name, and no end line or final newline after the objects line.
  TestArchiveDir dir({{"worlds.txt", "world\nobjects a.txt"}, {"a.txt", Sphere("a1")}});
  ASSERT_TRUE(dir.Ok());
  SceneRecord scene;
  LoadWorlds(scene, TestKinds, "worlds.txt");
  const WorldList& worlds = scene.worlds;
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_STREQ(worlds[0]->name, " ") << "a world line without a name keeps the default";
  EXPECT_EQ(worlds[0]->objects.Size(), 1u);
}

TEST(ObjectLookup, FirstExactMatch) {
  // The objects live on the stack and the list only points to them, so nothing here is freed by
  // the list.
  NamedObject a, b, c;
  strcpy(a.name, "sun");
  strcpy(b.name, "sun");
  strcpy(c.name, "Sun");
  ObjectList list;
  EXPECT_EQ(list.FindByName("sun"), nullptr);
  list.PushBack(&a);
  list.PushBack(&b);
  list.PushBack(&c);
  // b also matches "sun", but the first match wins; "su" and "sunny" show that a prefix match
  // fails either way.
  EXPECT_EQ(list.FindByName("sun"), &a);
  EXPECT_EQ(list.FindByName("Sun"), &c);
  EXPECT_EQ(list.FindByName("su"), nullptr);
  EXPECT_EQ(list.FindByName("sunny"), nullptr);
  // A copy holds the same pointers in the same order.
  ObjectList copy = list;
  EXPECT_EQ(copy.Size(), 3u);
  EXPECT_EQ(copy[1], &b);
}

} // namespace
