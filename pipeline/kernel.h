#pragma once
// The pipeline's geometry kernel: value types for a closed solid and a 2D profile. Builders use only this
// header; the algorithms (corefinement, triangulation) live in the kernel's .cpp files.

#include <array>
#include <cstdint>
#include <memory>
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

// A region of the plane: closed rings, outer boundaries counter-clockwise, holes clockwise.
struct Profile {
  std::vector<std::vector<Vec2>> rings;

  static Profile circle(double radius, int segments, Vec2 centre = {});
  static Profile polygon(std::vector<Vec2> points);
  bool isEmpty() const { return rings.empty(); }
};

// The mesh of a solid as the page reads it: numProp floats per vertex (x, y, z, and r, g, b when coloured).
struct MeshGL {
  std::uint32_t numProp = 3;
  std::vector<float> vertProperties;
  std::vector<std::uint32_t> triVerts;
  std::size_t numTri() const { return triVerts.size() / 3; }
};

struct SolidData;

// A closed, consistently outward-oriented triangle mesh, optionally coloured. Immutable: every operation
// returns a new value; copies share their data.
class Solid {
 public:
  Solid() = default;

  static Solid cube(Vec3 size, bool centred = false);
  // Frustum along +z from 0 to height; a top radius of 0 gives a cone.
  static Solid cylinder(double height, double radius_bottom, double radius_top, int segments);
  static Solid sphere(double radius, int segments);
  static Solid extrude(const Profile& profile, double height);
  // Turns the profile's (x, y) about its y axis, which becomes z; rings must lie at x > 0.
  static Solid revolve(const Profile& profile, int segments);
  // A closed mesh given by its corners and outward-wound triangles.
  static Solid fromMesh(std::vector<Vec3> vertices, std::vector<Triangle> triangles);
  // The union of all, joined as a balanced tree so no intermediate result grows needlessly.
  static Solid unionAll(std::vector<Solid> parts);

  Solid unite(const Solid& other) const;
  Solid difference(const Solid& other) const;
  Solid intersection(const Solid& other) const;

  // Keeps the outward orientation: a mirroring transform turns every triangle round.
  Solid transformed(const Affine& t) const;
  Solid translated(Vec3 v) const { return transformed(Affine::translation(v)); }
  Solid withColor(Rgb colour) const;

  bool isEmpty() const;
  bool hasColors() const;
  std::size_t numTri() const;
  double volume() const;
  Box3 bounds() const;
  // Vertices shared by triangles of different colours are written once per colour.
  MeshGL mesh() const;

  const std::vector<Vec3>& vertices() const;
  const std::vector<Triangle>& triangles() const;

  explicit Solid(std::shared_ptr<const SolidData> data) : data_(std::move(data)) {}
  const SolidData* data() const { return data_.get(); }

 private:
  std::shared_ptr<const SolidData> data_;
};

}  // namespace kernel
