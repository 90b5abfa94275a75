// Small meshes written as STL for the analyser's tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace meshfix_test {

using Corner = std::array<float, 3>;
using Triangle = std::array<Corner, 3>;

// Builds a binary STL in memory. The default count stands for the real number of triangles; any
// other value is written as given, so a test can make the header promise more than the data holds.
inline std::string binaryStl(const std::vector<Triangle>& triangles, const std::string& header = "", std::uint32_t count = ~0u) {
  std::string bytes = header;
  // Pads a short header with blanks and cuts a long one, since the count must start at byte 80.
  bytes.resize(80, ' ');
  // Writes the lowest byte first whatever the byte order of the host, as binary STL requires.
  auto put32 = [&bytes](std::uint32_t value) {
    for (int k = 0; k < 4; k++) bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
  };
  put32(count == ~0u ? static_cast<std::uint32_t>(triangles.size()) : count);
  for (const Triangle& t : triangles) {
    // The normal is left at zero, so the order of the corners alone gives the orientation.
    for (int k = 0; k < 3; k++) put32(0);
    for (const Corner& c : t) {
      for (float value : c) {
        std::uint32_t bits;
        // Copying the bytes gets at the bit pattern without breaking the aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        put32(bits);
      }
    }
    // The two attribute bytes that end each record. A literal "\0\0" would append nothing, because
    // it reads as an empty string.
    bytes += std::string(2, '\0');
  }
  return bytes;
}

inline std::string asciiStl(const std::vector<Triangle>& triangles, bool capitals = false) {
  std::ostringstream out;
  // Nine digits bring every float back exactly. With the default of six, the float just above 1
  // would be written as 1.
  out.precision(9);
  out << (capitals ? "SOLID T\n" : "solid t\n");
  for (const Triangle& t : triangles) {
    out << (capitals ? " FACET NORMAL 0 0 0\n  OUTER LOOP\n" : " facet normal 0 0 0\n  outer loop\n");
    for (const Corner& c : t) out << (capitals ? "   VERTEX " : "   vertex ") << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
    out << (capitals ? "  ENDLOOP\n ENDFACET\n" : "  endloop\n endfacet\n");
  }
  out << (capitals ? "ENDSOLID T\n" : "endsolid t\n");
  return out.str();
}

// The unit cube as 12 outward triangles.
inline std::vector<Triangle> cube() {
  const Corner p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // The order matters beyond the winding: the faces come in pairs, one per side, and openBox
  // removes the top by its position, entries 2 and 3.
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Triangle> triangles;
  for (const auto& f : faces) triangles.push_back({p[f[0]], p[f[1]], p[f[2]]});
  return triangles;
}

inline std::vector<Triangle> reversed(std::vector<Triangle> triangles) {
  // Swapping two corners reverses the winding and keeps the first corner. The list is taken by
  // value, so the caller's triangles stay as they were.
  for (Triangle& t : triangles) std::swap(t[1], t[2]);
  return triangles;
}

// The cube without its two top triangles: a box open at z = 1.
inline std::vector<Triangle> openBox() {
  std::vector<Triangle> triangles = cube();
  triangles.erase(triangles.begin() + 2, triangles.begin() + 4);
  return triangles;
}

}  // namespace meshfix_test
