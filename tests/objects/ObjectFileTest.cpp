// Object files read by the object-file loader with the table of every kind:
// the kind lines, and scripts of every keyword of every kind.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "objects/ObjectKinds.h"
#include "objects/ObjectTestUtil.h"
#include "objects/Sphere.h"
#include "resources/LoadProgress.h"
#include "resources/TextureCatalogue.h"
#include "scene/Environment.h"
#include "scene/ObjectFile.h"
#include "scene/Scene.h"
#include "scene/SceneTestUtil.h"
#include "scene/World.h"
#include "support/GlTestContext.h"
#include "support/TestArchive.h"

namespace {

// Counts calls to the load-progress sink. SetUp clears it, and some tests clear it again for each
// case.
int progressReports = 0;
void CountProgress() { ++progressReports; }

// Swaps the global progress sink for the counter and puts the previous sink back in TearDown.
class ObjectFiles : public ::testing::Test {
protected:
  void SetUp() override {
    progressReports = 0;
    savedSink = LoadProgress.sink;
    LoadProgress.sink = CountProgress;
  }
  void TearDown() override { LoadProgress.sink = savedSink; }

  void (*savedSink)() = nullptr;
};

// The kind tests compare beginnings only; "dir", blank and unknown lines are
// passed over without a report.
TEST_F(ObjectFiles, KindLinesArePrefixTests) {
  // Each kind line is followed by an empty block and should give exactly one report. An "ENDWORLD"
  // line ahead of a sphere block gives none.
  const struct {
    const char* text;
    int reports;
  } cases[] = {
      {"psystem\nbegin\nend\n", 1},       {"meshes\nbegin\nend\n", 1},
      {"spheres\nbegin\nend\n", 1},       {"flamethrower\nbegin\nend\n", 1},
      {"billboards\nbegin\nend\n", 1},    {"flares\nbegin\nend\n", 1},
      {"dir\n\n   \ntitle\nSphere\n", 0}, {"ENDWORLD\nsphere\nbegin\nend\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets an archive holding only o.txt, so every load reads that one script.
    TestArchiveDir dir({{"o.txt", c.text}});
    ASSERT_TRUE(dir.Ok());
    progressReports = 0;
    ObjectList list;
    LoadObjectFile(LoadedScene, ObjectKinds, list, "o.txt");
    EXPECT_EQ(progressReports, c.reports);
  }
}

TEST_F(ObjectFiles, MissingObjectFileAndMissingEndMarkersEndTheReading) {
  TestArchiveDir dir({{"o.txt", "sphere\nbegin a\nradius 2"}});
  ASSERT_TRUE(dir.Ok());
  ObjectList list;
  // A file that is missing adds nothing. The second file has no "end" line, yet its sphere is kept
  // with the radius that was read before the input ran out.
  LoadObjectFile(LoadedScene, ObjectKinds, list, "missing.txt");
  EXPECT_EQ(list.Size(), 0u);
  LoadObjectFile(LoadedScene, ObjectKinds, list, "o.txt");
  ASSERT_EQ(list.Size(), 1u);
  EXPECT_EQ(static_cast<SphereObject*>(list[0])->radius, 2.0f);
}

TEST_F(ObjectFiles, SphereCarryOversStartAfreshWithEachFile) {
  const char* text = "sphere\nbegin\nmoon\nflash\ntexture textures\\g.tga\nend\n"
                     "sphere\nbegin\nmoon\nflash\nend\n";
  TestArchiveDir dir({{"a.txt", text}, {"b.txt", text}});
  ASSERT_TRUE(dir.Ok());
  ObjectList list;
  LoadObjectFile(LoadedScene, ObjectKinds, list, "a.txt");
  LoadObjectFile(LoadedScene, ObjectKinds, list, "b.txt");
  ASSERT_EQ(list.Size(), 4u);
  for (size_t file = 0; file < 2; ++file) {
    SCOPED_TRACE(file);
    auto* first = static_cast<SphereObject*>(list[2 * file]);
    auto* second = static_cast<SphereObject*>(list[2 * file + 1]);
    // Within one file, the first and second "moon"/"flash" spheres get different values, and the
    // second also has tga set by the first sphere's .tga texture. Both files give the same
    // numbers, which shows the values start over with each file.
    EXPECT_FLOAT_EQ(first->moonScale, 2.0f);
    EXPECT_FLOAT_EQ(second->moonScale, 1.5f);
    EXPECT_FLOAT_EQ(first->flashTime, 0.0f);
    EXPECT_FLOAT_EQ(second->flashTime, 0.25f);
    EXPECT_TRUE(second->tga);
  }
  // The loader resets what the previous file left.
  TestArchiveDir plain({{"c.txt", "sphere\nbegin\nend\n"}});
  ASSERT_TRUE(plain.Ok());
  LoadObjectFile(LoadedScene, ObjectKinds, list, "c.txt");
  // The fifth object comes from c.txt, which has no texture line, so tga is off there.
  EXPECT_FALSE(static_cast<SphereObject*>(list[4])->tga);
}

// Keyword soup: every keyword of every script, with missing, overlong and
// malformed values, no end markers, words longer than any field. Loading
// must end, stay inside every buffer (the sanitizers watch) and leave every
// name terminated within its field.
TEST_F(ObjectFiles, KeywordSoupLoadsWithoutHarm) {
  // The mesh data file is loaded through OpenGL, so the test needs a context. REQUIRE_GL stops the
  // test when none can be made.
  GlTestContext ctx(16, 16);
  REQUIRE_GL(ctx);
  const char* words[] = {"sphere",   "billboard", "flare",         "mesh",     "flame",
                         "ps",       "geometry",  "dir",           "ENDWORLD", "begin",
                         "end",      "radius",    "FOV",           "alpha",    "tiling",
                         "detiling", "period",    "env",           "geo",      "light",
                         "specular", "depth",     "wire",          "sys",      "noised",
                         "uranmoon", "farpos",    "mask",          "list",     "ring",
                         "moon",     "orbit",     "rnd",           "atmo",     "scatter",
                         "flash",    "texture",   "rotation",      "orient",   "position",
                         "color",    "parent",    "world",         "objects",  "system",
                         "scenedir", "firstpass", "postpass",      "ENV_END",  "WORLD_END",
                         "V(",       ")",         "1e39",          "-0",       "nan",
                         "a.txt",    "b.txt",     "meshes\\m.dat", "\t",       "V(1 2",
                         "%s%n"};
  // A fixed seed makes every run build the same hundred soups, so a failing round can be repeated.
  std::mt19937 random(12345);
  // Each line holds 0 to 4 words. About one word in seven is followed by a run of up to 199 copies
  // of one letter, and the space after a word is dropped about a third of the time. Lines end in
  // "\n", or in "\r\n" about a quarter of the time.
  auto soup = [&](int lines) {
    std::string text;
    for (int l = 0; l < lines; ++l) {
      int n = int(random() % 5);
      for (int k = 0; k < n; ++k) {
        text += words[random() % (sizeof words / sizeof *words)];
        if (random() % 7 == 0)
          text += std::string(random() % 200, char('a' + random() % 26));
        text += random() % 3 ? " " : "";
      }
      text += random() % 4 ? "\n" : "\r\n";
    }
    return text;
  };
  // Fixed bytes for meshes\m.dat, written into every round's archive.
  DatWriter lying;
  lying.U32s({0xFFFFFFF0u, 7, 0x7FFFFFFFu}).Floats({1, 2, 3});
  // Each round gets a new archive and a new SceneRecord, so nothing loaded in one round reaches
  // the next.
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    TestArchiveDir dir({{"env.txt", soup(60)},
                        {"worlds.txt", soup(60)},
                        {"a.txt", soup(120)},
                        {"b.txt", soup(120)},
                        {"meshes\\m.dat", lying.bytes}});
    ASSERT_TRUE(dir.Ok());
    SceneRecord scene;
    LoadEnvironments(scene, ObjectKinds, "env.txt");
    LoadWorlds(scene, ObjectKinds, "worlds.txt");
    ObjectList list;
    LoadObjectFile(scene, ObjectKinds, list, "a.txt");
    LoadObjectFile(scene, ObjectKinds, list, "b.txt");
    // Every stored name must end inside its field, however long the word it was read from.
    for (const auto& e : scene.environments)
      EXPECT_LT(strlen(e->name), sizeof e->name);
    for (const auto& w : scene.worlds) {
      EXPECT_LT(strlen(w->name), sizeof w->name);
      EXPECT_LT(strlen(w->sceneDir), sizeof w->sceneDir);
      // Every world must come out with both pass pointers set, even when its script gave none or
      // bad ones.
      ASSERT_NE(w->firstPass, nullptr);
      ASSERT_NE(w->postPass, nullptr);
    }
    for (SceneObject* o : list)
      EXPECT_LT(strlen(o->name), sizeof o->name);
  }
}

} // namespace
