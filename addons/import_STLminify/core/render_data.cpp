// The render-data file: positions, vertex normals, triangle corners and one flag byte per triangle.
#include "mesh_analyzer.h"

#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace meshfix {
namespace {

// Single bits, so a face can carry several: a degenerate face on the boundary is 1 + 8 = 9.
enum FaceFlag : std::uint8_t { kDegenerate = 1, kDuplicate = 2, kInsideOut = 4, kBoundary = 8, kNonManifold = 16 };

// A byte buffer of fixed size filled from front to back. The put methods do not grow it, so the
// size given must cover everything that is put.
class Buffer {
 public:
  explicit Buffer(std::size_t size) : bytes_(size) {}
  void put32(std::uint32_t value) {
    // Low byte first on any host: 300 is stored as 2C 01 00 00.
    for (int k = 0; k < 4; k++) bytes_[at_++] = static_cast<char>((value >> (8 * k)) & 0xff);
  }
  void putFloat(double value) {
    float f = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(bits);
  }
  void putByte(std::uint8_t value) { bytes_[at_++] = static_cast<char>(value); }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  std::vector<char> bytes_;
  std::size_t at_ = 0;
};

// Sums the cross products of the surrounding faces without normalising them first. Their length is
// twice the face's area, so large faces weigh more than slivers. It reads three corners per face
// and therefore expects triangles.
Vector vertexNormal(const Mesh& mesh, Vertex v) {
  Vector sum(0, 0, 0);
  if (mesh.is_isolated(v)) return Vector(0, 0, 1);
  for (Face f : mesh.faces_around_target(mesh.halfedge(v))) {
    // Around a boundary vertex the circulation also passes the open side, which has no face.
    if (f == Mesh::null_face()) continue;
    std::vector<Vertex> c = cornersOf(mesh, f);
    sum = sum + CGAL::cross_product(mesh.point(c[1]) - mesh.point(c[0]), mesh.point(c[2]) - mesh.point(c[0]));
  }
  double length = std::sqrt(sum.squared_length());
  // Opposed or zero-area faces can cancel to a zero sum; the fixed direction avoids dividing by
  // zero.
  return length > 0 ? sum / length : Vector(0, 0, 1);
}

std::vector<std::uint8_t> faceFlags(const Mesh& mesh) {
  std::vector<std::uint8_t> flags(mesh.number_of_faces(), 0);
  std::vector<bool> duplicate = duplicateFaces(mesh);
  std::vector<bool> nonManifold(mesh.number_of_vertices(), false);
  // Worked out once per vertex, since the faces that share a vertex would otherwise repeat the
  // test.
  for (Vertex v : mesh.vertices()) nonManifold[v] = isNonManifoldVertex(mesh, v);
  for (const Component& part : components(mesh)) {
    // An open part encloses no volume, so the sign says nothing about its direction. For a closed
    // part a negative volume means the faces point inwards.
    if (part.open || part.signedVolume >= 0) continue;
    for (Face f : part.faces) flags[f] |= kInsideOut;
  }
  for (Face f : mesh.faces()) {
    // The same limit removeDegenerates falls back to, so the flagged faces match what it removes
    // by default.
    if (faceArea(mesh, f) < 1e-10) flags[f] |= kDegenerate;
    if (duplicate[f]) flags[f] |= kDuplicate;
    if (hasBoundaryEdge(mesh, f)) flags[f] |= kBoundary;
    for (Vertex v : cornersOf(mesh, f)) {
      if (nonManifold[v]) flags[f] |= kNonManifold;
    }
  }
  return flags;
}

}  // namespace

bool MeshAnalyzer::writeRenderData(const std::string& path) {
  if (!loaded_) {
    lastError_ = "No mesh loaded";
    return false;
  }
  try {
    // Three corners per face: larger faces are drawn as their triangles.
    Mesh triangles = mesh_;
    if (!CGAL::is_triangle_mesh(triangles)) {
      CGAL::Polygon_mesh_processing::triangulate_faces(triangles);
      // Closes gaps in the numbering. The corner indices written below and the flag array both
      // rely on numbers that run on from 0.
      triangles.collect_garbage();
    }
    const std::size_t v = triangles.number_of_vertices(), f = triangles.number_of_faces();
    // Two 4-byte counts, then 24 bytes per vertex for position and normal, then 13 per triangle
    // for three corners and a flag. A tetrahedron takes 8 + 96 + 52 = 156 bytes. Any change to
    // what is put below must change this sum too.
    Buffer buffer(8 + 24 * v + 13 * f);
    buffer.put32(static_cast<std::uint32_t>(v));
    // The number of corner indices, not of triangles.
    buffer.put32(static_cast<std::uint32_t>(3 * f));
    for (Vertex vertex : triangles.vertices()) {
      for (int k = 0; k < 3; k++) buffer.putFloat(triangles.point(vertex)[k]);
    }
    for (Vertex vertex : triangles.vertices()) {
      Vector normal = vertexNormal(triangles, vertex);
      for (int k = 0; k < 3; k++) buffer.putFloat(normal[k]);
    }
    for (Face face : triangles.faces()) {
      for (Vertex corner : cornersOf(triangles, face)) buffer.put32(static_cast<std::uint32_t>(corner.idx()));
    }
    for (std::uint8_t flag : faceFlags(triangles)) buffer.putByte(flag);
    std::ofstream out(path, std::ios::binary);
    if (!out) {
      lastError_ = "Failed to open file for writing: " + path;
      return false;
    }
    out.write(buffer.bytes().data(), static_cast<std::streamsize>(buffer.bytes().size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // tested after it for that reason.
    out.close();
    if (!out) throw std::runtime_error("Failed to write file: " + path);
    return true;
  } catch (const std::exception& error) {
    lastError_ = *error.what() ? "Error writing render data: " + std::string(error.what()) : "Unknown error writing render data";
  } catch (...) {
    lastError_ = "Unknown error writing render data";
  }
  return false;
}

}  // namespace meshfix
