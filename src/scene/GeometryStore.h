// The shared display-list geometry: .dat meshes compiled into
// OpenGL display lists once at load time, the roughened sphere, and the
// atmosphere, scatter and ring lists built from the sphere mesh.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scene/DatMesh.h"

// Coarser versions of one list, coarsest last; 0 where there is none.
struct CoarseLists {
  uint32_t lists[2] = {};
};

struct GeometryStoreRecord {
  uint32_t envList = 0;          // "meshes\env.dat"
  uint32_t sphereList = 0;       // "meshes\sphere.dat"
  uint32_t noisedSphereList = 0; // "meshes\sphere.dat", vertices roughened
  // The geometry slot: the mesh of the latest "geometry" line of an object
  // file. The mesh block reader copies it into each new mesh when
  // its block starts; spheres with "list" take it too.
  uint32_t geometryList = 0;
  uint32_t atmosphereList = 0; // sphere mesh with alpha 3x^2 - 0.6
  uint32_t scatterList = 0;    // sphere mesh with alpha 1.6x + 1.6
  uint32_t ringList = 0;       // generated ring in the x-y plane
  // Coarser versions of sphereList, atmosphereList and scatterList, from
  // CoarseSphereMembers when the data has them (0 where it has not), for
  // spheres small on the screen (ListForScreenRadius).
  CoarseLists coarseSphere, coarseAtmosphere, coarseScatter;
};

// The coarser sphere meshes a data set may hold beside "meshes\sphere.dat":
// the same sphere with fewer slices and stacks, coarsest last.
constexpr const char* CoarseSphereMembers[2] = {"meshes\\sphere_mid.dat", "meshes\\sphere_low.dat"};
// The largest radius on the screen, in pixels, at which each coarser sphere
// is drawn in place of the finer one. With the bundled meshes (64, 32 and 16
// sides round the equator) the outline then strays at most half a pixel
// from the finest sphere's.
constexpr float CoarseSphereRadius[2] = {100.0f, 25.0f};

// What the store holds coarser of `list` when it is its sphere, atmosphere
// or scatter list; none for any other list.
CoarseLists CoarserVersions(const GeometryStoreRecord& store, uint32_t list);
// The list to draw in place of `list` at a radius on the screen of `pixels`:
// the coarsest of `coarse` whose CoarseSphereRadius is at least `pixels`,
// else `list` itself.
uint32_t ListForScreenRadius(uint32_t list, const CoarseLists& coarse, float pixels);

// Compiles the .dat member into a new display list (roughening each vertex by
// a random turn of up to 2.6 degrees when asked); 0 when no list was created.
uint32_t LoadDatMesh(const char* member, bool roughen);
// Builds the store's atmosphereList, scatterList and ringList from the member.
void BuildShellLists(GeometryStoreRecord& store, const char* member);
// Fills the store: env, sphere, noised sphere, the shell lists, then the
// coarser spheres and their shells (members the data may leave out).
void LoadSharedGeometry(GeometryStoreRecord& store);

// --- The .dat mesh reader, exposed for tests and tools ---------------------

class ArchiveFile;

// Reads the mesh from the holder's cursor on. Arrays hold only what the
// member can back: a count larger than the bytes left keeps as many elements
// as those bytes reach (the missing values zero), never what the count alone
// claims. With roughen, each vertex, right after it is read, is turned about
// its own random axis through the origin by up to 2.6 degrees (random
// direction, then one more draw).
void ReadDatMesh(ArchiveFile& file, bool roughen, DatMesh& mesh);

// Compiles the mesh into a new display list (one GL_TRIANGLES primitive,
// corners with normal, texture coordinate and vertex; triangles whose indices
// fall outside the arrays are left out); 0 when OpenGL gives no list name.
uint32_t CompileDatMesh(const DatMesh& mesh);

// Per-corner alpha of the atmosphere and scatter lists for a vertex x.
inline float AtmosphereAlpha(float x) { return 3.0f * x * x - 0.6f; }
inline float ScatterAlpha(float x) { return 1.6f * x + 1.6f; }

// The ring: RingPairs vertex pairs around the z axis, inner radius 0.6 and
// outer 1.0; pair i at angle i * 360 / 80 degrees, u = i / 80.
constexpr int RingPairs = 81;
struct RingCorner {
  float u, v, x, y, z;
};
void RingPair(int i, RingCorner& inner, RingCorner& outer);
