// The .dat triangle-mesh format, in memory: the record the reader fills
// (GeometryStore.h) and the writer the generators and tests make files with.
// Header only, so the data generators use it without linking the scene.
//
// A file holds, all 32-bit little-endian: the counts V, F and T; V vertices
// (x y z); per triangle the three vertex indices; per triangle the three
// texture-coordinate indices; T texture coordinates (u v); per triangle the
// three corner normals (x y z each): 12 + 12 V + 60 F + 8 T bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

struct DatMesh {
  // The counts as the file states them (the reader fills them; the writer
  // writes what the arrays hold instead).
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  uint32_t texCoordCount = 0;
  std::vector<float> vertices;        // 3 per vertex held
  std::vector<uint32_t> cornerVertex; // 3 per triangle held
  std::vector<uint32_t> cornerTexCoord;
  std::vector<float> texCoords; // 2 per texture coordinate held
  std::vector<float> normals;   // 9 per triangle held

  size_t VerticesHeld() const { return vertices.size() / 3; }
  size_t TrianglesHeld() const { return cornerVertex.size() / 3; }
  size_t TexCoordsHeld() const { return texCoords.size() / 2; }

  // Whether triangle t's vertex and texture indices all lie inside the arrays
  // (a triangle that fails is left out of the display list).
  bool TriangleValid(size_t t) const {
    for (size_t c = 0; c < 3; ++c) {
      if (cornerVertex[3 * t + c] >= VerticesHeld())
        return false;
      if (3 * t + c >= cornerTexCoord.size() || cornerTexCoord[3 * t + c] >= TexCoordsHeld())
        return false;
    }
    return true;
  }

  // Building a mesh: each call returns the index of what it added.
  uint32_t AddVertex(float x, float y, float z) {
    vertices.insert(vertices.end(), {x, y, z});
    return static_cast<uint32_t>(VerticesHeld() - 1);
  }
  uint32_t AddTexCoord(float u, float v) {
    texCoords.insert(texCoords.end(), {u, v});
    return static_cast<uint32_t>(TexCoordsHeld() - 1);
  }
  // One triangle: vertex indices, texture-coordinate indices, corner normals.
  void AddTriangle(const uint32_t v[3], const uint32_t t[3], const float n[9]) {
    cornerVertex.insert(cornerVertex.end(), v, v + 3);
    cornerTexCoord.insert(cornerTexCoord.end(), t, t + 3);
    normals.insert(normals.end(), n, n + 9);
  }
  // Appends another mesh, its indices shifted past this one's.
  void Append(const DatMesh& other) {
    uint32_t vBase = static_cast<uint32_t>(VerticesHeld());
    uint32_t tBase = static_cast<uint32_t>(TexCoordsHeld());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    texCoords.insert(texCoords.end(), other.texCoords.begin(), other.texCoords.end());
    for (uint32_t v : other.cornerVertex)
      cornerVertex.push_back(v + vBase);
    for (uint32_t t : other.cornerTexCoord)
      cornerTexCoord.push_back(t + tBase);
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  }
};

// The .dat bytes of a mesh: the counts of what its arrays hold (triangles by
// their vertex indices), then the arrays in the order of the format.
inline std::vector<uint8_t> WriteDatMesh(const DatMesh& mesh) {
  std::vector<uint8_t> out;
  out.reserve(12 + 4 * (mesh.vertices.size() + mesh.cornerVertex.size() +
                        mesh.cornerTexCoord.size() + mesh.texCoords.size() + mesh.normals.size()));
  auto u32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  auto f32 = [&](float f) {
    uint32_t x;
    memcpy(&x, &f, 4);
    u32(x);
  };
  u32(static_cast<uint32_t>(mesh.VerticesHeld()));
  u32(static_cast<uint32_t>(mesh.TrianglesHeld()));
  u32(static_cast<uint32_t>(mesh.TexCoordsHeld()));
  for (float f : mesh.vertices)
    f32(f);
  for (uint32_t v : mesh.cornerVertex)
    u32(v);
  for (uint32_t t : mesh.cornerTexCoord)
    u32(t);
  for (float f : mesh.texCoords)
    f32(f);
  for (float f : mesh.normals)
    f32(f);
  return out;
}
