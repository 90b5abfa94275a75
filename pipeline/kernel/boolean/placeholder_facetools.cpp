// Stand-ins until the face tools land; this file goes when they do.
#include "kernel/boolean/boolean.h"

namespace kernel::boolean {

std::vector<std::uint32_t> flatFaces(const std::vector<Vec3>&, const std::vector<Triangle>& triangles,
                                     const std::vector<Rgb>&, double) {
  std::vector<std::uint32_t> face(triangles.size());
  for (std::uint32_t i = 0; i < face.size(); ++i) face[i] = i;
  return face;
}

void removeDegenerates(Mesh&, double) {}

}  // namespace kernel::boolean
