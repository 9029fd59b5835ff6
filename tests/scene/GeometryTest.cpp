/*
 * Tests the reading, writing, checking and GL drawing of .dat meshes and of the shared geometry
 * built from them. The byte-level tests wrap crafted bytes in an in-memory ArchiveFile through
 * Read and call ReadDatMesh. The layout they depend on is a 12-byte header of vertex, triangle and
 * texture-coordinate counts. After it come three floats per vertex, three vertex and three texture
 * indices per triangle, two floats per texture coordinate and nine normal floats per triangle. The
 * GL tests compile meshes or archive members into display lists and judge them by the pixels they
 * read back.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/Random.h"
#include "resources/ArchiveFile.h"
#include "scene/GeometryStore.h"
#include "scene/SceneTestUtil.h"
#include "support/GlTestContext.h"
#include "support/TestArchive.h"

namespace {

// Runs ReadDatMesh on the bytes as if they were an opened member; roughen is passed straight
// through, and whatever the reader made of the bytes is returned.
DatMesh Read(const std::string& bytes, bool roughen = false) {
  MemoryHolder holder(bytes);
  DatMesh mesh;
  ReadDatMesh(holder.file, roughen, mesh);
  return mesh;
}

TEST(DatMesh, SingleTriangleOf132Bytes) {
  std::string bytes = SingleTriangleDat();
  // 132 = 12 header + 36 vertices + 12 vertex indices + 12 texture indices + 24 texture
  // coordinates + 36 normals, so a size change means the layout changed.
  ASSERT_EQ(bytes.size(), 132u);
  DatMesh mesh = Read(bytes);
  EXPECT_EQ(mesh.vertexCount, 3u);
  EXPECT_EQ(mesh.triangleCount, 1u);
  EXPECT_EQ(mesh.texCoordCount, 3u);
  ASSERT_EQ(mesh.TrianglesHeld(), 1u);
  EXPECT_TRUE(mesh.TriangleValid(0));
  EXPECT_EQ(mesh.vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(mesh.cornerVertex, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(mesh.texCoords, (std::vector<float>{0, 0, 1, 0, 0, 1}));
  // Normals are stored per corner, not per vertex, which is why a flat triangle can carry three
  // different ones.
  EXPECT_EQ(mesh.normals, (std::vector<float>{0, 0, 1, 0, 0.6f, 0.8f, 1, 0, 0}));
}

// The writer the generators use: what it writes reads back as it was, the
// counts taken from the arrays; appending shifts the appended indices.
TEST(DatMesh, WriterRoundTripsAndAppendShiftsIndices) {
  DatMesh a;
  a.AddVertex(0, 0, 0);
  a.AddVertex(1, 0, 0);
  a.AddVertex(0, 1, 0);
  a.AddTexCoord(0.25f, 0.5f);
  const uint32_t v[3] = {0, 1, 2}, t[3] = {0, 0, 0};
  const float n[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  a.AddTriangle(v, t, n);
  // both holds the triangle twice; Append puts a's 3 vertices and 1 texture coordinate after the
  // copy's, so the second triangle's indices must come back shifted by 3 and by 1.
  DatMesh both = a;
  both.Append(a);
  std::string bytes = DatBytes(both);
  // 220 bytes: 12 header, 12 per vertex for 6 vertices, 60 per triangle (12 vertex indices, 12
  // texture indices, 36 normals) for 2, and 8 per texture coordinate for 2.
  ASSERT_EQ(bytes.size(), 12u + 12 * 6 + 60 * 2 + 8 * 2);
  DatMesh read = Read(bytes);
  EXPECT_EQ(read.vertexCount, 6u);
  EXPECT_EQ(read.triangleCount, 2u);
  EXPECT_EQ(read.texCoordCount, 2u);
  EXPECT_EQ(read.vertices, both.vertices);
  EXPECT_EQ(read.cornerVertex, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(read.cornerTexCoord, (std::vector<uint32_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(read.texCoords, both.texCoords);
  EXPECT_EQ(read.normals, both.normals);
  EXPECT_TRUE(read.TriangleValid(1));
}

TEST(DatMesh, OutOfRangeIndicesLeaveOnlyThatTriangleOut) {
  DatWriter w;
  // Header V = 3, F = 3, T = 2; the bad triangles are still held and only flagged invalid, so the
  // triangles after them keep their positions.
  w.U32s({3, 3, 2});
  w.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  w.U32s({0, 1, 2, 0, 1, 3, 0xFFFFFFFFu, 0, 1}); // vertex 3 and 2^32-1 do not exist
  w.U32s({1, 1, 1, 0, 0, 0, 0, 0, 0});           // triangle 0: one shared texture index
  w.Floats({0.25f, 0.5f, 0.75f, 1.0f});
  w.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  DatMesh mesh = Read(w.bytes);
  ASSERT_EQ(mesh.TrianglesHeld(), 3u);
  EXPECT_TRUE(mesh.TriangleValid(0));
  EXPECT_FALSE(mesh.TriangleValid(1));
  EXPECT_FALSE(mesh.TriangleValid(2));
  // Triangle 0 keeps the texture index 1 it was given, which is in range because T = 2.
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(mesh.cornerTexCoord[c], 1u);

  // A texture index beyond T is as bad as a vertex index beyond V.
  DatWriter t;
  // V = 3, F = 1, T = 1 with texture indices 0, 1, 0: index 1 is not below T.
  t.U32s({3, 1, 1}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32s({0, 1, 2}).U32s({0, 1, 0});
  t.Floats({0, 0}).Floats({0, 0, 1, 0, 0, 1, 0, 0, 1});
  EXPECT_FALSE(Read(t.bytes).TriangleValid(0));
}

// Every cut of the single triangle reads without going past the member, holds
// no more than the bytes back, and keeps what was there.
TEST(DatMesh, TruncatedMembersStopAtTheirEnd) {
  std::string full = SingleTriangleDat();
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    DatMesh mesh = Read(full.substr(0, cut));
    // At 4 bytes per element, what is held may pass the cut by at most 12 bytes for each of the
    // five arrays, so nothing is sized from counts the bytes do not back.
    EXPECT_LE(mesh.vertices.size() * 4 + mesh.cornerVertex.size() * 4 +
                  mesh.cornerTexCoord.size() * 4 + mesh.texCoords.size() * 4 +
                  mesh.normals.size() * 4,
              cut + 5 * 12);
    // 12 bytes complete the header; 48 (12 + 36) complete the vertices, and vertices[7] is the y
    // of (0 1 0).
    if (cut >= 12)
      EXPECT_EQ(mesh.vertexCount, 3u);
    if (cut >= 12 + 36)
      EXPECT_EQ(mesh.vertices[7], 1.0f);
    // Below 60 bytes the vertex indices are incomplete; the triangle is held once any byte past 48
    // is there, and not before.
    if (cut < 12 + 36 + 12)
      EXPECT_EQ(mesh.TrianglesHeld(), cut <= 48 ? 0u : 1u);
    if (cut == full.size()) {
      EXPECT_TRUE(mesh.TriangleValid(0));
      EXPECT_EQ(mesh.normals.size(), 9u);
    }
  }
  // Cut inside the normals: the triangle stays with the normals it has and
  // zeros for the rest.
  DatMesh mesh = Read(full.substr(0, full.size() - 8));
  ASSERT_EQ(mesh.normals.size(), 9u);
  EXPECT_EQ(mesh.normals[6], 1.0f);
  EXPECT_EQ(mesh.normals[7], 0.0f);
}

TEST(DatMesh, CountsTheMemberCannotBackAllocateNothing) {
  DatWriter w;
  // All three counts are 2^32-1 but only 16 bytes follow: the counts are kept as read, while what
  // is held stays within those bytes.
  w.U32s({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}).Floats({1, 2, 3, 4});
  DatMesh mesh = Read(w.bytes);
  EXPECT_EQ(mesh.vertexCount, 0xFFFFFFFFu);
  EXPECT_LE(mesh.VerticesHeld(), 2u);
  EXPECT_EQ(mesh.TrianglesHeld(), 0u);
  EXPECT_EQ(mesh.TexCoordsHeld(), 0u);
  EXPECT_TRUE(mesh.normals.empty());

  DatWriter u; // huge F after valid vertices
  // F = 0x40000000 would need 2^30 x 12 bytes of vertex indices alone; the one triangle whose
  // indices are present is kept, and with no texture indices behind it, it is invalid.
  u.U32s({3, 0x40000000u, 3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32s({0, 1, 2});
  DatMesh second = Read(u.bytes);
  EXPECT_EQ(second.TrianglesHeld(), 1u);
  EXPECT_TRUE(second.cornerTexCoord.empty());
  EXPECT_FALSE(second.TriangleValid(0));
}

TEST(DatMesh, EmptyMemberReadsAsNothing) {
  DatMesh mesh = Read("");
  EXPECT_EQ(mesh.vertexCount, 0u);
  EXPECT_EQ(mesh.triangleCount, 0u);
  EXPECT_EQ(mesh.texCoordCount, 0u);
  EXPECT_TRUE(mesh.vertices.empty());
}

TEST(DatMesh, RougheningKeepsDistancesAndDrawsFourValuesPerVertex) {
  DatWriter w;
  // Fifty points, each at least 2 from the origin, wound round and along the z axis, so every
  // vertex has a direction that can turn.
  const int n = 50;
  w.U32s({n, 0, 0});
  for (int i = 0; i < n; ++i)
    w.Floats({std::cos(i * 0.3f) * 2.0f, std::sin(i * 0.3f) * 2.0f, 0.1f * i - 2.0f});
  DatMesh plain = Read(w.bytes);
  // Seeding before the roughened read and again before the replay lets the draw after the read be
  // matched against the draw after exactly 4n replayed ones.
  SRand(7);
  DatMesh rough = Read(w.bytes, true);
  int next = Rand();
  SRand(7);
  for (int i = 0; i < 4 * n; ++i)
    Rand();
  EXPECT_EQ(next, Rand()) << "four draws per vertex";

  int moved = 0;
  for (int i = 0; i < n; ++i) {
    const float* a = &plain.vertices[3 * i];
    const float* b = &rough.vertices[3 * i];
    float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // The length stays within a relative 1e-5 and, by the cosine bound below, the direction turns
    // by at most 2.6 degrees.
    EXPECT_NEAR(la, lb, 1e-5f * la);
    float cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    EXPECT_GE(cosine, std::cos(2.6f * 3.14159265f / 180.0f) - 1e-6f);
    if (cosine < 0.999999f)
      ++moved;
  }
  // More than half must turn past a cosine of 0.999999, so drawing four values while leaving the
  // vertices in place would fail.
  EXPECT_GT(moved, n / 2);
}

TEST(Ring, FirstAndLastPairsMeetInPlaceNotInU) {
  RingCorner firstInner, firstOuter, lastInner, lastOuter;
  // The first pair lies on the +x axis, its inner corner at radius 0.6 and its outer at 1.0.
  RingPair(0, firstInner, firstOuter);
  RingPair(RingPairs - 1, lastInner, lastOuter);
  EXPECT_FLOAT_EQ(firstInner.x, 0.6f);
  EXPECT_FLOAT_EQ(firstOuter.x, 1.0f);
  // The last pair lands where the first is, within the float error of its angle, while its u is 1
  // instead of 0, so u runs from 0 to 1 once round the ring.
  EXPECT_NEAR(lastInner.x, firstInner.x, 1e-6f);
  EXPECT_NEAR(lastInner.y, firstInner.y, 1e-5f);
  EXPECT_NEAR(lastOuter.x, firstOuter.x, 1e-6f);
  EXPECT_NEAR(lastOuter.y, firstOuter.y, 1e-5f);
  EXPECT_EQ(firstInner.u, 0.0f);
  EXPECT_EQ(lastInner.u, 1.0f);
  EXPECT_EQ(firstInner.v, 0.0f);
  EXPECT_EQ(firstOuter.v, 1.0f);
  RingCorner quarterInner, quarterOuter;
  // Pair 20 is a quarter turn round: the outer corner is at (0 1 0) and z is 0.
  RingPair(20, quarterInner, quarterOuter);
  EXPECT_NEAR(quarterOuter.x, 0.0f, 1e-6f);
  EXPECT_NEAR(quarterOuter.y, 1.0f, 1e-6f);
  EXPECT_EQ(quarterOuter.z, 0.0f);
}

// The compiled single triangle covers what its vertices span and nothing else.
TEST(DatMeshGl, CompiledTriangleCoversItsCorner) {
  GlTestContext ctx(64, 64);
  REQUIRE_GL(ctx);
  DatMesh mesh = Read(SingleTriangleDat());
  uint32_t list = CompileDatMesh(mesh);
  ASSERT_NE(list, 0u);
  // Lighting, texturing and blending are off, so the current white colour alone decides each
  // covered pixel.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glCallList(list);
  EXPECT_EQ(ctx.Pixel(8, 8).r, 255); // inside, near (0, 0)
  EXPECT_EQ(ctx.Pixel(56, 56).r, 0); // beyond the hypotenuse
  // (40, 8) is about (0.63, 0.13); x + y is below 1, so it is inside the triangle.
  EXPECT_EQ(ctx.Pixel(40, 8).r, 255);

  // An invalid triangle compiles to nothing.
  DatWriter w;
  // Vertex index 9 with V = 3 makes the only triangle invalid.
  w.U32s({3, 1, 3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).U32s({0, 1, 9}).U32s({0, 1, 2});
  w.Floats({0, 0, 1, 0, 0, 1}).Floats({0, 0, 1, 0, 0, 1, 0, 0, 1});
  uint32_t bad = CompileDatMesh(Read(w.bytes));
  glClear(GL_COLOR_BUFFER_BIT);
  glCallList(bad);
  EXPECT_EQ(ctx.Pixel(8, 8).r, 0);
  // Calling the list built from an invalid mesh must leave no GL error behind.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Three squares facing the x axis at x = 0, 1 and -1: the shell lists give
// their corners alpha by x (clamped by OpenGL). The ring lies between radius
// 0.6 and 1.0 around the z axis.
TEST(DatMeshGl, ShellListsTakeTheirAlphaFromX) {
  GlTestContext ctx(90, 30);
  REQUIRE_GL(ctx);
  DatWriter w;
  // Square q lies at x = xs[q], spans y from -1 to 1 and z from zs[q] to zs[q] + 0.5, so the three
  // never overlap in z.
  const float xs[] = {0.0f, 1.0f, -1.0f}, zs[] = {-0.9f, -0.25f, 0.4f};
  // V = 12 (four corners per square), F = 6 (two triangles per square), T = 1.
  w.U32s({12, 6, 1});
  for (int q = 0; q < 3; ++q)
    for (auto [y, dz] : {std::pair{-1.0f, 0.0f}, {-1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.0f}})
      w.Floats({xs[q], y, zs[q] + dz});
  for (uint32_t q = 0; q < 3; ++q)
    w.U32s({4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
  // Every texture index is 0 and every corner normal is (1 0 0), so only the positions differ.
  for (int i = 0; i < 18; ++i)
    w.U32(0);
  w.Floats({0, 0});
  for (int i = 0; i < 6 * 3; ++i)
    w.Floats({1, 0, 0});
  // The member is stored under a backslash name, while BuildShellLists is given a forward-slash
  // path.
  TestArchiveDir dir({{"meshes\\shells.dat", w.bytes}});
  ASSERT_TRUE(dir.Ok());
  GeometryStoreRecord store;
  BuildShellLists(store, "meshes/shells.dat");
  ASSERT_NE(store.atmosphereList, 0u);
  ASSERT_NE(store.scatterList, 0u);
  ASSERT_NE(store.ringList, 0u);

  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // With GL_ONE as the destination factor over a black clear, a square whose alpha is 0 leaves its
  // pixels black.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -2, 2);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(90, 0, 1, 0); // z runs to the right
  auto drawn = [&](uint32_t list) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glCallList(list);
    // Pixels 10, 45 and 75 across map to z near -0.77, 0.01 and 0.68, one inside each square.
    return std::array<int, 3>{ctx.Pixel(10, 15).r, ctx.Pixel(45, 15).r, ctx.Pixel(75, 15).r};
  };
  // Squares left to right: x = 0, 1, -1.
  EXPECT_EQ(drawn(store.atmosphereList), (std::array<int, 3>{0, 255, 255}));
  // Unlike the atmosphere list, the scatter list is dark at x = -1 and bright at x = 0 and x = 1.
  EXPECT_EQ(drawn(store.scatterList), (std::array<int, 3>{255, 255, 0}));

  // 45 pixels per unit across, 15 up.
  glLoadIdentity();
  // The identity modelview drops the quarter turn, so the ring lies in the plane of the screen.
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  glCallList(store.ringList);
  EXPECT_EQ(ctx.Pixel(45, 15).r, 0);        // centre
  EXPECT_EQ(ctx.Pixel(45 + 18, 15).r, 0);   // radius 0.4, inside the hole
  EXPECT_EQ(ctx.Pixel(45 + 36, 15).r, 255); // radius 0.8
  EXPECT_EQ(ctx.Pixel(45 - 36, 15).r, 255);
  // 12 pixels up is 0.8 units at 15 pixels per unit, so the ring is filled across y as well as
  // along x.
  EXPECT_EQ(ctx.Pixel(45, 15 + 12).r, 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The coarser spheres come from their own members when the data has them;
// one left out costs nothing and is no failure. A sphere small on the screen
// is drawn with the coarsest version there is for its size.
TEST(DatMeshGl, CoarserSpheresAreOptionalAndChosenByScreenRadius) {
  GlTestContext ctx(16, 16);
  REQUIRE_GL(ctx);
  // No coarser sphere member beyond the mid one is in the archive.
  TestArchiveDir dir({{"meshes\\sphere.dat", DatBytes(UnitSphereMesh(24, 12))},
                      {"meshes\\env.dat", DatBytes(UnitSphereMesh(8, 4))},
                      {"meshes\\sphere_mid.dat", DatBytes(UnitSphereMesh(12, 6))}});
  ASSERT_TRUE(dir.Ok());
  // Resetting ArchiveAccess makes failureCount count only this load.
  ArchiveAccess = {};
  GeometryStoreRecord store;
  LoadSharedGeometry(store);
  EXPECT_EQ(ArchiveAccess.failureCount, 0u) << "a coarser sphere left out is no failure";
  ASSERT_NE(store.sphereList, 0u);
  // The mid sphere fills slot 0 of the sphere, atmosphere and scatter coarse sets; slot 1 of the
  // sphere set stays 0.
  ASSERT_NE(store.coarseSphere.lists[0], 0u);
  ASSERT_NE(store.coarseAtmosphere.lists[0], 0u);
  ASSERT_NE(store.coarseScatter.lists[0], 0u);
  EXPECT_EQ(store.coarseSphere.lists[1], 0u);

  // The sphere and scatter lists map to their coarse sets; ring, env, the noised sphere and list 0
  // get an empty set.
  const CoarseLists sphere = CoarserVersions(store, store.sphereList);
  EXPECT_EQ(sphere.lists[0], store.coarseSphere.lists[0]);
  EXPECT_EQ(CoarserVersions(store, store.scatterList).lists[0], store.coarseScatter.lists[0]);
  for (uint32_t other : {store.ringList, store.envList, store.noisedSphereList, 0u})
    EXPECT_EQ(CoarserVersions(store, other).lists[0], 0u) << other;

  // Without the low sphere, the mid one serves the smallest too.
  const uint32_t full = store.sphereList, mid = sphere.lists[0];
  // With only slot 0 filled, radii above 100 keep the full list, and 100 or below take the mid
  // list, however small the radius.
  EXPECT_EQ(ListForScreenRadius(full, sphere, 500.0f), full);
  EXPECT_EQ(ListForScreenRadius(full, sphere, 100.5f), full);
  EXPECT_EQ(ListForScreenRadius(full, sphere, 100.0f), mid);
  EXPECT_EQ(ListForScreenRadius(full, sphere, 3.0f), mid);
  // With list 77 in slot 1, radius 25 takes it while radius 60 still takes slot 0.
  const CoarseLists both{{mid, 77}};
  EXPECT_EQ(ListForScreenRadius(full, both, 60.0f), mid);
  EXPECT_EQ(ListForScreenRadius(full, both, 25.0f), 77u);
  // An infinite radius, like an empty coarse set, falls back to the full list.
  EXPECT_EQ(ListForScreenRadius(full, both, std::numeric_limits<float>::infinity()), full);
  EXPECT_EQ(ListForScreenRadius(full, CoarseLists{}, 1.0f), full);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
