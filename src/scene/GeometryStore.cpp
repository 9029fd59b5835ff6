/*
 * Reads .dat meshes from the archive and compiles them into OpenGL display lists: the environment
 * mesh, the sphere plain and roughened, the sphere's atmosphere and scatter shells with per-corner
 * alpha, a flat ring, and up to two coarser spheres with their shells. ReadDatMesh fills a
 * DatMesh, limiting each array to what the member's remaining bytes can back. CompileMesh turns
 * the mesh into one triangle list and skips triangles whose indices fall outside the arrays.
 * CoarserVersions and ListForScreenRadius choose a coarser list for a sphere that is small on
 * screen. Every call needs a current OpenGL context.
 */
#include "scene/GeometryStore.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "motion/Vec3.h"
#include "platform/Random.h"
#include "resources/ArchiveFile.h"

namespace {

// How many elements of elementSize bytes the member can still back from the
// cursor on: at most count, and never more than the bytes left reach (a last
// partial element counts, its missing bytes stay zero).
size_t Backable(const ArchiveFile& file, uint32_t count, size_t elementSize) {
  size_t left = file.cursor < file.size ? file.size - file.cursor : 0;
  // Rounding up lets a partial element count: with 20 bytes left and 12-byte vertices, reach is
  // (20 + 11) / 12 = 2.
  size_t reach = (left + elementSize - 1) / elementSize;
  return std::min<size_t>(count, reach);
}

// Reads n elements of elementSize bytes into a zeroed array.
template <typename T>
void ReadArray(ArchiveFile& file, std::vector<T>& array, size_t n, size_t perElement) {
  array.assign(n * perElement, T{});
  if (n)
    file.ReadChecked(array.data(), static_cast<uint32_t>(n * perElement * sizeof(T)));
}

enum class CornerAlpha { None, Atmosphere, Scatter };

// The triangles of the mesh as one GL_TRIANGLES primitive, into a display list
// compiled with the identity model-view matrix.
void CompileMesh(uint32_t displayList, const DatMesh& mesh, CornerAlpha alpha) {
  // The push and pop around the identity matrix leave the caller's model-view matrix unchanged.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glNewList(displayList, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (size_t t = 0; t < mesh.TrianglesHeld(); ++t) {
    if (!mesh.TriangleValid(t))
      continue;
    for (size_t c = 0; c < 3; ++c) {
      const float* vertex = &mesh.vertices[3 * mesh.cornerVertex[3 * t + c]];
      const float* texCoord = &mesh.texCoords[2 * mesh.cornerTexCoord[3 * t + c]];
      // A corner's alpha depends only on its vertex's x coordinate.
      if (alpha == CornerAlpha::Atmosphere)
        glColor4f(1.0f, 1.0f, 1.0f, AtmosphereAlpha(vertex[0]));
      else if (alpha == CornerAlpha::Scatter)
        glColor4f(1.0f, 1.0f, 1.0f, ScatterAlpha(vertex[0]));
      // Normals of triangles past the member's end read as zero.
      if (9 * t + 9 <= mesh.normals.size()) {
        // Each triangle holds 9 normal floats, 3 per corner: triangle 2, corner 1 starts at float
        // 9 * 2 + 3 = 21.
        const float* normal = &mesh.normals[9 * t + 3 * c];
        glNormal3f(normal[0], normal[1], normal[2]);
      } else {
        glNormal3f(0.0f, 0.0f, 0.0f);
      }
      glTexCoord2f(texCoord[0], texCoord[1]);
      glVertex3f(vertex[0], vertex[1], vertex[2]);
    }
  }
  glEnd();
  glEndList();
  glPopMatrix();
  glFinish();
}

void CompileRing(uint32_t displayList) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glNewList(displayList, GL_COMPILE);
  glBegin(GL_QUAD_STRIP);
  // Each step adds an inner and an outer corner to the strip, and both share the same u; v is 0 on
  // the inner edge and 1 on the outer edge.
  for (int i = 0; i < RingPairs; ++i) {
    RingCorner inner, outer;
    RingPair(i, inner, outer);
    glTexCoord2f(inner.u, inner.v);
    glVertex3f(inner.x, inner.y, inner.z);
    glTexCoord2f(outer.u, outer.v);
    glVertex3f(outer.x, outer.y, outer.z);
  }
  glEnd();
  glEndList();
  glPopMatrix();
  glFinish();
}

} // namespace

void ReadDatMesh(ArchiveFile& file, bool roughen, DatMesh& mesh) {
  // Resetting the mesh drops any arrays left from an earlier read.
  mesh = DatMesh();
  file.ReadChecked(&mesh.vertexCount, 4);
  file.ReadChecked(&mesh.triangleCount, 4);
  file.ReadChecked(&mesh.texCoordCount, 4);

  size_t vertices = Backable(file, mesh.vertexCount, 12);
  mesh.vertices.assign(vertices * 3, 0.0f);
  // Vertices are read one at a time, so each can be roughened as soon as it is read.
  for (size_t i = 0; i < vertices; ++i) {
    float* p = &mesh.vertices[3 * i];
    file.ReadChecked(p, 12);
    if (roughen) {
      Vec3 v(p[0], p[1], p[2]);
      Vec3 axis = RandomDirection();
      // Each vertex turns about its own random axis by RandUnit() times 2.6 degrees.
      float degrees = RandUnit() * 2.6f;
      RotateAboutAxis(v, axis, degrees);
      p[0] = v.x;
      p[1] = v.y;
      p[2] = v.z;
    }
  }

  // Once a read has run past the member's end, the arrays after it are empty.
  ReadArray(file, mesh.cornerVertex, Backable(file, mesh.triangleCount, 12), 3);
  ReadArray(file, mesh.cornerTexCoord, Backable(file, mesh.triangleCount, 12), 3);
  ReadArray(file, mesh.texCoords, Backable(file, mesh.texCoordCount, 8), 2);
  // The header's triangle count limits each array separately, so the arrays may hold different
  // numbers of triangles. TriangleValid and the normals check in CompileMesh allow for this.
  ReadArray(file, mesh.normals, Backable(file, mesh.triangleCount, 36), 9);
}

void RingPair(int i, RingCorner& inner, RingCorner& outer) {
  // 80 steps of 4.5 degrees: pair 20 is at 90 degrees with u = 20 / 80 = 0.25, inner corner (0,
  // 0.6, 0), outer corner (0, 1, 0).
  float theta = static_cast<float>(i) * (360.0f / 80.0f);
  float radians = theta / 360.0f * 2.0f * 3.1415927f;
  float c = std::cos(radians), s = std::sin(radians);
  float u = static_cast<float>(i) / 80.0f;
  inner = {u, 0.0f, 0.6f * c, 0.6f * s, 0.0f};
  outer = {u, 1.0f, 1.0f * c, 1.0f * s, 0.0f};
}

uint32_t CompileDatMesh(const DatMesh& mesh) {
  // When GL gives no list name, 0 is returned and nothing is compiled.
  uint32_t displayList = glGenLists(1);
  if (displayList)
    CompileMesh(displayList, mesh, CornerAlpha::None);
  return displayList;
}

uint32_t LoadDatMesh(const char* member, bool roughen) {
  ArchiveFile file;
  file.Open(member);
  uint32_t displayList = glGenLists(1);
  if (displayList == 0)
    return 0;
  DatMesh mesh;
  ReadDatMesh(file, roughen, mesh);
  file.Close();
  CompileMesh(displayList, mesh, CornerAlpha::None);
  return displayList;
}

void BuildShellLists(GeometryStoreRecord& store, const char* member) {
  ArchiveFile file;
  file.Open(member);
  store.atmosphereList = glGenLists(1);
  store.scatterList = glGenLists(1);
  // Both shell names are taken before this check; when there is no atmosphere list, the scatter
  // list and the ring are not compiled.
  if (store.atmosphereList == 0)
    return;
  DatMesh mesh;
  ReadDatMesh(file, false, mesh);
  file.Close();
  CompileMesh(store.atmosphereList, mesh, CornerAlpha::Atmosphere);
  if (store.scatterList)
    CompileMesh(store.scatterList, mesh, CornerAlpha::Scatter);
  store.ringList = glGenLists(1);
  if (store.ringList)
    CompileRing(store.ringList);
}

namespace {

// A coarser sphere and its two shells, when the data holds the member.
void LoadCoarseSphere(GeometryStoreRecord& store, int level) {
  ArchiveFile file;
  // When the member is absent, this level's lists are not written.
  if (!file.OpenIfPresent(CoarseSphereMembers[level]))
    return;
  DatMesh mesh;
  ReadDatMesh(file, false, mesh);
  file.Close();
  const struct {
    CoarseLists& into;
    CornerAlpha alpha;
  } versions[3] = {{store.coarseSphere, CornerAlpha::None},
                   {store.coarseAtmosphere, CornerAlpha::Atmosphere},
                   {store.coarseScatter, CornerAlpha::Scatter}};
  for (const auto& version : versions) {
    // The versions hold references into store, so each new list name is written straight into the
    // store's CoarseLists.
    uint32_t& list = version.into.lists[level];
    list = glGenLists(1);
    if (list)
      CompileMesh(list, mesh, version.alpha);
  }
}

} // namespace

void LoadSharedGeometry(GeometryStoreRecord& store) {
  store.envList = LoadDatMesh("meshes\\env.dat", false);
  store.sphereList = LoadDatMesh("meshes\\sphere.dat", false);
  // sphere.dat is read three times: plain, roughened, and for the shells.
  store.noisedSphereList = LoadDatMesh("meshes\\sphere.dat", true);
  BuildShellLists(store, "meshes\\sphere.dat");
  for (int level = 0; level < 2; ++level)
    LoadCoarseSphere(store, level);
}

// Only the sphere and its two shells have coarser versions; 0 and any other list get an empty
// CoarseLists.
CoarseLists CoarserVersions(const GeometryStoreRecord& store, uint32_t list) {
  if (list == 0)
    return {};
  if (list == store.sphereList)
    return store.coarseSphere;
  if (list == store.atmosphereList)
    return store.coarseAtmosphere;
  if (list == store.scatterList)
    return store.coarseScatter;
  return {};
}

uint32_t ListForScreenRadius(uint32_t list, const CoarseLists& coarse, float pixels) {
  // Level 1 is tried before level 0, so it wins when both thresholds admit the radius. A level
  // with list 0 is passed over, and a radius above both thresholds keeps the full list.
  for (int level = 1; level >= 0; --level)
    if (coarse.lists[level] && pixels <= CoarseSphereRadius[level])
      return coarse.lists[level];
  return list;
}
