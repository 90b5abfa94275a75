/*
 * Turns point and polygon lists into a halfedge mesh and back, and answers the questions about its
 * shape that the other steps ask. Nothing is cached: each function walks the mesh it is given, and
 * only buildMesh changes one. Several results are vectors indexed by face or halfedge number but
 * sized by the live count, so the mesh must have its removed elements collected first. Duplicate
 * detection goes through the soup form, while components and boundary loops follow halfedges
 * directly.
 */
#include "mesh.h"

#include <algorithm>
#include <queue>
#include <set>

namespace meshfix {

int buildMesh(Mesh& mesh, const std::vector<Point>& points, const std::vector<Polygon>& polygons) {
  mesh.clear();
  // Three edges per triangle, each shared by two: a tetrahedron's 4 faces give 4 * 3 / 2 = 6
  // edges.
  mesh.reserve(points.size(), polygons.size() * 3 / 2, polygons.size());
  for (const Point& p : points) mesh.add_vertex(p);
  int refused = 0;
  std::vector<Vertex> corners;
  for (const Polygon& polygon : polygons) {
    corners.clear();
    // Vertices were added in list order to an empty mesh, so a corner number is also the vertex
    // index. Numbers must lie below the point count.
    for (std::size_t index : polygon) corners.push_back(Vertex(static_cast<Mesh::size_type>(index)));
    // An earlier polygon wins: a refused one leaves no face, though its points stay as vertices.
    if (mesh.add_face(corners) == Mesh::null_face()) refused++;
  }
  return refused;
}

Soup soupOf(const Mesh& mesh) {
  Soup soup;
  soup.points.reserve(mesh.number_of_vertices());
  for (Vertex v : mesh.vertices()) soup.points.push_back(mesh.point(v));
  soup.polygons.reserve(mesh.number_of_faces());
  for (Face f : mesh.faces()) {
    Polygon polygon;
    for (Vertex v : mesh.vertices_around_face(mesh.halfedge(f))) polygon.push_back(v);
    soup.polygons.push_back(std::move(polygon));
  }
  return soup;
}

std::vector<Vertex> cornersOf(const Mesh& mesh, Face f) {
  std::vector<Vertex> corners;
  for (Vertex v : mesh.vertices_around_face(mesh.halfedge(f))) corners.push_back(v);
  return corners;
}

double faceArea(const Mesh& mesh, Face f) {
  std::vector<Vertex> c = cornersOf(mesh, f);
  double area = 0;
  for (std::size_t k = 1; k + 1 < c.size(); k++) {
    Vector cross = CGAL::cross_product(mesh.point(c[k]) - mesh.point(c[0]), mesh.point(c[k + 1]) - mesh.point(c[0]));
    area += 0.5 * std::sqrt(cross.squared_length());
  }
  return area;
}

double signedVolume(const Mesh& mesh, Face f) {
  std::vector<Vertex> c = cornersOf(mesh, f);
  const Vector a = mesh.point(c[0]) - CGAL::ORIGIN;
  double volume = 0;
  for (std::size_t k = 1; k + 1 < c.size(); k++) {
    // The corners (1,0,0), (0,1,0), (0,0,1) give 1/6. Over a closed surface the sum is positive
    // when faces point outwards; for an open one it depends on where the origin lies.
    volume += a * CGAL::cross_product(mesh.point(c[k]) - CGAL::ORIGIN, mesh.point(c[k + 1]) - CGAL::ORIGIN) / 6.0;
  }
  return volume;
}

bool hasBoundaryEdge(const Mesh& mesh, Face f) {
  for (Halfedge h : mesh.halfedges_around_face(mesh.halfedge(f))) {
    if (mesh.is_border(mesh.opposite(h))) return true;
  }
  return false;
}

bool isNonManifoldVertex(const Mesh& mesh, Vertex v) {
  if (mesh.is_isolated(v)) return false;
  int gaps = 0;
  // The vertex's own halfedge points at it, so its opposite is the one that leaves. Each gap has
  // one leaving border halfedge: an ordinary rim vertex counts 1, the shared corner of two
  // otherwise separate triangles 2.
  for (Halfedge h : CGAL::halfedges_around_source(mesh.opposite(mesh.halfedge(v)), mesh)) {
    if (mesh.is_border(h) && ++gaps > 1) return true;
  }
  return false;
}

std::vector<Component> components(const Mesh& mesh) {
  std::vector<Component> found;
  std::vector<bool> seen(mesh.number_of_faces(), false);
  for (Face first : mesh.faces()) {
    if (seen[first]) continue;
    Component component;
    std::queue<Face> queue;
    queue.push(first);
    // Marked when queued, not when taken out, so a face reached from two neighbours is queued
    // once.
    seen[first] = true;
    while (!queue.empty()) {
      Face f = queue.front();
      queue.pop();
      component.faces.push_back(f);
      component.signedVolume += signedVolume(mesh, f);
      for (Halfedge h : mesh.halfedges_around_face(mesh.halfedge(f))) {
        Halfedge across = mesh.opposite(h);
        if (mesh.is_border(across)) {
          component.open = true;
          // A border halfedge has no face, so there is nothing to look up in seen.
          continue;
        }
        Face g = mesh.face(across);
        if (!seen[g]) {
          seen[g] = true;
          queue.push(g);
        }
      }
    }
    found.push_back(std::move(component));
  }
  return found;
}

std::vector<BoundaryLoop> boundaryLoops(const Mesh& mesh) {
  std::vector<BoundaryLoop> loops;
  std::vector<bool> marked(mesh.number_of_halfedges(), false);
  const std::size_t limit = mesh.number_of_halfedges();
  for (Halfedge start : mesh.halfedges()) {
    if (!mesh.is_border(start) || marked[start]) continue;
    Halfedge h = start;
    std::size_t length = 0;
    do {
      marked[h] = true;
      h = mesh.next(h);
      length++;
    } while (h != start && length < limit);
    if (h == start) loops.push_back({start, static_cast<int>(length)});
  }
  return loops;
}

std::vector<bool> repeatedCornerSets(const std::vector<Polygon>& polygons) {
  std::vector<bool> repeated(polygons.size(), false);
  std::set<Polygon> seen;
  for (std::size_t i = 0; i < polygons.size(); i++) {
    Polygon key = polygons[i];
    // The corners {0,1,2} and {2,1,0} give the same key, so the second is marked and the first
    // stays unmarked.
    std::sort(key.begin(), key.end());
    if (!seen.insert(std::move(key)).second) repeated[i] = true;
  }
  return repeated;
}

std::vector<bool> duplicateFaces(const Mesh& mesh) {
  return repeatedCornerSets(soupOf(mesh).polygons);
}

int countBoundaryEdges(const Mesh& mesh) {
  int count = 0;
  for (Mesh::Edge_index e : mesh.edges()) {
    if (mesh.is_border(e)) count++;
  }
  return count;
}

}  // namespace meshfix
