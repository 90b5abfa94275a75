#pragma once
// The pipeline's geometry kernel: value types for a closed solid and a 2D profile. Builders use only this
// header; the algorithms (booleans, triangulation) live in the kernel's .cpp files.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kernel {

struct Vec2 {
  double x = 0, y = 0;
};

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Rgb {
  float r = 0, g = 0, b = 0;
};

struct Box3 {
  Vec3 min, max;
};

using Triangle = std::array<std::uint32_t, 3>;

// (cos, sin) of an angle in degrees; exact at quarter turns, and angles a whole turn apart give equal values.
Vec2 directionAt(double degrees);

// p' = linear * p + offset.
struct Affine {
  std::array<std::array<double, 3>, 3> linear{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3 offset;

  static Affine translation(Vec3 v);
  static Affine scaling(Vec3 factors);
  // Turns about z first, then y, then x (the matrix Rx * Ry * Rz), angles in degrees.
  static Affine rotationXYZ(double x_deg, double y_deg, double z_deg);
  // Reflection through the plane through the origin with this normal.
  static Affine mirror(Vec3 normal);
  Affine then(const Affine& next) const;
  Vec3 apply(Vec3 p) const;
  double determinant() const;
};

// Segments per full circle for a radius when the caller gives fewer than 3: one per millimetre of
// circumference, between 8 and 36, rounded up to a multiple of 4 so quarter arcs meet the axes.
int defaultSegments(double radius);

// How a grown or shrunk outline fills the gap that opens at a corner.
enum class Join { Square, Round, Miter, Bevel };

using Ring = std::vector<Vec2>;

// A region of the plane: closed rings, outer boundaries counter-clockwise, holes clockwise.
struct Profile {
  std::vector<Ring> rings;

  static Profile circle(double radius, int segments, Vec2 centre = {});
  static Profile polygon(std::vector<Vec2> points);
  // Contours of any orientation that may overlap or cross: the region they wind round (non-zero rule).
  static Profile fromContours(const std::vector<Ring>& contours);
  static Profile unionAll(const std::vector<Profile>& parts);

  Profile unite(const Profile& other) const;
  Profile difference(const Profile& other) const;
  Profile intersection(const Profile& other) const;
  // Grows (delta > 0) or shrinks the region by |delta|; a segment count below 3 leaves round corners to
  // the kernel's rule for the radius.
  Profile offset(double delta, Join join, double miter_limit, int segments) const;
  Profile translated(Vec2 v) const;
  // A factor pair of opposite signs mirrors: rings are turned round to keep their orientation.
  Profile scaled(Vec2 factors) const;
  Profile rotated(double degrees) const;

  bool isEmpty() const { return rings.empty(); }
  double area() const;
};

// The outlines of a 2D region operation cross (or touch inside an edge) more often than limitCrossings
// allows: found by a count before the crossings are computed, whose memory grows with them.
struct TooManyCrossings : std::runtime_error {
  explicit TooManyCrossings(long long limit);
};

// From now on 2D region operations refuse outlines that cross more than `most` times; none are refused
// until it is called.
void limitCrossings(long long most);

// Signed area of one ring: positive when counter-clockwise.
double signedArea(const Ring& ring);

// The mesh of a solid as the page reads it: numProp floats per vertex (x, y, z, and r, g, b when coloured).
struct MeshGL {
  std::uint32_t numProp = 3;
  std::vector<float> vertProperties;
  std::vector<std::uint32_t> triVerts;
  std::size_t numTri() const { return triVerts.size() / 3; }
};

struct SolidData;
class Solid;

// Why an imported mesh cannot be a solid; the numbers are the ones the tool's log lines print.
enum class MeshStatus {
  NoError = 0,
  NonFiniteVertex = 1,
  NotManifold = 2,
  VertexOutOfBounds = 3,
};

// A closed, consistently outward-oriented triangle mesh, optionally coloured. Immutable: every operation
// returns a new value; copies share their data.
class Solid {
 public:
  Solid() = default;

  static Solid cube(Vec3 size, bool centred = false);
  // Frustum along +z from 0 to height; a top radius of 0 gives a cone.
  static Solid cylinder(double height, double radius_bottom, double radius_top, int segments);
  static Solid sphere(double radius, int segments);
  // Straight up by height in `divisions` layers, the profile turning counter-clockwise by twist_degrees
  // from the bottom to the top.
  static Solid extrude(const Profile& profile, double height, int divisions = 1, double twist_degrees = 0);
  // The profile straight up by height with no edge longer than max_edge: its caps laid over a triangular
  // lattice of corners inside, so their triangles grow with the area rather than with the outline's points.
  static Solid extrudeRefined(const Profile& outline, double height, double max_edge);
  // Turns the profile's (x, y) about its y axis, which becomes z; the part at negative x is dropped.
  static Solid revolve(const Profile& profile, int segments);
  // Walls from each bottom ring (at z = 0) to the top ring of the same index placed by top_placement,
  // point i to point i; each end closed by a triangulation of all its rings (holes left open).
  static Solid loft(const std::vector<Ring>& bottom, const std::vector<Ring>& top, const Affine& top_placement);
  // Each ring of the profile straight up from z = 0 and, over the top |deltas[r]| of the height, at 45 degrees
  // on to its offset: ring r grows the region by deltas[r] (shrinks it when negative; 0 keeps the ring
  // straight). Every edge runs to its offset copy and every corner the offset rounds becomes a cone. One mesh,
  // no boolean. Empty when an offset would change its ring's shape (a delta too large) or rings would meet.
  static Solid bevelledPrism(const Profile& profile, const std::vector<double>& deltas, double height, int segments);
  // A closed mesh given by its corners and outward-wound triangles.
  static Solid fromMesh(std::vector<Vec3> vertices, std::vector<Triangle> triangles);
  // A mesh from outside: checked to be closed and manifold, collapsed triangles dropped, turned outwards.
  static Solid fromImportedMesh(std::vector<Vec3> vertices, std::vector<Triangle> triangles, MeshStatus& status);
  // The union of all, joined as a balanced tree by size (neighbours in pairs, a part larger than all the others
  // together joined last) so no intermediate result grows needlessly; parts whose boxes do not touch the
  // others' are joined without a boolean.
  static Solid unionAll(std::vector<Solid> parts);
  // The common part of all, folded as unionAll folds; empty when one of them is.
  static Solid intersectionAll(std::vector<Solid> parts);

  Solid unite(const Solid& other) const;
  Solid difference(const Solid& other) const;
  Solid intersection(const Solid& other) const;
  // This minus the union of the cutters; those whose boxes do not touch this one's are left out of it.
  Solid differenceAll(std::vector<Solid> cutters) const;

  // Keeps the outward orientation: a mirroring transform turns every triangle round.
  Solid transformed(const Affine& t) const;
  Solid translated(Vec3 v) const { return transformed(Affine::translation(v)); }
  Solid withColor(Rgb colour) const;
  // The same surface with every edge split until none is longer than max_edge.
  Solid refined(double max_edge) const;
  // The region where the plane at height z cuts the solid.
  Profile slice(double z) const;

  bool isEmpty() const;
  bool hasColors() const;
  std::size_t numTri() const;
  double volume() const;
  Box3 bounds() const;
  // Vertices shared by triangles of different colours are written once per colour.
  MeshGL mesh() const;

  const std::vector<Vec3>& vertices() const;
  const std::vector<Triangle>& triangles() const;
  // One colour per triangle; empty when the solid has none.
  const std::vector<Rgb>& faceColors() const;

  explicit Solid(std::shared_ptr<const SolidData> data) : data_(std::move(data)) {}
  const SolidData* data() const { return data_.get(); }

 private:
  std::shared_ptr<const SolidData> data_;
};

}  // namespace kernel
