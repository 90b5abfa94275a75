/*
 * Turns a seed into a tree of booleans, then runs that tree and checks each result. In generate
 * the first draw chooses a kind, whose builder makes the leaves, places them and joins them with
 * fold or unionAll nodes; the tree's booleans are not computed yet. evaluate walks the tree
 * through run, which hands each boolean to runStep and throws Failed at the first faulty one. The
 * builders share one Random, so adding, removing or reordering a draw can change whatever is built
 * after it, and a noted seed then stands for another case.
 */
#include "boolean_fuzz/cases.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <utility>

#include "families/families.h"

namespace boolean_fuzz {
namespace {

using kernel::Affine;
using kernel::Solid;
using kernel::Vec3;

// A generator whose sequence depends only on the seed (not on the standard library's distributions).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}
  // Steps the state by an odd constant, so it takes all 2^64 values before repeating, then mixes
  // the bits. Relies on unsigned overflow wrapping.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must be above zero, as it is the divisor.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53: the
  // value is exact, at least 0 and below 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // 10 to a uniformly drawn power.
  double decade(double lo, double hi) { return std::pow(10.0, between(lo, hi)); }
  bool chance(double p) { return unit() < p; }
  // The list must not be empty. The reference points into it, so with a list made in the call the
  // value must be copied within the same expression.
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }
  Op op() { return pick(std::vector<Op>{Op::Union, Op::Difference, Op::Intersection}); }

 private:
  std::uint64_t state_;
};

std::string number(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

Node leaf(std::string label, Solid solid) {
  Node n;
  n.label = std::move(label);
  n.solid = std::move(solid);
  return n;
}

// Needs at least one child, since boxOf and run read the first without checking.
Node fold(Op op, std::vector<Node> children) {
  Node n;
  n.kind = Node::Kind::Fold;
  n.op = op;
  n.children = std::move(children);
  return n;
}

Node unionAll(std::vector<Node> children) {
  Node n;
  n.kind = Node::Kind::UnionAll;
  n.children = std::move(children);
  return n;
}

// The same map applied to every leaf of a tree.
Node placed(Node n, const Affine& t, const std::string& label) {
  // Only leaves hold a solid, so the map must reach them; the booleans above then run on operands
  // already in place.
  if (n.kind == Node::Kind::Leaf) {
    n.solid = n.solid.transformed(t);
    n.label += " " + label;
  }
  for (Node& c : n.children) c = placed(std::move(c), t, label);
  return n;
}

Node moved(Node n, Vec3 v) {
  return placed(std::move(n), Affine::translation(v),
                "move(" + number(v.x) + "," + number(v.y) + "," + number(v.z) + ")");
}

Node turned(Node n, double x, double y, double z) {
  return placed(std::move(n), Affine::rotationXYZ(x, y, z),
                "turn(" + number(x) + "," + number(y) + "," + number(z) + ")");
}

// Joins the boxes of all children whatever the operation, so for a difference or an intersection
// it can be larger than the result's own box.
kernel::Box3 boxOf(const Node& n) {
  if (n.kind == Node::Kind::Leaf) return n.solid.bounds();
  kernel::Box3 box = boxOf(n.children[0]);
  for (const Node& c : n.children) {
    const kernel::Box3 b = boxOf(c);
    box.min = {std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y), std::min(box.min.z, b.min.z)};
    box.max = {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y), std::max(box.max.z, b.max.z)};
  }
  return box;
}

const std::vector<int> kSegments{3, 4, 5, 6, 8, 12, 16, 24, 32};

// A primitive of about `size` millimetres with its box's corner near the origin.
Node primitive(Random& r, double size) {
  // Half of the draws are round, 5, 10 or 20 for a size of 10, which lets separate primitives
  // share a dimension; the others lie between 3 and 20.
  const auto dim = [&] {
    return r.chance(0.5) ? size * r.pick(std::vector<double>{0.5, 1, 2}) : size * r.between(0.3, 2);
  };
  switch (r.below(7)) {
    case 0: {
      const double x = dim(), y = dim(), z = dim();
      return leaf("cube(" + number(x) + "," + number(y) + "," + number(z) + ")", Solid::cube({x, y, z}));
    }
    case 1: {
      const double h = dim(), rad = dim() / 2;
      const int s = r.pick(kSegments);
      return leaf("cylinder(h" + number(h) + ",r" + number(rad) + ",s" + std::to_string(s) + ")",
                  Solid::cylinder(h, rad, rad, s));
    }
    case 2: {
      const double h = dim(), rad = dim() / 2, top = r.chance(0.5) ? 0 : rad * r.between(0.2, 0.9);
      const int s = r.pick(kSegments);
      return leaf("frustum(h" + number(h) + ",r" + number(rad) + ",top" + number(top) + ",s" + std::to_string(s) + ")",
                  Solid::cylinder(h, rad, top, s));
    }
    case 3: {
      const double rad = dim() / 2;
      const int s = r.pick(std::vector<int>{8, 12, 16, 24});
      return leaf("sphere(r" + number(rad) + ",s" + std::to_string(s) + ")", Solid::sphere(rad, s));
    }
    case 4: {
      const double major = dim(), tube = major * r.between(0.1, 0.4);
      const int s = r.pick(std::vector<int>{8, 12, 16});
      return leaf("torus(" + number(major) + "," + number(tube) + ",s" + std::to_string(s) + ")",
                  pipeline::ramuTorus(major, tube, s));
    }
    case 5: {
      const double w = dim(), h = dim(), d = dim();
      return leaf("triangle(" + number(w) + "," + number(h) + "," + number(d) + ")",
                  pipeline::ramuTriangle3D(w, h, d, 0));
    }
    default: {
      const std::vector<Vec3> corners{{0, 0, 0}, {dim(), 0, 0}, {0, dim(), 0}};
      const double h = dim();
      return leaf("prism(h" + number(h) + ")", Solid::extrude(kernel::Profile::polygon({{corners[0].x, corners[0].y},
                                                                                        {corners[1].x, corners[1].y},
                                                                                        {corners[2].x, corners[2].y}}),
                                                              h));
    }
  }
}

// ISO coarse pitches of the metric sizes used.
struct Metric {
  double diameter, pitch;
};
const std::vector<Metric> kMetrics{{3, 0.5}, {4, 0.7}, {5, 0.8}, {6, 1}, {8, 1.25}};

Node screw(Random& r, const Metric& m, double length) {
  const int s = r.pick(std::vector<int>{12, 16, 24, 32});
  return leaf("M" + number(m.diameter) + " screw(l" + number(length) + ",s" + std::to_string(s) + ")",
              pipeline::ramuMetricScrew(m.diameter, length, m.pitch, s));
}

// Two operands related so that faces coincide, lie in one plane, touch, or nearly do.
Node coincident(Random& r) {
  Node a = primitive(r, 10);
  Node b = a;
  if (r.chance(0.3)) b = turned(std::move(b), 0, 0, 360);
  if (r.chance(0.3)) {
    // c is shifted by -5, 0 or 5 along x and y. Once a and c are united, b, a copy of a, meets its
    // own faces within a larger shape.
    Node c = moved(primitive(r, 10), {5 * (r.below(3) - 1.0), 5 * (r.below(3) - 1.0), 0});
    return fold(r.op(), {fold(Op::Union, {std::move(a), std::move(c)}), std::move(b)});
  }
  return fold(r.op(), {std::move(a), std::move(b)});
}

Node coplanar(Random& r) {
  Node a = primitive(r, 10), b = primitive(r, 10);
  const kernel::Box3 ba = boxOf(a), bb = boxOf(b);
  // b's bottom (or top) on a's bottom or top, shifted sideways by a fraction of a's size.
  const double z = r.chance(0.5) ? ba.min.z - bb.min.z : ba.max.z - bb.max.z;
  const double fx = r.pick(std::vector<double>{0, 0.25, 0.5, 1. / 3}), fy = r.pick(std::vector<double>{0, 0.25, 0.5});
  b = moved(std::move(b), {fx * (ba.max.x - ba.min.x), fy * (ba.max.y - ba.min.y), z});
  return fold(r.op(), {std::move(a), std::move(b)});
}

Node touching(Random& r) {
  Node a = primitive(r, 10), b = primitive(r, 10);
  const kernel::Box3 ba = boxOf(a), bb = boxOf(b);
  // b's left face on a's right one; then edges or corners lined up, or a shift.
  Vec3 v{ba.max.x - bb.min.x, 0, 0};
  // Mode 0 keeps the x contact and slides b along y by up to half of a's depth. For two cubes of
  // 10, mode 1 moves b by (10, 10, 0), contact along an edge, and mode 2 by (10, 10, 10), contact
  // at a corner. With round shapes the boxes touch, not necessarily the solids.
  const int mode = r.below(3);
  if (mode >= 1) v.y = ba.max.y - bb.min.y;
  if (mode == 2) v.z = ba.max.z - bb.min.z;
  if (mode == 0) v.y = r.between(-0.5, 0.5) * (ba.max.y - ba.min.y);
  b = moved(std::move(b), v);
  if (r.chance(0.3)) {
    Node c = a;
    return fold(r.op(), {fold(Op::Union, {std::move(a), std::move(b)}), std::move(c)});
  }
  return fold(r.op(), {std::move(a), std::move(b)});
}

Node sliver(Random& r) {
  Node a = primitive(r, 10);
  Node b = r.chance(0.5) ? a : primitive(r, 10);
  // Between 1e-11 and 1e-2, against operands of about 10. The axes are drawn separately, so now
  // and then none is shifted, and a copied b then coincides with a exactly.
  const double eps = 10 * r.decade(-12, -3);
  const Vec3 v{r.chance(0.7) ? eps : 0, r.chance(0.5) ? eps : 0, r.chance(0.5) ? eps : 0};
  b = moved(std::move(b), v);
  return fold(r.chance(0.6) ? Op::Difference : r.op(), {std::move(a), std::move(b)});
}

Node tinyRotation(Random& r) {
  Node a = primitive(r, 10);
  const double angle = r.decade(-9, -2);
  if (r.chance(0.5)) {
    Node b = turned(a, r.chance(0.5) ? angle : 0, r.chance(0.5) ? angle : 0, angle);
    return fold(r.op(), {std::move(a), std::move(b)});
  }
  // A radial array over a tiny angle: copies turned about z by i * angle / (n - 1), at a radius.
  const int n = 2 + r.below(9);
  const double radius = r.chance(0.5) ? 0 : r.between(1, 20);
  std::vector<Node> copies;
  // n is at least 2, so the divisor is never zero. Moving first and turning second carries the
  // copies along an arc about z: 3 copies over 0.01 degrees stand at 0, 0.005 and 0.01.
  for (int i = 0; i < n; ++i) copies.push_back(turned(moved(a, {radius, 0, 0}), 0, 0, angle * i / (n - 1)));
  Node ring = unionAll(std::move(copies));
  if (r.chance(0.3)) return fold(r.op(), {primitive(r, 10), std::move(ring)});
  return ring;
}

Node mirrorStretch(Random& r) {
  Node a = primitive(r, 10), b = primitive(r, 10);
  if (r.chance(0.5)) {
    const Vec3 normal = r.pick(std::vector<Vec3>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}});
    b = placed(r.chance(0.5) ? a : std::move(b), Affine::mirror(normal),
               "mirror(" + number(normal.x) + "," + number(normal.y) + "," + number(normal.z) + ")");
  } else {
    const auto factor = [&] {
      const double f = r.chance(0.5) ? r.pick(std::vector<double>{1, 2, 0.5, 1e3, 1e-3}) : r.between(0.1, 3);
      // A negative factor also mirrors, so an odd number of them reverses the solid's handedness.
      return r.chance(0.2) ? -f : f;
    };
    const Vec3 f{factor(), factor(), factor()};
    b = placed(std::move(b), Affine::scaling(f), "scale(" + number(f.x) + "," + number(f.y) + "," + number(f.z) + ")");
  }
  // Measured after the map, which can carry b away from a or change its size greatly. The move
  // lines up their lower y sides, and b either keeps its height or stands on a's top.
  const kernel::Box3 ba = boxOf(a), bb = boxOf(b);
  b = moved(std::move(b), {ba.min.x - bb.min.x + r.pick(std::vector<double>{0, 2.5, 5}), ba.min.y - bb.min.y,
                           r.chance(0.5) ? 0 : ba.max.z - bb.min.z});
  return fold(r.op(), {std::move(a), std::move(b)});
}

Node thread(Random& r) {
  const Metric m = r.pick(kMetrics);
  const double length = r.pick(std::vector<double>{4, 6, 10});
  Node s = screw(r, m, length);
  switch (r.below(4)) {
    case 0: {  // the same screw moved up by a pitch or a part of one
      // One or two whole pitches lay a helix back over itself away from the ends; a half or a
      // quarter leaves the turns out of step.
      Node t = moved(s, {0, 0, m.pitch * r.pick(std::vector<double>{1, 0.5, 2, 0.25})});
      return fold(r.op(), {std::move(s), std::move(t)});
    }
    case 1: {  // a prism or cylinder of the screw's size cut by it
      const int seg = r.pick(std::vector<int>{3, 4, 6, 8, 16});
      Node body = leaf("cylinder(h" + number(length) + ",r" + number(m.diameter / 2) + ",s" + std::to_string(seg) + ")",
                       Solid::cylinder(length, m.diameter / 2, m.diameter / 2, seg));
      return fold(r.chance(0.5) ? Op::Difference : Op::Intersection, {std::move(body), std::move(s)});
    }
    case 2: {  // a nut: a block minus the screw
      const double w = m.diameter * 2;
      Node block =
          moved(leaf("cube(" + number(w) + "," + number(w) + "," + number(length) + ")", Solid::cube({w, w, length})),
                {-w / 2, -w / 2, r.chance(0.5) ? 0 : length / 2});
      return fold(Op::Difference, {std::move(block), std::move(s)});
    }
    default: {  // a grid of screws, neighbours touching or apart, united
      // This is the grid's spacing, not the thread's pitch: for M6, 6 brings the nominal diameters
      // into contact and 9 leaves 3 between them.
      const double pitch = m.diameter * r.pick(std::vector<double>{1, 1.5});
      std::vector<Node> parts;
      for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) parts.push_back(moved(s, {i * pitch, j * pitch, 0}));
      }
      return unionAll(std::move(parts));
    }
  }
}

Node deepTree(Random& r, int depth) {
  // Stopping early makes branches of uneven depth, and at the root a single leaf without a
  // boolean. generate passes depths of 3 to 6; a full tree of 6 has 64 leaves and 63 booleans.
  if (depth == 0 || r.chance(0.15)) {
    return moved(primitive(r, 10), {5.0 * r.below(3), 5.0 * r.below(3), 5.0 * r.below(3)});
  }
  return fold(r.op(), {deepTree(r, depth - 1), deepTree(r, depth - 1)});
}

Node tangentCylinders(Random& r) {
  const double rad = r.pick(std::vector<double>{2.5, 5, 7.5});
  const double h = r.pick(std::vector<double>{5, 10, 20});
  const int sa = r.pick(kSegments), sb = r.chance(0.5) ? sa : r.pick(kSegments);
  const auto cyl = [&](double rr, int s) {
    return leaf("cylinder(h" + number(h) + ",r" + number(rr) + ",s" + std::to_string(s) + ")",
                Solid::cylinder(h, rr, rr, s));
  };
  Node a = cyl(rad, sa);
  switch (r.below(4)) {
    case 0:  // side by side, touching along a line
      return fold(r.op(), {std::move(a), moved(cyl(rad, sb), {2 * rad, 0, 0})});
    case 1: {  // a smaller one inside, touching the wall
      const double small = rad * r.pick(std::vector<double>{0.5, 0.25});
      return fold(r.op(), {std::move(a), moved(cyl(small, sb), {rad - small, 0, r.chance(0.5) ? 0 : h / 2})});
    }
    case 2:  // the same axis, different segments, moved up half the height
      return fold(r.op(), {std::move(a), moved(cyl(rad, sb), {0, 0, h / 2})});
    default:  // crossing at right angles, touching the top or the side
      // The turn lays the second cylinder along y and h / 2 centres it over a. At x = 0 its lowest
      // line lies at z = h, the height of a's top.
      return fold(r.op(),
                  {std::move(a), moved(turned(cyl(rad, sb), 90, 0, 0), {r.chance(0.5) ? 0 : 2 * rad, h / 2, h + rad})});
  }
}

Node perforatedGrid(Random& r) {
  const int n = 2 + r.below(5);
  const double pitch = r.pick(std::vector<double>{2, 5, 10});
  const double thickness = r.pick(std::vector<double>{1, 2, 5});
  const double w = n * pitch;
  Node plate =
      leaf("cube(" + number(w) + "," + number(w) + "," + number(thickness) + ")", Solid::cube({w, w, thickness}));
  const double d = pitch * r.pick(std::vector<double>{0.5, 0.8, 1, 1.2});
  const int s = r.pick(std::vector<int>{4, 6, 8, 12, 16});
  // Holes exactly as deep as the plate (caps in its faces) or through it.
  const bool flush = r.chance(0.5);
  // A through hole starts 1 below the plate and ends 1 above it: for a thickness of 2 it runs from
  // -1 to 3.
  const double h = flush ? thickness : thickness + 2;
  std::vector<Node> holes;
  const bool spheres = r.chance(0.2);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Vec3 at{(i + 0.5) * pitch, (j + 0.5) * pitch, flush ? 0.0 : -1.0};
      // Spheres sit at mid-thickness whatever flush says. A small one can miss both faces and
      // leave a closed cavity, as with radius 0.5 in a plate of 5.
      holes.push_back(
          spheres ? moved(leaf("sphere(r" + number(d / 2) + ",s" + std::to_string(s) + ")", Solid::sphere(d / 2, s)),
                          {at.x, at.y, thickness / 2})
                  : moved(leaf("cylinder(h" + number(h) + ",r" + number(d / 2) + ",s" + std::to_string(s) + ")",
                               Solid::cylinder(h, d / 2, d / 2, s)),
                          at));
    }
  }
  const bool batched = r.chance(0.5);
  // Batched, the holes are united first and taken off in one difference, two booleans in all;
  // otherwise each hole is a difference of its own, 36 for a grid of 6.
  Node cut = batched ? fold(Op::Difference, {std::move(plate), unionAll(std::move(holes))}) : [&] {
    std::vector<Node> all{std::move(plate)};
    for (Node& hole : holes) all.push_back(std::move(hole));
    return fold(Op::Difference, std::move(all));
  }();
  if (r.chance(0.3)) {  // a cut across the middle, as a second boolean
    // The bar is 2 high about mid-thickness: in a plate of 2 its top and bottom lie in the plate's
    // faces, in a plate of 5 it stays inside, from 1.5 to 3.5.
    return fold(r.op(), {std::move(cut), moved(leaf("cube(" + number(w) + ",2,2)", Solid::cube({w, 2, 2})),
                                               {0, w / 2 - 1, thickness / 2 - 1})});
  }
  return cut;
}

// Work far from the origin: another kind moved by an exactly representable offset. The reply's float32
// must still hold the model, so the offset stays within 1e5 of its size.
Node farFromOrigin(Random& r, std::string& kind) {
  Node base;
  switch (r.below(5)) {
    case 0:
      base = coincident(r);
      kind += "/coincident";
      break;
    case 1:
      base = coplanar(r);
      kind += "/coplanar";
      break;
    case 2:
      base = touching(r);
      kind += "/touching";
      break;
    case 3:
      base = sliver(r);
      kind += "/sliver";
      break;
    default:
      base = tangentCylinders(r);
      kind += "/tangent-cylinders";
      break;
  }
  const double far = std::round(r.decade(2, 6));
  const auto axis = [&] { return r.chance(0.6) ? (r.chance(0.5) ? far : -far) : 0.0; };
  Vec3 v{axis(), axis(), axis()};
  // Each axis stays at 0 with a chance of 0.4, so all three can; x then takes the offset, or the
  // case would not be moved at all.
  if (v.x == 0 && v.y == 0 && v.z == 0) v.x = far;
  return moved(std::move(base), v);
}

Mesh meshOf(const Solid& s) { return Mesh{s.vertices(), s.triangles(), {}}; }

// The solid as its reply carries it: float32 corners, three numbers each (the cases have no colours).
Mesh replyOf(const Solid& s) {
  const kernel::MeshGL gl = s.mesh();
  Mesh m;
  // numProp is the stride from one vertex to the next; only the first three values of each are
  // read.
  for (std::size_t i = 0; i + 2 < gl.vertProperties.size(); i += gl.numProp) {
    m.vertices.push_back({gl.vertProperties[i], gl.vertProperties[i + 1], gl.vertProperties[i + 2]});
  }
  for (std::size_t i = 0; i + 2 < gl.triVerts.size(); i += 3) {
    m.triangles.push_back({gl.triVerts[i], gl.triVerts[i + 1], gl.triVerts[i + 2]});
  }
  return m;
}

// Serves any_of as a predicate. The call must be qualified, because inside this namespace the name
// alone finds only this overload.
bool isFault(const Finding& f) { return boolean_fuzz::isFault(f.kind); }

// Thrown by run to leave the whole recursion at the first faulty boolean, carrying its operands
// and findings. It isn't a std::exception, so handlers for those don't take it.
struct Failed {
  Step step;
};

// Works from the leaves up, children left to right; a child's result becomes an operand only when
// its checks found no fault.
Solid run(const Node& n, const Progress& progress, Outcome& outcome) {
  if (n.kind == Node::Kind::Leaf) return n.solid;
  std::vector<Solid> parts;
  for (const Node& c : n.children) parts.push_back(run(c, progress, outcome));
  const auto step = [&](const std::vector<Solid>& operands, Op op, bool all) {
    if (progress.before) progress.before(operands, op, all);
    Step s = runStep(operands, op, all, progress.checking);
    // Counted before the throw, so the failing boolean is included. Its kNoOracle and
    // kSelfTouching notes are not counted below; runCase adds them from the failing step.
    ++outcome.steps;
    if (std::any_of(s.findings.begin(), s.findings.end(), isFault)) throw Failed{std::move(s)};
    for (const Finding& f : s.findings) {
      if (f.kind == kNoOracle) ++outcome.noOracle;
      if (f.kind == kSelfTouching) ++outcome.touching;
    }
    return s.result;
  };
  if (n.kind == Node::Kind::UnionAll) return step(parts, Op::Union, true);
  Solid accumulated = parts[0];
  // Each pair is a step of its own: three children give (a op b) op c in two checked booleans, and
  // one child gives none.
  for (std::size_t i = 1; i < parts.size(); ++i) accumulated = step({accumulated, parts[i]}, n.op, false);
  return accumulated;
}

}  // namespace

// Case files store these names and opNamed looks operations up by them, so changing one makes
// files already written unreadable.
const char* opName(Op op) {
  switch (op) {
    case Op::Union:
      return "union";
    case Op::Difference:
      return "difference";
    case Op::Intersection:
      return "intersection";
  }
  return "?";
}

Case generate(std::uint64_t seed) {
  Random r(seed);
  Case c;
  // Changing the number of kinds changes the remainder, and so can give a known seed another kind.
  switch (r.below(11)) {
    case 0:
      c.kind = "coincident";
      c.root = coincident(r);
      break;
    case 1:
      c.kind = "coplanar";
      c.root = coplanar(r);
      break;
    case 2:
      c.kind = "touching";
      c.root = touching(r);
      break;
    case 3:
      c.kind = "sliver";
      c.root = sliver(r);
      break;
    case 4:
      c.kind = "far-from-origin";
      c.root = farFromOrigin(r, c.kind);
      break;
    case 5:
      c.kind = "tiny-rotation";
      c.root = tinyRotation(r);
      break;
    case 6:
      c.kind = "mirror-stretch";
      c.root = mirrorStretch(r);
      break;
    case 7:
      c.kind = "thread";
      c.root = thread(r);
      break;
    case 8:
      c.kind = "deep-tree";
      c.root = deepTree(r, 3 + r.below(4));
      break;
    case 9:
      c.kind = "tangent-cylinders";
      c.root = tangentCylinders(r);
      break;
    default:
      c.kind = "perforated-grid";
      c.root = perforatedGrid(r);
      break;
  }
  return c;
}

std::string describe(const Node& n) {
  if (n.kind == Node::Kind::Leaf) return n.label;
  std::string out = n.kind == Node::Kind::UnionAll ? "unionAll(" : std::string(opName(n.op)) + "(";
  for (std::size_t i = 0; i < n.children.size(); ++i) out += (i ? ", " : "") + describe(n.children[i]);
  return out + ")";
}

// Without all, only the first two operands are used, and both must be there. With all, op must be
// Union, since checkResult is told op but not that the call was a unionAll.
Step runStep(const std::vector<Solid>& operands, Op op, bool all, const std::function<void()>& checking) {
  Step s{operands, op, all, {}, {}};
  Solid& result = s.result;
  try {
    if (all) {
      result = Solid::unionAll(operands);
    } else {
      result = op == Op::Union        ? operands[0].unite(operands[1])
               : op == Op::Difference ? operands[0].difference(operands[1])
                                      : operands[0].intersection(operands[1]);
    }
  } catch (const std::exception& e) {
    // An exception from the kernel becomes the only finding: the checks are skipped, checking
    // isn't called and result stays a default solid.
    s.findings.push_back({kError, e.what()});
    return s;
  }
  if (checking) checking();
  std::vector<Mesh> meshes;
  for (const Solid& o : operands) meshes.push_back(meshOf(o));
  // The checks see the result both in doubles and as the float32 reply. They run outside the try,
  // so an exception of theirs isn't reported as the kernel's.
  s.findings = checkResult(meshes, op, meshOf(result), replyOf(result));
  return s;
}

// Only Failed is caught; other exceptions, such as one from a progress callback that cannot write
// its file, go on to the caller.
Outcome evaluate(const Case& c, const Progress& progress) {
  Outcome outcome;
  try {
    run(c.root, progress, outcome);
  } catch (Failed& f) {
    outcome.failed = true;
    outcome.failing = std::move(f.step);
  }
  return outcome;
}

}  // namespace boolean_fuzz
