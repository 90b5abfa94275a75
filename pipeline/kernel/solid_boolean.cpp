// Solids' booleans by the mesh boolean in doubles; colours follow the flat faces they belong to.
#include <algorithm>

#include "kernel/boolean/vec3.h"
#include "kernel/internal.h"
#include "kernel/parallel.h"

namespace kernel {
namespace {

boolean::Mesh operandOf(const Solid& s) {
  boolean::Mesh m{s.vertices(), s.triangles(), s.data()->faces};
  if (m.face.size() != m.triangles.size()) {
    m.face = boolean::flatFaces(m.vertices, m.triangles, s.faceColors(), boolean::largestExtent(m.vertices) * 1e-9);
  }
  return m;
}

// One colour per face number, from any triangle of the face.
void addFaceColours(const Solid& s, const boolean::Mesh& m, std::vector<Rgb>& colours) {
  const std::vector<Rgb> own = faceColorsOf(s);
  const std::size_t base = colours.size();
  colours.resize(base + *std::max_element(m.face.begin(), m.face.end()) + 1);
  for (std::size_t t = 0; t < m.face.size(); ++t) colours[base + m.face[t]] = own[t];
}

}  // namespace

Solid meshBoolean(const Solid& a, const Solid& b, boolean::Op op) {
  boolean::Mesh first, second;
  forEachIndex(2, [&](std::size_t i) { (i == 0 ? first : second) = operandOf(i == 0 ? a : b); });
  boolean::Mesh result = boolean::apply(first, second, op);
  SolidData out;
  if (a.hasColors() || b.hasColors()) {
    std::vector<Rgb> colours;
    addFaceColours(a, first, colours);
    addFaceColours(b, second, colours);
    out.face_colors.reserve(result.face.size());
    for (std::uint32_t f : result.face) out.face_colors.push_back(colours[f]);
  }
  out.vertices = std::move(result.vertices);
  out.triangles = std::move(result.triangles);
  out.faces = std::move(result.face);
  return makeSolid(std::move(out));
}

}  // namespace kernel
