// Loading, test shapes, statistics, scaling and export of the analyser.
#include "mesh_analyzer.h"

#include "readers.h"
#include "shapes.h"
#include "writers.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace meshfix {
namespace {

// The result keeps its dot: "parts/Gear.STL" gives ".stl", and a path without a dot gives an empty
// string. The lambda takes unsigned char because tolower is undefined for the negative values a
// plain char may hold.
std::string lowerExtension(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension;
}

// Some exceptions carry an empty text; the fallback keeps a failure from leaving the last error
// blank.
std::string messageOf(const std::exception& error, const char* fallback) {
  return *error.what() ? error.what() : fallback;
}

}  // namespace

// Runs before anything is read, so a load that fails leaves no mesh rather than the previous one
// beside a new error.
void MeshAnalyzer::startLoad() {
  mesh_.clear();
  loaded_ = false;
  lastError_.clear();
  colorsDropped_ = false;
  skippedFaces_ = 0;
}

// Refused faces do not fail a load: with 3 of them the result is true and the last error still
// holds a message. Callers must go by the return value, not by whether the text is empty. The
// emptiness test looks at vertices, so points without faces count as loaded.
bool MeshAnalyzer::finishLoad(int refused) {
  skippedFaces_ = refused;
  if (mesh_.number_of_vertices() == 0) {
    lastError_ = "File read produced empty mesh";
    return false;
  }
  loaded_ = true;
  if (refused > 0) lastError_ = std::to_string(refused) + " non-manifold face(s) skipped during import";
  return true;
}

int MeshAnalyzer::rebuild(const Soup& soup) {
  // Built aside and moved in at the end, so an exception during the build leaves the current mesh
  // and counter untouched. The counter is replaced, not added to.
  Mesh fresh;
  skippedFaces_ = buildMesh(fresh, soup.points, soup.polygons);
  mesh_ = std::move(fresh);
  return skippedFaces_;
}

bool MeshAnalyzer::loadFromFile(const std::string& path) {
  startLoad();
  try {
    const std::string extension = lowerExtension(path);
    Soup soup;
    if (extension == ".stl") soup = readStl(path);
    else if (extension == ".ply") soup = readPly(path, colorsDropped_);
    else if (extension == ".obj") soup = readObj(path);
    else if (extension == ".off") soup = readOff(path);
    else throw std::runtime_error("Could not find reader for " + path);
    // loaded_ turns true only inside finishLoad, so an exception from reading or building leaves
    // it false. The handlers then clear whatever part of the mesh was already built.
    return finishLoad(buildOriented(mesh_, std::move(soup)));
  } catch (const std::exception& error) {
    mesh_.clear();
    lastError_ = messageOf(error, "Unknown error reading file");
  } catch (...) {
    mesh_.clear();
    lastError_ = "Unknown error reading file";
  }
  return false;
}

bool MeshAnalyzer::loadTestShape(const std::string& name) {
  startLoad();
  try {
    Soup soup;
    if (name == "torus") soup = torus(20, 40, 1.0, 0.4);
    else if (name == "tetrahedron") soup = tetrahedron();
    else if (name == "bowtie") soup = bowtie();
    else if (name.compare(0, 9, "icosphere") == 0) soup = icosphere(name.size() == 9 ? 3 : std::clamp(std::stoi(name.substr(9)), 0, 7));
    else throw std::runtime_error("Unknown shape: " + name);
    skippedFaces_ = buildMesh(mesh_, soup.points, soup.polygons);
    loaded_ = true;
    return true;
  } catch (const std::exception& error) {
    mesh_.clear();
    lastError_ = messageOf(error, "Failed to create test shape");
  } catch (...) {
    mesh_.clear();
    lastError_ = "Failed to create test shape";
  }
  return false;
}

MeshStats MeshAnalyzer::getStats() {
  MeshStats stats;
  if (!loaded_) return stats;
  try {
    stats.vertexCount = static_cast<int>(mesh_.number_of_vertices());
    stats.faceCount = static_cast<int>(mesh_.number_of_faces());
    stats.edgeCount = static_cast<int>(mesh_.number_of_edges());
    stats.skippedFaces = skippedFaces_;
    stats.boundaryEdges = countBoundaryEdges(mesh_);
    // Starting from the opposite extremes lets the first vertex set both ends of each axis.
    const float big = std::numeric_limits<float>::max();
    float low[3] = {big, big, big}, high[3] = {-big, -big, -big};
    for (Vertex v : mesh_.vertices()) {
      for (int k = 0; k < 3; k++) {
        low[k] = std::min(low[k], static_cast<float>(mesh_.point(v)[k]));
        high[k] = std::max(high[k], static_cast<float>(mesh_.point(v)[k]));
      }
    }
    stats.bboxMinX = low[0], stats.bboxMinY = low[1], stats.bboxMinZ = low[2];
    stats.bboxMaxX = high[0], stats.bboxMaxY = high[1], stats.bboxMaxZ = high[2];
    stats.dimX = high[0] - low[0], stats.dimY = high[1] - low[1], stats.dimZ = high[2] - low[2];
    double area = 0, volume = 0;
    stats.isTriangleMesh = true;
    for (Face f : mesh_.faces()) {
      area += faceArea(mesh_, f);
      volume += signedVolume(mesh_, f);
      if (mesh_.degree(f) != 3) stats.isTriangleMesh = false;
    }
    stats.surfaceArea = static_cast<float>(area);
    // The sign only tells which way the faces point: a 2 x 2 x 2 cube turned inside out sums to -8
    // and is reported as 8. For an open mesh the figure depends on the position relative to the
    // origin.
    stats.volume = static_cast<float>(std::abs(volume));
  } catch (const std::exception& error) {
    lastError_ = "Error computing stats: " + std::string(error.what());
    return MeshStats();
  } catch (...) {
    lastError_ = "Unknown error computing stats";
    return MeshStats();
  }
  return stats;
}

MeshAnalysis MeshAnalyzer::getAnalysis() {
  MeshAnalysis analysis;
  if (!loaded_) return analysis;
  try {
    // Fills the base part of the record first, because the Euler characteristic, the watertight
    // test and the hole count below read from it.
    static_cast<MeshStats&>(analysis) = getStats();
    for (Vertex v : mesh_.vertices()) {
      if (mesh_.is_isolated(v)) analysis.isolatedVertexCount++;
      else if (isNonManifoldVertex(mesh_, v)) analysis.nonManifoldVertexCount++;
    }
    analysis.isManifold = analysis.nonManifoldVertexCount == 0;
    // A halfedge mesh cannot hold an edge with three faces, so there are none to count in it. The
    // number given is that of the faces refused while building.
    analysis.nonManifoldEdgeCount = skippedFaces_;
    analysis.eulerCharacteristic = analysis.vertexCount - analysis.edgeCount + analysis.faceCount;
    analysis.isWatertight = analysis.boundaryEdges == 0;
    for (const Component& component : components(mesh_)) {
      analysis.connectedComponents++;
      // Only closed components are judged, since an open one's signed volume depends on the
      // origin. The whole component counts: an inside-out tetrahedron adds 4.
      if (!component.open && component.signedVolume < 0) analysis.flippedNormalCount += static_cast<int>(component.faces.size());
    }
    // Solves V - E + F = 2C - 2g for g. A tetrahedron has 4 - 6 + 4 = 2 and one component, so
    // genus 0; a torus has 0, so genus 1. With boundary edges the formula does not hold and -1 is
    // reported.
    analysis.genus = analysis.isWatertight ? (2 * analysis.connectedComponents - analysis.eulerCharacteristic) / 2 : -1;
    if (analysis.boundaryEdges > 0) analysis.boundaryLoops = analysis.holeCount = static_cast<int>(boundaryLoops(mesh_).size());
    for (Face f : mesh_.faces()) {
      // An absolute area in squared model units, so scaling the mesh can change the count: a right
      // triangle with legs of 1e-5 has area 5e-11 and is counted.
      if (faceArea(mesh_, f) < 1e-10) analysis.degenerateTriangleCount++;
    }
    std::vector<bool> duplicate = duplicateFaces(mesh_);
    analysis.duplicateFaceCount = static_cast<int>(std::count(duplicate.begin(), duplicate.end(), true));
  } catch (const std::exception& error) {
    lastError_ = "Error computing analysis: " + std::string(error.what());
    return MeshAnalysis();
  } catch (...) {
    lastError_ = "Unknown error computing analysis";
    return MeshAnalysis();
  }
  return analysis;
}

int MeshAnalyzer::getVertexCount() const { return loaded_ ? static_cast<int>(mesh_.number_of_vertices()) : 0; }

int MeshAnalyzer::getFaceCount() const { return loaded_ ? static_cast<int>(mesh_.number_of_faces()) : 0; }

bool MeshAnalyzer::scale(double factor) {
  if (!loaded_) {
    lastError_ = "No mesh loaded";
    return false;
  }
  // Written as a negation so that NaN, which fails every comparison, is refused as well. Zero
  // would collapse the mesh to a point and a negative factor would turn it inside out.
  if (!(factor > 0)) {
    lastError_ = "Scale factor must be positive";
    return false;
  }
  for (Vertex v : mesh_.vertices()) {
    const Point& p = mesh_.point(v);
    // p refers to the stored point, but the new one is complete before it is assigned, so all
    // three coordinates come from the old values. They are rounded to 32-bit floats.
    mesh_.point(v) = Point(float(p.x() * factor), float(p.y() * factor), float(p.z() * factor));
  }
  return true;
}

// The extension alone picks the format, whatever its case. A success does not clear an earlier
// message from the last error, so the return value decides.
bool MeshAnalyzer::exportMesh(const std::string& path) {
  if (!loaded_) {
    lastError_ = "No mesh loaded";
    return false;
  }
  try {
    const std::string extension = lowerExtension(path);
    if (extension == ".stl") writeStl(mesh_, path);
    else if (extension == ".ply") writePly(mesh_, path);
    else if (extension == ".obj") writeObj(mesh_, path);
    else if (extension == ".off") writeOff(mesh_, path);
    else throw std::runtime_error("Could not find writer for " + path);
    return true;
  } catch (const std::exception& error) {
    lastError_ = messageOf(error, "Unknown error exporting mesh");
  } catch (...) {
    lastError_ = "Unknown error exporting mesh";
  }
  return false;
}

}  // namespace meshfix
