// The repair steps: welding, degenerate and duplicate faces, non-manifold vertices, holes, inside-out shells.
#include "mesh_analyzer.h"

#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>

namespace meshfix {
namespace {

// Floors rather than truncates, so cells on both sides of zero stay distinct: with epsilon 0.001,
// 0.0025 falls in cell 2 and -0.0005 in cell -1. Values beyond the 64-bit range are clamped,
// because casting them would be undefined.
std::int64_t cellOf(double coordinate, double epsilon) {
  double cell = std::floor(coordinate / epsilon);
  const double low = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  const double high = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  // Written as a negation so that NaN, which fails every comparison, ends here and not in the
  // cast.
  if (!(cell > low)) return std::numeric_limits<std::int64_t>::min();
  // The largest 64-bit integer rounds up to 2^63 as a double, which no longer fits. Only cells
  // strictly below it may be cast.
  if (!(cell < high)) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(cell);
}

struct Cell {
  std::int64_t x, y, z;
  bool operator==(const Cell& other) const { return x == other.x && y == other.y && z == other.z; }
};

// Just picks the bucket; Cell's equality decides whether two cells are the same. The casts to
// unsigned make the overflow in the products well defined.
struct CellHash {
  std::size_t operator()(const Cell& c) const {
    std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

// Neighbour cells saturate at the ends of the 64-bit range instead of wrapping.
std::int64_t step(std::int64_t c, int d) {
  if (d < 0 && c == std::numeric_limits<std::int64_t>::min()) return c;
  if (d > 0 && c == std::numeric_limits<std::int64_t>::max()) return c;
  return c + d;
}

// Points no polygon names (also the corners of deleted faces) go; the others keep their order. Returns how many
// went.
int dropUnusedPoints(Soup& soup) {
  // Entries of unused points stay 0 but are never read, since the polygons name used points only.
  // If 0, 2 and 4 of five points are used, they become 0, 1 and 2.
  std::vector<std::size_t> newNumber(soup.points.size(), 0);
  std::vector<bool> used(soup.points.size(), false);
  for (const Polygon& polygon : soup.polygons) {
    for (std::size_t index : polygon) used[index] = true;
  }
  std::vector<Point> points;
  for (std::size_t i = 0; i < soup.points.size(); i++) {
    if (!used[i]) continue;
    newNumber[i] = points.size();
    points.push_back(soup.points[i]);
  }
  const int dropped = static_cast<int>(soup.points.size() - points.size());
  for (Polygon& polygon : soup.polygons) {
    for (std::size_t& index : polygon) index = newNumber[index];
  }
  soup.points = std::move(points);
  return dropped;
}

// A hole whose every edge borders the same face is that face's back: filling it adds the face once more.
bool isBackOfOneFace(const Mesh& mesh, Halfedge border) {
  // border has no face of its own, so the face is the one on its opposite side. A lone triangle is
  // the plain case: its three border edges all lie against that triangle.
  const Face across = mesh.face(mesh.opposite(border));
  for (Halfedge h : CGAL::halfedges_around_face(border, mesh)) {
    if (mesh.face(mesh.opposite(h)) != across) return false;
  }
  return true;
}

// An exception with an empty text gets the fallback message, so lastError is not left as a bare
// prefix.
void noteError(std::string& lastError, const char* prefix, const std::exception& error, const char* unknown) {
  lastError = *error.what() ? prefix + std::string(error.what()) : unknown;
}

}  // namespace

// Merges points no further apart than epsilon by sorting them into cubes of that side. Two such
// points differ by at most one cell along each axis, so the 27 cells around a point hold every
// candidate and the full pairwise comparison is avoided. The lowest-numbered point of a group
// keeps its position; nothing is averaged.
WeldResult MeshAnalyzer::weldVertices(float epsilonArgument) {
  WeldResult result;
  if (!loaded_) return result;
  try {
    const double epsilon = epsilonArgument > 0 ? epsilonArgument : 1e-6;
    result.verticesBefore = static_cast<int>(mesh_.number_of_vertices());
    result.facesBefore = static_cast<int>(mesh_.number_of_faces());
    Soup old = soupOf(mesh_);
    const std::size_t n = old.points.size();
    std::vector<std::size_t> representative(n);
    std::vector<Cell> cellOfVertex(n);
    std::unordered_map<Cell, std::vector<std::size_t>, CellHash> grid;
    for (std::size_t i = 0; i < n; i++) {
      representative[i] = i;
      const Point& p = old.points[i];
      cellOfVertex[i] = {cellOf(p.x(), epsilon), cellOf(p.y(), epsilon), cellOf(p.z(), epsilon)};
      grid[cellOfVertex[i]].push_back(i);
    }
    const double limit = epsilon * epsilon;
    for (std::size_t i = 0; i < n; i++) {
      // A point that was merged away gathers no others, so merging does not run along chains. With
      // epsilon 1 and points at 0, 0.9 and 1.8, the second joins the first, and the third stays
      // because it is 1.8 from the first.
      if (representative[i] != i) continue;
      const Cell& c = cellOfVertex[i];
      for (int dx = -1; dx <= 1; dx++) {
        for (int dy = -1; dy <= 1; dy++) {
          for (int dz = -1; dz <= 1; dz++) {
            // At the ends of the range step returns the same cell, which is then searched twice.
            // That changes nothing, as points already merged fail the test below.
            auto found = grid.find({step(c.x, dx), step(c.y, dy), step(c.z, dz)});
            if (found == grid.end()) continue;
            for (std::size_t j : found->second) {
              // Points in neighbouring cells can still be almost two cells apart, so the real
              // distance decides. Taking only later points that still represent themselves keeps
              // every representative its own, and one lookup is enough when the corners are
              // renumbered.
              if (j > i && representative[j] == j && CGAL::squared_distance(old.points[i], old.points[j]) <= limit) {
                representative[j] = i;
              }
            }
          }
        }
      }
    }
    Soup welded;
    std::vector<std::size_t> newNumber(n);
    for (std::size_t i = 0; i < n; i++) {
      if (representative[i] != i) continue;
      newNumber[i] = welded.points.size();
      welded.points.push_back(old.points[i]);
    }
    for (Polygon& polygon : old.polygons) {
      // Two steps: old point to its representative, then to that one's place in the welded list.
      // newNumber is set for representatives only, so it must not be indexed with the old number
      // directly.
      for (std::size_t& index : polygon) index = newNumber[representative[index]];
      Polygon sorted = polygon;
      std::sort(sorted.begin(), sorted.end());
      // If 6 was merged into 5, the face 5, 6, 9 becomes 5, 5, 9 and is dropped. A larger polygon
      // that loses one corner is dropped whole as well, not reduced. The test sorts a copy to keep
      // the real corner order.
      if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) result.degenerateFaces++;
      else welded.polygons.push_back(std::move(polygon));
    }
    result.skippedFaces = rebuild(welded);
    // Read after rebuild, so that the differences below also cover faces it left out.
    result.verticesAfter = static_cast<int>(mesh_.number_of_vertices());
    result.facesAfter = static_cast<int>(mesh_.number_of_faces());
    result.verticesMerged = result.verticesBefore - result.verticesAfter;
    result.facesRemoved = result.facesBefore - result.facesAfter;
  } catch (const std::exception& error) {
    noteError(lastError_, "Error welding vertices: ", error, "Unknown error welding vertices");
  } catch (...) {
    lastError_ = "Unknown error welding vertices";
  }
  return result;
}

// Keeps the faces that are neither duplicates nor smaller than minArea, then drops the points they
// leave unused. The limit is an absolute area in squared model units, so it does not adapt to the
// model's scale.
RemoveDegeneratesResult MeshAnalyzer::removeDegenerates(float minAreaArgument) {
  RemoveDegeneratesResult result;
  if (!loaded_) return result;
  try {
    const double minArea = minAreaArgument > 0 ? minAreaArgument : 1e-10;
    result.facesBefore = static_cast<int>(mesh_.number_of_faces());
    std::vector<bool> duplicate = duplicateFaces(mesh_);
    Soup kept = soupOf(mesh_);
    std::vector<Polygon> polygons;
    for (Face f : mesh_.faces()) {
      // Tested before the area, so each removed face is counted once.
      if (duplicate[f]) result.duplicateRemoved++;
      else if (faceArea(mesh_, f) < minArea) result.degenerateRemoved++;
      else polygons.push_back(kept.polygons[f.idx()]);
    }
    kept.polygons = std::move(polygons);
    // Has to come after the polygons are filtered: points that served only removed faces are then
    // unused and go too, and the count includes them.
    result.isolatedVerticesRemoved = dropUnusedPoints(kept);
    rebuild(kept);
    skippedFaces_ = 0;
    result.facesAfter = static_cast<int>(mesh_.number_of_faces());
  } catch (const std::exception& error) {
    noteError(lastError_, "Error removing degenerates: ", error, "Unknown error removing degenerates");
  } catch (...) {
    lastError_ = "Unknown error removing degenerates";
  }
  return result;
}

// Gives each separate fan of faces around a non-manifold vertex a vertex of its own at the same
// position. The loop changes the soup only; mesh_ stays as it was until rebuild, so its halfedges
// remain valid throughout.
SplitVerticesResult MeshAnalyzer::splitVertices() {
  SplitVerticesResult result;
  if (!loaded_) return result;
  try {
    // The after counts are set at once because the method returns early when there is nothing to
    // split.
    result.verticesBefore = result.verticesAfter = static_cast<int>(mesh_.number_of_vertices());
    result.facesBefore = result.facesAfter = static_cast<int>(mesh_.number_of_faces());
    Soup soup = soupOf(mesh_);
    // (face, old vertex) -> the new vertex that face uses in its place.
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> replacement;
    for (Vertex v : mesh_.vertices()) {
      if (!isNonManifoldVertex(mesh_, v)) continue;
      result.nonManifoldVerticesFound++;
      // Outgoing halfedges around the vertex; each one without a face closes a fan.
      std::vector<Halfedge> around;
      // halfedge(v) points at the vertex, so its opposite leaves it and gives the circulation its
      // start.
      for (Halfedge h : CGAL::halfedges_around_source(mesh_.opposite(mesh_.halfedge(v)), mesh_)) around.push_back(h);
      auto gap = std::find_if(around.begin(), around.end(), [this](Halfedge h) { return mesh_.is_border(h); });
      // Starts the list at a gap, so that no fan is cut by the list's ends. In A, gap, B, gap, C
      // the faces C and A belong together; rotated to gap, B, gap, C, A they are neighbours.
      // Unrotated, A would keep the old vertex and part from C.
      std::rotate(around.begin(), gap, around.end());
      int fan = -1;
      std::size_t vertexOfFan = v;
      for (Halfedge h : around) {
        if (mesh_.is_border(h)) {
          // The first gap opens fan 0, which keeps the original vertex; each further gap adds a
          // copy. A vertex with three fans thus gains two points.
          fan++;
          if (fan > 0) {
            vertexOfFan = soup.points.size();
            soup.points.push_back(mesh_.point(v));
          }
          continue;
        }
        // The face is part of the key because the same old vertex becomes a different one in each
        // fan.
        if (fan > 0) replacement[{mesh_.face(h).idx(), v.idx()}] = vertexOfFan;
      }
    }
    if (result.nonManifoldVerticesFound == 0) return result;
    for (std::size_t f = 0; f < soup.polygons.size(); f++) {
      for (std::size_t& index : soup.polygons[f]) {
        auto found = replacement.find({f, index});
        if (found != replacement.end()) index = found->second;
      }
    }
    result.skippedFaces = rebuild(soup);
    result.verticesAfter = static_cast<int>(mesh_.number_of_vertices());
    result.facesAfter = static_cast<int>(mesh_.number_of_faces());
    result.verticesAdded = result.verticesAfter - result.verticesBefore;
  } catch (const std::exception& error) {
    noteError(lastError_, "Error splitting vertices: ", error, "Unknown error splitting vertices");
  } catch (...) {
    lastError_ = "Unknown error splitting vertices";
  }
  return result;
}

// Works on mesh_ directly instead of going through a soup. Every loop is collected first, then
// each one is filled, skipped as too long, or counted as failed.
FillHolesResult MeshAnalyzer::fillHoles(int maxEdgesArgument) {
  FillHolesResult result;
  if (!loaded_) return result;
  try {
    const int maxEdges = maxEdgesArgument > 0 ? maxEdgesArgument : 100;
    const int facesBefore = static_cast<int>(mesh_.number_of_faces());
    std::vector<BoundaryLoop> loops = boundaryLoops(mesh_);
    result.holesFound = static_cast<int>(loops.size());
    for (const BoundaryLoop& loop : loops) {
      // Filling an earlier loop may have closed this one, whose start then has a face and is no
      // longer a border.
      if (!mesh_.is_border(loop.start)) continue;
      // The limit itself is allowed: with the default, a hole of 100 edges is filled and one of
      // 101 is skipped.
      if (loop.length > maxEdges) {
        result.holesSkipped++;
        continue;
      }
      // Fewer than three edges cannot bound a triangle.
      if (loop.length < 3 || isBackOfOneFace(mesh_, loop.start)) {
        result.holesFailed++;
        continue;
      }
      // Minimal-area triangulation rather than a fan: a fan folds over itself on concave or curved holes.
      std::vector<Face> added;
      CGAL::Polygon_mesh_processing::triangulate_hole(mesh_, loop.start, std::back_inserter(added));
      // No new faces means that no triangulation was found and the hole is still open.
      if (added.empty()) result.holesFailed++;
      else result.holesFilled++;
    }
    result.facesAdded = static_cast<int>(mesh_.number_of_faces()) - facesBefore;
  } catch (const std::exception& error) {
    noteError(lastError_, "Error filling holes: ", error, "Unknown error filling holes");
  } catch (...) {
    lastError_ = "Unknown error filling holes";
  }
  return result;
}

// Turns closed components with negative signed volume the right way out by reversing their faces.
// A component is turned as a whole, since reversing part of it would make neighbours run along
// their shared edge in the same direction.
FixNormalsResult MeshAnalyzer::fixNormals() {
  FixNormalsResult result;
  if (!loaded_) return result;
  try {
    std::vector<Component> parts = components(mesh_);
    result.totalComponents = static_cast<int>(parts.size());
    std::vector<bool> flip(mesh_.number_of_faces(), false);
    for (const Component& part : parts) {
      if (part.open) {
        result.skippedOpen++;
      } else if (part.signedVolume < 0) {
        result.componentsFlipped++;
        result.facesFlipped += static_cast<int>(part.faces.size());
        for (Face f : part.faces) flip[f] = true;
      }
    }
    // Nothing to turn, so the mesh is not rebuilt.
    if (result.componentsFlipped == 0) return result;
    Soup soup = soupOf(mesh_);
    for (std::size_t f = 0; f < soup.polygons.size(); f++) {
      // Reversing 0, 1, 2 to 2, 1, 0 turns the normal round and leaves the shape alone. flip is
      // filled by face number, so this needs the soup's polygons in the mesh's face order.
      if (flip[f]) std::reverse(soup.polygons[f].begin(), soup.polygons[f].end());
    }
    result.skippedFaces = rebuild(soup);
  } catch (const std::exception& error) {
    noteError(lastError_, "Error fixing normals: ", error, "Unknown error fixing normals");
  } catch (...) {
    lastError_ = "Unknown error fixing normals";
  }
  return result;
}

// Runs the steps in an order where each prepares the next. Welding can collapse faces or make them
// coincide, so the removal follows it; removing faces can open holes and leave fans touching at a
// vertex, so splitting and filling come after. Normals are last because fixNormals turns closed
// components only, and filling is what closes them.
RepairResult MeshAnalyzer::repair(float weldEpsilon, float minArea, int maxHoleEdges) {
  RepairResult result;
  if (!loaded_) return result;
  result.verticesBefore = static_cast<int>(mesh_.number_of_vertices());
  result.facesBefore = static_cast<int>(mesh_.number_of_faces());
  std::string errors;
  // The steps catch their own exceptions and note them in lastError_; this catches whatever still
  // gets out, so that one failing step does not stop the later ones.
  auto run = [&errors](const char* name, auto&& stepFunction) {
    try {
      stepFunction();
    } catch (const std::exception& error) {
      errors += std::string(name) + ": " + (*error.what() ? error.what() : "unknown error") + "; ";
    } catch (...) {
      errors += std::string(name) + ": unknown error; ";
    }
  };
  run("weld", [&] { result.weld = weldVertices(weldEpsilon); });
  run("removeDegenerates", [&] { result.removeDegenerates = removeDegenerates(minArea); });
  run("splitVertices", [&] { result.splitVertices = splitVertices(); });
  run("fillHoles", [&] { result.fillHoles = fillHoles(maxHoleEdges); });
  run("fixNormals", [&] { result.fixNormals = fixNormals(); });
  result.verticesAfter = static_cast<int>(mesh_.number_of_vertices());
  result.facesAfter = static_cast<int>(mesh_.number_of_faces());
  // With nothing collected, lastError_ is left alone, so a message noted by a step itself
  // survives.
  if (!errors.empty()) lastError_ = "Repair completed with errors: " + errors;
  return result;
}

}  // namespace meshfix
