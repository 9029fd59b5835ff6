// The bundled scene as the build makes it: <build>/data/data.sdd, the tree it
// was packed from, and the generators. The archive must hold every member the
// saver reads, and the scene must load through the real loaders with nothing
// missing.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "objects/ObjectKinds.h"
#include "objects/Sphere.h"
#include "resources/ArchiveFile.h"
#include "resources/JpegImage.h"
#include "resources/TextureCatalogue.h"
#include "scene/Environment.h"
#include "scene/GeometryStore.h"
#include "scene/ObjectList.h"
#include "scene/Scene.h"
#include "scene/World.h"
#include "support/GlTestContext.h"
#include "support/TestArchive.h"

#include "../../data/gen/SkyCube.h"

namespace fs = std::filesystem;

namespace {

const std::string DataDir = std::string(NIMBREL_TEST_BIN_DIR) + "/data";
const std::string ArchivePath = DataDir + "/data.sdd";

// Builds without the bundled data (NIMBREL_DATA off) have nothing to test.
#define REQUIRE_ARCHIVE()                                                                          \
  do {                                                                                             \
    if (!fs::exists(ArchivePath))                                                                  \
      GTEST_SKIP() << ArchivePath << " was not built (NIMBREL_DATA is off)";                       \
  } while (0)

std::vector<std::string> MemberLines(const std::string& member) {
  std::vector<std::string> lines;
  ArchiveFile f;
  if (!f.OpenFrom(ArchivePath.c_str(), member.c_str()))
    return lines;
  char line[ArchiveFile::LineBufferSize];
  for (;;) {
    bool more = f.ReadLine(line);
    lines.push_back(line);
    if (!more)
      break;
  }
  return lines;
}

bool Begins(const std::string& line, const char* keyword) {
  return line.compare(0, strlen(keyword), keyword) == 0;
}

// The second word of a line such as "objects planets.txt".
std::string Word(const std::string& line, const char* pattern) {
  char word[128] = {};
  sscanf(line.c_str(), pattern, word);
  return word;
}

bool HasMember(const std::string& member) {
  ArchiveFile f;
  return f.OpenFrom(ArchivePath.c_str(), member.c_str());
}

// What the scripts refer to, gathered the way the loaders read them.
struct SceneScripts {
  std::vector<std::string> textureFiles; // lines of texture.txt
  std::vector<std::string> objectFiles;  // named by env.txt and worlds.txt
  std::vector<std::string> meshes;       // "geometry" lines
  std::vector<std::string> textureUses;  // "texture", "\tmap1", "\ttexture" words
  std::vector<std::string> parents;      // words of "parent" lines
  std::vector<std::string> worlds;       // names of "world" blocks
  int objectBlocks = 0;                  // kind lines in all object files

  void Read() {
    for (const std::string& line : MemberLines("texture.txt")) {
      if (Begins(line, "END_TEXT"))
        break;
      if (!Word(line, "%127s").empty())
        textureFiles.push_back(Word(line, "%127s"));
    }
    for (const std::string& line : MemberLines("env.txt")) {
      if (Begins(line, "firstpass"))
        objectFiles.push_back(Word(line, "firstpass %127s"));
      if (Begins(line, "postpass"))
        objectFiles.push_back(Word(line, "postpass %127s"));
    }
    for (const std::string& line : MemberLines("worlds.txt")) {
      if (Begins(line, "world") && !Begins(line, "WORLD_END"))
        worlds.push_back(Word(line, "world %127s"));
      if (Begins(line, "objects"))
        objectFiles.push_back(Word(line, "objects %127s"));
    }
    const char* kinds[] = {"sphere", "billboard", "flare", "mesh", "flame", "ps"};
    for (const std::string& file : objectFiles)
      for (const std::string& line : MemberLines(file)) {
        for (const char* kind : kinds)
          if (line == kind)
            ++objectBlocks;
        if (Begins(line, "geometry"))
          meshes.push_back(Word(line, "geometry %127s"));
        if (Begins(line, "texture"))
          textureUses.push_back(Word(line, "texture %127s"));
        if (Begins(line, "\ttexture"))
          textureUses.push_back(Word(line, "\ttexture %127s"));
        if (Begins(line, "\tmap1"))
          textureUses.push_back(Word(line, "\tmap1 %127s"));
        if (Begins(line, "parent"))
          parents.push_back(Word(line, "parent %127s"));
      }
  }
};

// Restores the current directory when the test ends.
class InDirectory {
public:
  explicit InDirectory(const std::string& dir) : old(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(old); }

private:
  fs::path old;
};

std::vector<uint8_t> MemberBytes(const std::string& member) {
  ArchiveFile f;
  if (!f.OpenFrom(ArchivePath.c_str(), member.c_str()))
    return {};
  return std::vector<uint8_t>(f.data, f.data + f.size);
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(BundledArchive, HoldsEveryMemberTheSaverReads) {
  REQUIRE_ARCHIVE();
  SceneScripts s;
  s.Read();
  ASSERT_FALSE(s.textureFiles.empty()) << "texture.txt is missing or empty";
  EXPECT_NE(std::find(s.textureFiles.begin(), s.textureFiles.end(), "c.jpg"), s.textureFiles.end())
      << "texture.txt must list the clock atlas";
  for (const std::string& t : s.textureFiles)
    EXPECT_TRUE(HasMember("textures\\" + t)) << t << " is listed in texture.txt";
  for (const char* member :
       {"textures\\load.jpg", "textures\\sign.jpg", "meshes\\env.dat", "meshes\\sphere.dat",
        CoarseSphereMembers[0], CoarseSphereMembers[1], "env.txt", "worlds.txt", "music.ogg"})
    EXPECT_TRUE(HasMember(member)) << member;
  ASSERT_FALSE(s.objectFiles.empty());
  for (const std::string& f : s.objectFiles)
    EXPECT_TRUE(HasMember(f)) << "object file " << f;
  EXPECT_FALSE(s.meshes.empty());
  for (const std::string& m : s.meshes)
    EXPECT_TRUE(HasMember(m)) << "geometry " << m;
  // Every texture an object asks for is in the catalogue's list.
  std::set<std::string> listed;
  for (const std::string& t : s.textureFiles)
    listed.insert("textures\\" + t);
  for (const std::string& t : s.textureUses)
    EXPECT_TRUE(listed.count(t)) << t << " is used but not listed in texture.txt";
  EXPECT_NE(std::find(s.worlds.begin(), s.worlds.end(), "world"), s.worlds.end());
  // And no picture is packed that nothing loads.
  listed.insert("textures\\load.jpg");
  listed.insert("textures\\sign.jpg");
  for (const auto& entry : fs::directory_iterator(DataDir + "/tree/textures"))
    EXPECT_TRUE(listed.count("textures\\" + entry.path().filename().string()))
        << entry.path().filename() << " is packed but never loaded";
}

TEST(BundledArchive, IsAtMostTwelveMegabytes) {
  REQUIRE_ARCHIVE();
  EXPECT_LE(fs::file_size(ArchivePath), 12u * 1024 * 1024);
}

TEST(BundledArchive, HoldsExactlyTheGeneratedTree) {
  REQUIRE_ARCHIVE();
  int members = 0;
  for (const auto& entry : fs::recursive_directory_iterator(DataDir + "/tree")) {
    if (!entry.is_regular_file())
      continue;
    std::string name = fs::relative(entry.path(), DataDir + "/tree").string();
    std::replace(name.begin(), name.end(), '/', '\\');
    EXPECT_EQ(MemberBytes(name), FileBytes(entry.path())) << name;
    ++members;
  }
  EXPECT_GT(members, 40);
}

TEST(BundledScene, LoadsThroughTheLoadersWithNothingMissing) {
  REQUIRE_ARCHIVE();
  GlTestContext ctx(64, 64);
  REQUIRE_GL(ctx);
  SceneScripts s;
  s.Read();
  InDirectory here(DataDir);

  SceneRecord scene;
  LoadSceneTextures(scene, "texture.txt", false);
  ASSERT_EQ(scene.textures.Size(), s.textureFiles.size());
  for (TextureEntry* e : scene.textures)
    EXPECT_NE(e->textureName, 0u) << e->path << " did not decode";
  for (const std::string& t : s.textureUses) {
    TextureEntry* e = scene.textures.Find(t.c_str());
    ASSERT_NE(e, nullptr) << t;
    EXPECT_NE(e->textureName, 0u) << t;
  }
  ASSERT_NE(scene.textures.Find("textures\\c.jpg"), nullptr);

  LoadSharedGeometry(scene.geometry);
  EXPECT_NE(scene.geometry.envList, 0u);
  EXPECT_NE(scene.geometry.sphereList, 0u);
  EXPECT_NE(scene.geometry.noisedSphereList, 0u);
  EXPECT_NE(scene.geometry.atmosphereList, 0u);

  LoadEnvironments(scene, ObjectKinds, "env.txt");
  LoadWorlds(scene, ObjectKinds, "worlds.txt");
  World* world = FindWorld(scene.worlds, "world");
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(world->system);
  ASSERT_FALSE(scene.environments.empty());
  EXPECT_EQ(world->firstPass, &scene.environments[0]->firstPass)
      << "the world sits in its environment";
  size_t loaded = world->firstPass->Size() + world->objects.Size() + world->postPass->Size();
  EXPECT_EQ(loaded, static_cast<size_t>(s.objectBlocks))
      << "every object block of every object file becomes one object";
  for (const std::string& p : s.parents)
    EXPECT_NE(world->objects.FindByName(p.c_str()), nullptr) << "parent " << p;

  // The camera never comes nearer the origin than 30000 units, and sees 80
  // units in front of it at the nearest: no body, ring or moon orbit of the
  // world may reach out to its path.
  int spheres = 0;
  for (SceneObject* object : world->objects) {
    auto* sphere = dynamic_cast<SphereObject*>(object);
    if (!sphere)
      continue;
    ++spheres;
    float reach = sphere->anchor.Length() + sphere->radius;
    if (sphere->sys) {
      auto* parent = dynamic_cast<SphereObject*>(sphere->parent);
      ASSERT_NE(parent, nullptr) << sphere->name;
      reach += parent->anchor.Length();
    }
    EXPECT_LT(reach, 30000.0f - 80.0f) << sphere->name;
  }
  EXPECT_GT(spheres, 10);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The spheres (and their coarser versions) share their vertices (one per
// pole), so the roughened sphere cannot tear: every edge belongs to exactly
// two triangles. The texture seam is a second set of texture coordinates,
// not a second set of vertices. The sky is closed the same way: a cube
// inside the unit sphere, its corners on it, seen from its centre.
TEST(BundledMeshes, SphereAndSkyAreClosed) {
  REQUIRE_ARCHIVE();
  const std::pair<const char*, size_t> meshes[] = {{"meshes\\sphere.dat", 1000},
                                                   {"meshes\\sphere_mid.dat", 400},
                                                   {"meshes\\sphere_low.dat", 100},
                                                   {"meshes\\env.dat", 12}};
  for (const auto& [member, leastTriangles] : meshes) {
    SCOPED_TRACE(member);
    const bool sky = std::string(member) == "meshes\\env.dat";
    ArchiveFile f;
    ASSERT_TRUE(f.OpenFrom(ArchivePath.c_str(), member));
    DatMesh mesh;
    ReadDatMesh(f, false, mesh);
    ASSERT_GT(mesh.TrianglesHeld(), leastTriangles);
    EXPECT_EQ(mesh.TrianglesHeld(), mesh.triangleCount);
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t t = 0; t < mesh.TrianglesHeld(); ++t) {
      ASSERT_TRUE(mesh.TriangleValid(t));
      for (int c = 0; c < 3; ++c) {
        uint32_t a = mesh.cornerVertex[t * 3 + c], b = mesh.cornerVertex[t * 3 + (c + 1) % 3];
        ++edges[{std::min(a, b), std::max(a, b)}];
      }
    }
    for (const auto& [edge, uses] : edges)
      ASSERT_EQ(uses, 2) << "edge " << edge.first << "-" << edge.second;
    const float face = 1.0f / std::sqrt(3.0f);
    for (size_t v = 0; v < mesh.VerticesHeld(); ++v) {
      const float* p = &mesh.vertices[v * 3];
      const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (!sky) {
        ASSERT_NEAR(length, 1.0f, 1e-5f);
        continue;
      }
      ASSERT_LE(length, 1.0f + 1e-5f);
      const float most = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
      ASSERT_NEAR(most, face, 1e-5f) << "vertex " << v << " off the cube";
    }
  }
}

// The sky is a cube seen from its centre, each face textured from its own cell
// of the three-by-two grid of sky.jpg (data/gen/SkyCube.h). A face mapped off
// its cell samples another face's sky, or wraps round the picture: a
// straight-edged patch where the haze and the stars jump.
namespace {

struct SkyMesh {
  DatMesh mesh;
  std::vector<int> face; // per triangle: the cube face it lies on (index into SkyFaces)
  bool Read() {
    ArchiveFile f;
    if (!f.OpenFrom(ArchivePath.c_str(), "meshes\\env.dat"))
      return false;
    ReadDatMesh(f, false, mesh);
    for (size_t t = 0; t < mesh.TrianglesHeld(); ++t) {
      if (!mesh.TriangleValid(t))
        return false;
      // The face whose normal is nearest the triangle's centre.
      float c[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
          c[i] += mesh.vertices[mesh.cornerVertex[t * 3 + k] * 3 + i];
      int best = 0;
      float bestDot = -1e9f;
      for (int q = 0; q < 6; ++q) {
        const float* n = gen::SkyFaces[q].n;
        float d = c[0] * n[0] + c[1] * n[1] + c[2] * n[2];
        if (d > bestDot)
          best = q, bestDot = d;
      }
      face.push_back(best);
    }
    return !face.empty();
  }
  // Picture position (x right, y down from the top, in pixels) of a corner.
  void Pixel(size_t corner, float& x, float& y) const {
    const float* uv = &mesh.texCoords[mesh.cornerTexCoord[corner] * 2];
    x = uv[0] * gen::SkyWidth;
    y = (1 - uv[1]) * gen::SkyHeight;
  }
};

const char* const FaceNames[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};

} // namespace

TEST(BundledSky, EveryFaceIsMappedInsideItsOwnCell) {
  REQUIRE_ARCHIVE();
  SkyMesh sky;
  ASSERT_TRUE(sky.Read());
  ASSERT_EQ(gen::SkyWidth / gen::SkyCellW, 3);
  ASSERT_EQ(gen::SkyHeight / gen::SkyCellH, 2);
  float lo[6][2], hi[6][2];
  int triangles[6] = {};
  for (int q = 0; q < 6; ++q)
    lo[q][0] = lo[q][1] = 1e9f, hi[q][0] = hi[q][1] = -1e9f;
  for (size_t t = 0; t < sky.face.size(); ++t) {
    int q = sky.face[t];
    ++triangles[q];
    for (int k = 0; k < 3; ++k) {
      const float* uv = &sky.mesh.texCoords[sky.mesh.cornerTexCoord[t * 3 + k] * 2];
      ASSERT_TRUE(uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1)
          << "face " << FaceNames[q] << ": (" << uv[0] << ", " << uv[1] << ")";
      float x, y;
      sky.Pixel(t * 3 + k, x, y);
      lo[q][0] = std::min(lo[q][0], x), hi[q][0] = std::max(hi[q][0], x);
      lo[q][1] = std::min(lo[q][1], y), hi[q][1] = std::max(hi[q][1], y);
    }
  }
  // Each face keeps to one cell, clear of the margin that keeps the filtering
  // off the neighbouring cells; no two faces share a cell.
  std::set<std::pair<int, int>> cells;
  for (int q = 0; q < 6; ++q) {
    SCOPED_TRACE(FaceNames[q]);
    ASSERT_GT(triangles[q], 0);
    int cx = static_cast<int>((lo[q][0] + hi[q][0]) / 2) / gen::SkyCellW;
    int cy = static_cast<int>((lo[q][1] + hi[q][1]) / 2) / gen::SkyCellH;
    EXPECT_TRUE(cx < 3 && cy < 2) << "cell (" << cx << ", " << cy << ")";
    EXPECT_TRUE(cells.insert({cx, cy}).second) << "cell (" << cx << ", " << cy << ") again";
    const float slack = 0.01f;
    EXPECT_GE(lo[q][0], cx * gen::SkyCellW + gen::SkyPadX - slack);
    EXPECT_LE(hi[q][0], (cx + 1) * gen::SkyCellW - gen::SkyPadX + slack);
    EXPECT_GE(lo[q][1], cy * gen::SkyCellH + gen::SkyPadY - slack);
    EXPECT_LE(hi[q][1], (cy + 1) * gen::SkyCellH - gen::SkyPadY + slack);
  }
}

namespace {

// sky.jpg as decoded, with a bilinear sample in picture pixels (y down).
struct SkyPicture {
  JpegImage image;
  bool Read() {
    std::vector<uint8_t> bytes = MemberBytes("textures\\sky.jpg");
    image = DecodeJpeg(bytes.data(), bytes.size());
    return image.Ok();
  }
  // Wraps round like the texture (GL_REPEAT).
  const uint8_t* At(int x, int y) const {
    x = (x % image.width + image.width) % image.width;
    y = (y % image.height + image.height) % image.height;
    return &image.pixels[(image.height - 1 - y) * image.rowBytes + x * 3];
  }
  void Sample(float x, float y, float rgb[3]) const {
    float fx = x - 0.5f, fy = y - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float ax = fx - x0, ay = fy - y0;
    for (int c = 0; c < 3; ++c)
      rgb[c] = (1 - ay) * ((1 - ax) * At(x0, y0)[c] + ax * At(x0 + 1, y0)[c]) +
               ay * ((1 - ax) * At(x0, y0 + 1)[c] + ax * At(x0 + 1, y0 + 1)[c]);
  }
};

} // namespace

// Every cell of the grid holds a painted face: the sky's glow and its stars,
// not the black of an unpainted cell.
TEST(BundledSky, EveryCellIsPainted) {
  REQUIRE_ARCHIVE();
  SkyPicture sky;
  ASSERT_TRUE(sky.Read());
  ASSERT_EQ(sky.image.width, gen::SkyWidth);
  ASSERT_EQ(sky.image.height, gen::SkyHeight);
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 3; ++cx) {
      double sum = 0;
      int brightest = 0;
      for (int y = cy * gen::SkyCellH; y < (cy + 1) * gen::SkyCellH; ++y)
        for (int x = cx * gen::SkyCellW; x < (cx + 1) * gen::SkyCellW; ++x) {
          const uint8_t* p = sky.At(x, y);
          int v = std::max({p[0], p[1], p[2]});
          sum += v;
          brightest = std::max(brightest, v);
        }
      double mean = sum / (gen::SkyCellW * gen::SkyCellH);
      EXPECT_GT(mean, 3.0) << "cell (" << cx << ", " << cy << ")";
      EXPECT_GT(brightest, 128) << "cell (" << cx << ", " << cy << ")";
    }
}

// Where two faces meet, both sides show the same sky: the texture
// coordinates each face gives a shared vertex sample the same colour.
TEST(BundledSky, FacesMeetWithoutASeam) {
  REQUIRE_ARCHIVE();
  SkyMesh mesh;
  ASSERT_TRUE(mesh.Read());
  SkyPicture sky;
  ASSERT_TRUE(sky.Read());
  // The colour each face gives each vertex.
  std::map<uint32_t, std::map<int, std::array<float, 3>>> seen;
  for (size_t t = 0; t < mesh.face.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      float x, y;
      mesh.Pixel(t * 3 + k, x, y);
      std::array<float, 3> rgb;
      sky.Sample(x, y, rgb.data());
      seen[mesh.mesh.cornerVertex[t * 3 + k]][mesh.face[t]] = rgb;
    }
  // The differences along each edge (pair of faces), in 0-255 summed over
  // red, green and blue.
  std::map<std::pair<int, int>, std::vector<float>> edges;
  for (const auto& [vertex, faces] : seen)
    for (const auto& [qa, a] : faces)
      for (const auto& [qb, b] : faces)
        if (qa < qb)
          edges[{qa, qb}].push_back(std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) +
                                    std::fabs(a[2] - b[2]));
  EXPECT_EQ(edges.size(), 12u) << "a cube has twelve edges";
  // A star sitting on an edge may differ more (its texels lie differently on
  // the two faces); a face showing the wrong sky moves the median.
  for (auto& [edge, differences] : edges) {
    std::sort(differences.begin(), differences.end());
    EXPECT_LE(differences[differences.size() / 2], 3.0f)
        << "between " << FaceNames[edge.first] << " and " << FaceNames[edge.second];
  }
}

TEST(BundledMeshes, EveryMeshHasValidIndicesUnitNormalsAndOutwardFaces) {
  REQUIRE_ARCHIVE();
  SceneScripts s;
  s.Read();
  std::vector<std::string> all = s.meshes;
  for (const char* sphere : {"meshes\\sphere.dat", CoarseSphereMembers[0], CoarseSphereMembers[1]})
    all.push_back(sphere);
  for (const std::string& member : all) {
    SCOPED_TRACE(member);
    ArchiveFile f;
    ASSERT_TRUE(f.OpenFrom(ArchivePath.c_str(), member.c_str()));
    DatMesh mesh;
    ReadDatMesh(f, false, mesh);
    EXPECT_EQ(f.cursor, f.size) << "the counts describe the whole member";
    ASSERT_GT(mesh.TrianglesHeld(), 0u);
    int agreeing = 0;
    for (size_t t = 0; t < mesh.TrianglesHeld(); ++t) {
      ASSERT_TRUE(mesh.TriangleValid(t));
      const float* n = &mesh.normals[t * 9];
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(std::hypot(n[c * 3], n[c * 3 + 1], n[c * 3 + 2]), 1.0f, 1e-4f);
      // The winding (counter-clockwise from the front) agrees with the normals.
      const float* p[3];
      for (int c = 0; c < 3; ++c)
        p[c] = &mesh.vertices[mesh.cornerVertex[t * 3 + c] * 3];
      float e1[3], e2[3];
      for (int k = 0; k < 3; ++k)
        e1[k] = p[1][k] - p[0][k], e2[k] = p[2][k] - p[0][k];
      float face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
      float sum[3] = {n[0] + n[3] + n[6], n[1] + n[4] + n[7], n[2] + n[5] + n[8]};
      if (face[0] * sum[0] + face[1] * sum[1] + face[2] * sum[2] > 0)
        ++agreeing;
    }
    EXPECT_EQ(agreeing, static_cast<int>(mesh.TrianglesHeld()));
  }
}

// Cells 0 to 12 of the 4 x 4 atlas hold a bright glyph; cells 13 to 15 and
// the cell borders stay black, so additive drawing shows only the glyphs.
TEST(BundledTextures, ClockAtlasHasThirteenBrightGlyphsOnBlack) {
  REQUIRE_ARCHIVE();
  const std::vector<uint8_t> bytes = MemberBytes("textures\\c.jpg");
  const JpegImage image = DecodeJpeg(bytes.data(), bytes.size());
  ASSERT_TRUE(image.Ok());
  ASSERT_EQ(image.width, image.height);
  ASSERT_EQ(image.width % 4, 0);
  int cell = image.width / 4;
  for (int q = 0; q < 16; ++q) {
    int row = q / 4, column = q % 4; // rows counted from the top of the picture
    int brightest = 0, border = 0, overlap = 0;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        int by = image.height - 1 - (row * cell + y); // the buffer is bottom-up
        const uint8_t* p = &image.pixels[by * image.rowBytes + (column * cell + x) * 3];
        int v = std::max({p[0], p[1], p[2]});
        brightest = std::max(brightest, v);
        if (x == 0 || y == 0 || y == cell - 1)
          border = std::max(border, v);
        // Glyphs are 40 units wide but 28 apart: a digit or colon drawn in
        // the right 30% of its cell would run into the next one.
        if (q <= 10 && x >= cell * 7 / 10)
          overlap = std::max(overlap, v);
      }
    EXPECT_LT(overlap, 40) << "cell " << q;
    if (q <= 12)
      EXPECT_GT(brightest, 200) << "cell " << q;
    else
      EXPECT_LT(brightest, 16) << "cell " << q;
    EXPECT_LT(border, 24) << "cell " << q;
  }
}

TEST(BundledTextures, TgaMembersAre32BitAndOneIsRunLengthEncoded) {
  REQUIRE_ARCHIVE();
  SceneScripts s;
  s.Read();
  int tgas = 0, rle = 0;
  for (const std::string& t : s.textureFiles) {
    if (t.size() < 4 || t.substr(t.size() - 4) != ".tga")
      continue;
    std::vector<uint8_t> bytes = MemberBytes("textures\\" + t);
    ASSERT_GE(bytes.size(), 18u) << t;
    EXPECT_EQ(bytes[16], 32) << t;
    EXPECT_TRUE(bytes[2] == 2 || bytes[2] == 10) << t;
    ++tgas;
    rle += bytes[2] == 10;
  }
  EXPECT_GE(tgas, 2);
  EXPECT_GE(rle, 1);
}

// Textures are 256 to 2048 pixels a side: large enough to look sharp, small
// enough to load quickly.
TEST(BundledTextures, AreBetween256And2048PixelsASide) {
  REQUIRE_ARCHIVE();
  SceneScripts s;
  s.Read();
  std::vector<std::string> all = s.textureFiles;
  all.push_back("load.jpg");
  all.push_back("sign.jpg");
  for (const std::string& t : all) {
    std::vector<uint8_t> bytes = MemberBytes("textures\\" + t);
    int width = 0, height = 0;
    if (t.size() > 4 && t.substr(t.size() - 4) == ".tga") {
      ASSERT_GE(bytes.size(), 18u) << t;
      width = bytes[12] | (bytes[13] << 8);
      height = bytes[14] | (bytes[15] << 8);
    } else {
      const JpegImage image = DecodeJpeg(bytes.data(), bytes.size());
      ASSERT_TRUE(image.Ok()) << t;
      width = image.width;
      height = image.height;
    }
    EXPECT_GE(std::min(width, height), 256) << t;
    EXPECT_LE(std::max(width, height), 2048) << t;
  }
}

// The music decodes to one to two minutes, and its last sample runs into its
// first without a jump larger than the music makes anywhere else.
TEST(BundledMusic, IsAnOggLoopOfOneToTwoMinutesWithoutAClick) {
  REQUIRE_ARCHIVE();
  std::vector<uint8_t> ogg = MemberBytes("music.ogg");
  ASSERT_GT(ogg.size(), 4u);
  ASSERT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  Mix_Init(MIX_INIT_OGG);
  ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  Mix_Chunk* chunk =
      Mix_LoadWAV_RW(SDL_RWFromConstMem(ogg.data(), static_cast<int>(ogg.size())), 1);
  ASSERT_NE(chunk, nullptr) << Mix_GetError();
  ASSERT_EQ(format, AUDIO_S16SYS);
  const int16_t* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
  size_t frames = chunk->alen / (2 * channels);
  double seconds = static_cast<double>(frames) / rate;
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);
  int largestStep = 0, peak = 0;
  for (size_t i = 1; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      largestStep = std::max(largestStep,
                             std::abs(samples[i * channels + c] - samples[(i - 1) * channels + c]));
      peak = std::max(peak, std::abs(static_cast<int>(samples[i * channels + c])));
    }
  EXPECT_GT(peak, 3000) << "the music is audible";
  for (int c = 0; c < channels; ++c) {
    int join = std::abs(samples[c] - samples[(frames - 1) * channels + c]);
    EXPECT_LE(join, largestStep) << "channel " << c;
    EXPECT_LT(join, 2000) << "channel " << c;
  }
  Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Running a generator again gives the same bytes as the tree the archive was
// packed from.
TEST(Generators, GiveTheSameBytesOnEveryRun) {
  REQUIRE_ARCHIVE();
  TempDir temp;
  fs::create_directories(temp.Path() + "/textures");
  fs::create_directories(temp.Path() + "/meshes");
  for (const char* generator : {"gen_textures", "gen_meshes", "gen_music"}) {
    std::string command = DataDir + "/" + generator + " " + temp.Path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(temp.Path())) {
    if (!entry.is_regular_file())
      continue;
    fs::path rel = fs::relative(entry.path(), temp.Path());
    EXPECT_EQ(FileBytes(entry.path()), FileBytes(DataDir + "/tree/" + rel.string())) << rel;
    ++compared;
  }
  EXPECT_GT(compared, 30);
}

// The pictures the interface builds in: PNG files of the sizes its windows use.
TEST(InterfacePictures, HaveTheSizesTheWindowsNeed) {
  REQUIRE_ARCHIVE();
  struct Case {
    const char* file;
    uint32_t width, height;
  } cases[] = {{"preview.png", 155, 115}, {"dialog.png", 263, 179}, {"icon.png", 64, 64}};
  for (const Case& c : cases) {
    std::vector<uint8_t> png = FileBytes(DataDir + "/ui/" + c.file);
    ASSERT_GT(png.size(), 33u) << c.file;
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << c.file;
    auto be32 = [&](size_t at) {
      return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) |
             (uint32_t(png[at + 2]) << 8) | png[at + 3];
    };
    EXPECT_EQ(be32(16), c.width) << c.file;
    EXPECT_EQ(be32(20), c.height) << c.file;
    EXPECT_EQ(png[24], 8) << c.file; // bits per channel
    EXPECT_EQ(png[25], 6) << c.file; // RGBA
  }
}
