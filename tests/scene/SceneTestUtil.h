// Helpers of the scene tests: .dat mesh bytes, and in-memory members.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "resources/ArchiveFile.h"
#include "scene/DatMesh.h"

// Little-endian 32-bit values one after another, for .dat members that break
// the format's rules (a well-formed mesh is written with DatBytes).
class DatWriter {
public:
  DatWriter& U32(uint32_t v) {
    Append(&v, 4);
    return *this;
  }
  DatWriter& F32(float v) {
    Append(&v, 4);
    return *this;
  }
  DatWriter& Floats(std::initializer_list<float> values) {
    for (float v : values)
      F32(v);
    return *this;
  }
  DatWriter& U32s(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values)
      U32(v);
    return *this;
  }
  std::string bytes;

private:
  void Append(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
};

// The .dat bytes of a mesh (WriteDatMesh as a string).
inline std::string DatBytes(const DatMesh& mesh) {
  std::vector<uint8_t> bytes = WriteDatMesh(mesh);
  return std::string(bytes.begin(), bytes.end());
}

// The single triangle: V = 3, F = 1, T = 3; vertices (0 0 0) (1 0 0) (0 1 0),
// texture coordinates (0 0) (1 0) (0 1), corner normals (0 0 1) (0 0.6 0.8)
// (1 0 0). 132 bytes.
inline std::string SingleTriangleDat() {
  DatMesh mesh;
  mesh.AddVertex(0, 0, 0);
  mesh.AddVertex(1, 0, 0);
  mesh.AddVertex(0, 1, 0);
  mesh.AddTexCoord(0, 0);
  mesh.AddTexCoord(1, 0);
  mesh.AddTexCoord(0, 1);
  const uint32_t corners[3] = {0, 1, 2};
  const float normals[9] = {0, 0, 1, 0, 0.6f, 0.8f, 1, 0, 0};
  mesh.AddTriangle(corners, corners, normals);
  return DatBytes(mesh);
}

// An ArchiveFile holding the given bytes as if a member had been opened.
class MemoryHolder {
public:
  explicit MemoryHolder(const std::string& bytes) : file("memory", bytes.data(), bytes.size()) {}
  ArchiveFile file;
};

#include <cmath>

#include "scene/GeometryStore.h"

// A unit sphere of slices x stacks quads (two triangles each), outward
// facing and counter-clockwise seen from outside, with unit normals.
inline DatMesh UnitSphereMesh(int slices = 24, int stacks = 12) {
  DatMesh mesh;
  const float pi = 3.14159265f;
  for (int j = 0; j <= stacks; ++j) {
    float phi = pi * j / stacks; // from the +y pole down
    for (int i = 0; i <= slices; ++i) {
      float theta = 2.0f * pi * i / slices;
      mesh.vertices.insert(mesh.vertices.end(), {std::sin(phi) * std::cos(theta), std::cos(phi),
                                                 -std::sin(phi) * std::sin(theta)});
      mesh.texCoords.insert(mesh.texCoords.end(), {float(i) / slices, 1.0f - float(j) / stacks});
    }
  }
  auto index = [&](int i, int j) { return uint32_t(j * (slices + 1) + i); };
  auto corner = [&](uint32_t v) {
    mesh.cornerVertex.push_back(v);
    mesh.cornerTexCoord.push_back(v);
    mesh.normals.insert(mesh.normals.end(),
                        {mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]});
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      uint32_t a = index(i, j), b = index(i, j + 1), c = index(i + 1, j + 1), d = index(i + 1, j);
      corner(a), corner(b), corner(c);
      corner(a), corner(c), corner(d);
    }
  mesh.vertexCount = uint32_t(mesh.vertices.size() / 3);
  mesh.texCoordCount = uint32_t(mesh.texCoords.size() / 2);
  mesh.triangleCount = uint32_t(mesh.cornerVertex.size() / 3);
  return mesh;
}
