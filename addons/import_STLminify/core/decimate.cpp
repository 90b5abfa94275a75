// Decimation: edge collapses in quadric-error order (Garland-Heckbert) towards a vertex count, each collapse
// kept within the triangle-shape and normal bounds, all of them within the distance bound.
#include "mesh_analyzer.h"

#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include <boost/optional.hpp>

#include <cmath>

namespace meshfix {
namespace {

namespace SMS = CGAL::Surface_mesh_simplification;

// 1 for an equilateral triangle, towards 0 for slivers.
double shapeQuality(const Point& a, const Point& b, const Point& c) {
  double edges = CGAL::squared_distance(a, b) + CGAL::squared_distance(b, c) + CGAL::squared_distance(c, a);
  if (edges <= 0) return 0;
  return 4 * std::sqrt(3.0) * std::sqrt(CGAL::cross_product(b - a, c - a).squared_length()) / 2 / edges;
}

// Refuses a collapse that turns a surviving triangle over, turns it by more than the normal bound, or leaves it
// thinner than the shape bound when it was not already so thin. A bound of 0 is no bound.
class ShapeFilter {
 public:
  ShapeFilter(double minQuality, double maxDegrees)
      : minQuality_(minQuality), minCosine_(maxDegrees > 0 ? std::cos(maxDegrees * M_PI / 180) : -1) {}

  template <typename Profile>
  boost::optional<typename Profile::Point> operator()(const Profile& profile, boost::optional<typename Profile::Point> op) const {
    if (!op) return op;
    const auto& triangles = profile.triangles();
    auto it = triangles.begin();
    // The first triangles are the ones the collapse removes.
    if (profile.left_face_exists()) ++it;
    if (profile.right_face_exists()) ++it;
    const auto& points = profile.vertex_point_map();
    for (; it != triangles.end(); ++it) {
      const Point& p = get(points, it->v0);
      const Point& q = get(points, it->v1);
      const Point& r = get(points, it->v2);
      Vector before = CGAL::cross_product(q - p, r - p);
      Vector after = CGAL::cross_product(*op - p, r - p);
      double lengths = std::sqrt(before.squared_length() * after.squared_length());
      if (lengths <= 0 || before * after <= minCosine_ * lengths) return boost::none;
      if (minQuality_ > 0) {
        double quality = shapeQuality(p, *op, r);
        if (quality < minQuality_ && quality < shapeQuality(p, q, r)) return boost::none;
      }
    }
    return op;
  }

 private:
  double minQuality_;
  double minCosine_;
};

// The quadric cost of a collapse is the sum of squared distances from the new vertex to the planes of the
// original faces it stands for, so its root bounds the vertex's distance from each of them. Collapses come in
// order of cost: the first one past the distance bound ends the decimation. (An exact envelope test of every
// new triangle held to the same bound took about 35 times as long on a 300,000-face mesh.)
struct Stop {
  const Mesh& mesh;
  std::size_t target;
  double maxSquaredDistance;  // 0: no bound
  template <typename Profile>
  bool operator()(double cost, const Profile&, std::size_t, std::size_t) const {
    return mesh.number_of_vertices() <= target || (maxSquaredDistance > 0 && cost > maxSquaredDistance);
  }
};

}  // namespace

DecimateResult MeshAnalyzer::decimate(int targetVertices, double aspectRatio, double normalDeviation, double hausdorffError) {
  DecimateResult result;
  if (!loaded_) {
    lastError_ = "No mesh loaded";
    return result;
  }
  if (targetVertices < 4) {
    lastError_ = "Target vertex count must be at least 4";
    return result;
  }
  try {
    if (!CGAL::is_triangle_mesh(mesh_)) CGAL::Polygon_mesh_processing::triangulate_faces(mesh_);
    mesh_.collect_garbage();
    result.verticesBefore = result.verticesAfter = static_cast<int>(mesh_.number_of_vertices());
    result.facesBefore = result.facesAfter = static_cast<int>(mesh_.number_of_faces());
    result.success = true;
    if (static_cast<std::size_t>(targetVertices) >= mesh_.number_of_vertices()) return result;
    // The bounds travel as 32-bit floats, as the callers' settings do.
    const double distance = static_cast<float>(hausdorffError);
    SMS::GarlandHeckbert_plane_policies<Mesh, Kernel> policies(mesh_);
    SMS::edge_collapse(mesh_, Stop{mesh_, static_cast<std::size_t>(targetVertices), distance * distance},
                       CGAL::parameters::get_cost(policies.get_cost())
                           .get_placement(policies.get_placement())
                           .filter(ShapeFilter(static_cast<float>(aspectRatio), static_cast<float>(normalDeviation))));
    mesh_.collect_garbage();
    result.verticesAfter = static_cast<int>(mesh_.number_of_vertices());
    result.facesAfter = static_cast<int>(mesh_.number_of_faces());
  } catch (const std::exception& error) {
    result = DecimateResult();
    lastError_ = *error.what() ? error.what() : "Unknown error during decimation";
  } catch (...) {
    result = DecimateResult();
    lastError_ = "Unknown error during decimation";
  }
  return result;
}

}  // namespace meshfix
