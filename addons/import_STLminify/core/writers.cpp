/*
 * Writes a mesh to disk in four formats: binary STL and PLY, and text OBJ and OFF. The binary
 * writers assemble the whole file in a byte string and open the file only afterwards, so a face
 * they refuse leaves the path untouched. The text writers print straight into the stream. All four
 * open and close through the same two helpers, which turn a failed stream into an exception.
 */
#include "writers.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace meshfix {
namespace {

std::ofstream create(const std::string& path, bool binary) {
  std::ofstream out(path, binary ? std::ios::binary : std::ios::out);
  if (!out) throw std::runtime_error("Failed to open file for writing: " + path);
  // Nine significant digits are enough to tell any two floats apart in the text formats; the
  // binary writers are unaffected.
  out.precision(9);
  return out;
}

// Closing here rather than in the destructor makes a failed last flush visible. The stream keeps
// earlier failures too, so this one check covers every write before it.
void close(std::ofstream& out, const std::string& path) {
  out.close();
  if (!out) throw std::runtime_error("Failed to write file: " + path);
}

void put32(std::string& bytes, std::uint32_t value) {
  // Shifting puts the lowest byte first on any machine: 0x01020304 becomes 04 03 02 01.
  for (int k = 0; k < 4; k++) bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
}

void putFloat(std::string& bytes, double value) {
  float f = static_cast<float>(value);
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  put32(bytes, bits);
}

void putPoint(std::string& bytes, const Point& p) {
  putFloat(bytes, p.x());
  putFloat(bytes, p.y());
  putFloat(bytes, p.z());
}

}  // namespace

void writeStl(const Mesh& mesh, const std::string& path) {
  std::string bytes = "Binary STL export from PMP";
  bytes.resize(80, ' ');
  put32(bytes, static_cast<std::uint32_t>(mesh.number_of_faces()));
  // 80 header bytes and a 4-byte count, then 50 per triangle: twelve floats and two trailing
  // bytes. A cube of 12 triangles takes 684 bytes.
  bytes.reserve(84 + 50 * mesh.number_of_faces());
  for (Face f : mesh.faces()) {
    std::vector<Vertex> c = cornersOf(mesh, f);
    if (c.size() != 3) throw std::runtime_error("STL export supports triangle meshes only");
    Vector normal = CGAL::cross_product(mesh.point(c[1]) - mesh.point(c[0]), mesh.point(c[2]) - mesh.point(c[0]));
    double length = std::sqrt(normal.squared_length());
    // A triangle without area keeps the zero normal instead of dividing by zero.
    if (length > 0) normal = normal / length;
    putFloat(bytes, normal.x());
    putFloat(bytes, normal.y());
    putFloat(bytes, normal.z());
    for (Vertex v : c) putPoint(bytes, mesh.point(v));
    bytes += "  ";
  }
  std::ofstream out = create(path, true);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  close(out, path);
}

void writePly(const Mesh& mesh, const std::string& path) {
  std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(mesh.number_of_vertices()) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                      std::to_string(mesh.number_of_faces()) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (Vertex v : mesh.vertices()) putPoint(bytes, mesh.point(v));
  for (Face f : mesh.faces()) {
    std::vector<Vertex> c = cornersOf(mesh, f);
    // The corner count is stored in one byte, so 255 is the largest it can hold.
    if (c.size() > 255) throw std::runtime_error("PLY export: face with more than 255 corners");
    bytes.push_back(static_cast<char>(c.size()));
    for (Vertex v : c) put32(bytes, static_cast<std::uint32_t>(v.idx()));
  }
  std::ofstream out = create(path, true);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  close(out, path);
}

void writeObj(const Mesh& mesh, const std::string& path) {
  std::ofstream out = create(path, false);
  for (Vertex v : mesh.vertices()) out << "v " << mesh.point(v).x() << ' ' << mesh.point(v).y() << ' ' << mesh.point(v).z() << '\n';
  for (Face f : mesh.faces()) {
    out << 'f';
    // OBJ counts vertices from 1, while idx() counts from 0.
    for (Vertex v : cornersOf(mesh, f)) out << ' ' << v.idx() + 1;
    out << '\n';
  }
  close(out, path);
}

void writeOff(const Mesh& mesh, const std::string& path) {
  std::ofstream out = create(path, false);
  // The third number is OFF's edge count, written as 0.
  out << "OFF\n" << mesh.number_of_vertices() << ' ' << mesh.number_of_faces() << " 0\n";
  for (Vertex v : mesh.vertices()) out << mesh.point(v).x() << ' ' << mesh.point(v).y() << ' ' << mesh.point(v).z() << '\n';
  for (Face f : mesh.faces()) {
    std::vector<Vertex> c = cornersOf(mesh, f);
    out << c.size();
    for (Vertex v : c) out << ' ' << v.idx();
    out << '\n';
  }
  close(out, path);
}

}  // namespace meshfix
