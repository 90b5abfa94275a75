// The analyser as the WebAssembly module's class MeshAnalyzer; records reach JavaScript as plain objects.
#include "mesh_analyzer.h"

#include <emscripten/bind.h>

namespace {

using namespace emscripten;
using namespace meshfix;

// Adds the MeshStats fields to a record that is MeshStats or derives from it. embind takes no
// fields over from a base class, so MeshAnalysis would reach JavaScript without its counts and
// bounds if this were not run for it too. The record comes back by reference, so a caller can go
// on chaining its own fields.
template <typename Record>
value_object<Record>& statsFields(value_object<Record>& record) {
  // A member declared in the base keeps the base in its pointer type: &MeshAnalysis::vertexCount
  // is still an int MeshStats::*. The casts turn it into a pointer to a member of Record, and for
  // MeshStats itself they change nothing. The type in a cast must match the declared member, so
  // changing a field from int to float stops the build here until the cast follows.
  return record.field("vertexCount", static_cast<int Record::*>(&MeshStats::vertexCount))
      .field("faceCount", static_cast<int Record::*>(&MeshStats::faceCount))
      .field("edgeCount", static_cast<int Record::*>(&MeshStats::edgeCount))
      .field("bboxMinX", static_cast<float Record::*>(&MeshStats::bboxMinX))
      .field("bboxMinY", static_cast<float Record::*>(&MeshStats::bboxMinY))
      .field("bboxMinZ", static_cast<float Record::*>(&MeshStats::bboxMinZ))
      .field("bboxMaxX", static_cast<float Record::*>(&MeshStats::bboxMaxX))
      .field("bboxMaxY", static_cast<float Record::*>(&MeshStats::bboxMaxY))
      .field("bboxMaxZ", static_cast<float Record::*>(&MeshStats::bboxMaxZ))
      .field("dimX", static_cast<float Record::*>(&MeshStats::dimX))
      .field("dimY", static_cast<float Record::*>(&MeshStats::dimY))
      .field("dimZ", static_cast<float Record::*>(&MeshStats::dimZ))
      .field("surfaceArea", static_cast<float Record::*>(&MeshStats::surfaceArea))
      .field("volume", static_cast<float Record::*>(&MeshStats::volume))
      .field("boundaryEdges", static_cast<int Record::*>(&MeshStats::boundaryEdges))
      .field("isTriangleMesh", static_cast<bool Record::*>(&MeshStats::isTriangleMesh))
      .field("skippedFaces", static_cast<int Record::*>(&MeshStats::skippedFaces));
}

}  // namespace

// The block runs once while the module starts, before script can create an analyser. The quoted
// names are what script reads: renaming a C++ member leaves JavaScript as it was, while changing a
// string breaks its readers. A new member of a record stays invisible to script until it gets a
// field line here.
EMSCRIPTEN_BINDINGS(meshfix_core) {
  // Held in a variable because statsFields takes a non-const reference, which a temporary cannot
  // bind to. A value_object completes its registration in its destructor, so this one and the
  // analysis record finish at the end of the block, the unnamed ones below at the end of their own
  // statement.
  value_object<MeshStats> stats("MeshStats");
  statsFields(stats);
  value_object<MeshAnalysis> analysis("MeshAnalysis");
  // The shared fields go in first, then the chain adds what MeshAnalysis declares itself. Script
  // sees one flat object, with no sign of the base class.
  statsFields(analysis)
      .field("isManifold", &MeshAnalysis::isManifold)
      .field("isWatertight", &MeshAnalysis::isWatertight)
      .field("eulerCharacteristic", &MeshAnalysis::eulerCharacteristic)
      .field("genus", &MeshAnalysis::genus)
      .field("connectedComponents", &MeshAnalysis::connectedComponents)
      .field("boundaryLoops", &MeshAnalysis::boundaryLoops)
      .field("nonManifoldVertexCount", &MeshAnalysis::nonManifoldVertexCount)
      .field("nonManifoldEdgeCount", &MeshAnalysis::nonManifoldEdgeCount)
      .field("flippedNormalCount", &MeshAnalysis::flippedNormalCount)
      .field("degenerateTriangleCount", &MeshAnalysis::degenerateTriangleCount)
      .field("holeCount", &MeshAnalysis::holeCount)
      .field("duplicateFaceCount", &MeshAnalysis::duplicateFaceCount)
      .field("isolatedVertexCount", &MeshAnalysis::isolatedVertexCount);
  // Records cross by value: script gets a fresh object for each call, and changing it has no
  // effect on the analyser.
  value_object<WeldResult>("WeldResult")
      .field("verticesBefore", &WeldResult::verticesBefore)
      .field("verticesAfter", &WeldResult::verticesAfter)
      .field("verticesMerged", &WeldResult::verticesMerged)
      .field("facesBefore", &WeldResult::facesBefore)
      .field("facesAfter", &WeldResult::facesAfter)
      .field("facesRemoved", &WeldResult::facesRemoved)
      .field("degenerateFaces", &WeldResult::degenerateFaces)
      .field("skippedFaces", &WeldResult::skippedFaces);
  // The only record here with a success flag. A target at or above the present vertex count is a
  // success without any collapse: a 500-vertex mesh with target 800 reports 500 before and after.
  // A failed call gives a default-constructed record and leaves its reason in getLastError.
  value_object<DecimateResult>("DecimateResult")
      .field("success", &DecimateResult::success)
      .field("verticesBefore", &DecimateResult::verticesBefore)
      .field("verticesAfter", &DecimateResult::verticesAfter)
      .field("facesBefore", &DecimateResult::facesBefore)
      .field("facesAfter", &DecimateResult::facesAfter);
  value_object<RemoveDegeneratesResult>("RemoveDegeneratesResult")
      .field("facesBefore", &RemoveDegeneratesResult::facesBefore)
      .field("facesAfter", &RemoveDegeneratesResult::facesAfter)
      .field("degenerateRemoved", &RemoveDegeneratesResult::degenerateRemoved)
      .field("duplicateRemoved", &RemoveDegeneratesResult::duplicateRemoved)
      .field("isolatedVerticesRemoved", &RemoveDegeneratesResult::isolatedVerticesRemoved);
  value_object<FixNormalsResult>("FixNormalsResult")
      .field("totalComponents", &FixNormalsResult::totalComponents)
      .field("componentsFlipped", &FixNormalsResult::componentsFlipped)
      .field("facesFlipped", &FixNormalsResult::facesFlipped)
      .field("skippedOpen", &FixNormalsResult::skippedOpen)
      .field("skippedFaces", &FixNormalsResult::skippedFaces);
  value_object<FillHolesResult>("FillHolesResult")
      .field("holesFound", &FillHolesResult::holesFound)
      .field("holesFilled", &FillHolesResult::holesFilled)
      .field("holesFailed", &FillHolesResult::holesFailed)
      .field("holesSkipped", &FillHolesResult::holesSkipped)
      .field("facesAdded", &FillHolesResult::facesAdded);
  value_object<SplitVerticesResult>("SplitVerticesResult")
      .field("verticesBefore", &SplitVerticesResult::verticesBefore)
      .field("verticesAfter", &SplitVerticesResult::verticesAfter)
      .field("nonManifoldVerticesFound", &SplitVerticesResult::nonManifoldVerticesFound)
      .field("verticesAdded", &SplitVerticesResult::verticesAdded)
      .field("facesBefore", &SplitVerticesResult::facesBefore)
      .field("facesAfter", &SplitVerticesResult::facesAfter)
      .field("skippedFaces", &SplitVerticesResult::skippedFaces);
  // embind converts a field by the type of its member, so a member that is itself a record becomes
  // a nested object. That record type must be registered as well, or calls returning this one
  // throw an unbound-type error. The order of the registrations does not matter, since embind
  // waits for the types a record depends on.
  value_object<RepairResult>("RepairResult")
      .field("weld", &RepairResult::weld)
      .field("removeDegenerates", &RepairResult::removeDegenerates)
      .field("splitVertices", &RepairResult::splitVertices)
      .field("fixNormals", &RepairResult::fixNormals)
      .field("fillHoles", &RepairResult::fillHoles)
      .field("verticesBefore", &RepairResult::verticesBefore)
      .field("verticesAfter", &RepairResult::verticesAfter)
      .field("facesBefore", &RepairResult::facesBefore)
      .field("facesAfter", &RepairResult::facesAfter);

  // Unlike the records, an analyser is a handle to a C++ object on the module's heap. JavaScript's
  // garbage collector cannot be relied on to free it, so script has to call delete() when done, or
  // the mesh stays in memory. embind checks the number of arguments, so decimate needs all four on
  // each call. Paths are resolved in the module's own file system, where an input must be placed
  // before loadFromFile and an export picked up afterwards.
  class_<MeshAnalyzer>("MeshAnalyzer")
      .constructor<>()
      .function("loadFromFile", &MeshAnalyzer::loadFromFile)
      .function("loadTestShape", &MeshAnalyzer::loadTestShape)
      .function("getStats", &MeshAnalyzer::getStats)
      .function("getAnalysis", &MeshAnalyzer::getAnalysis)
      .function("weldVertices", &MeshAnalyzer::weldVertices)
      .function("removeDegenerates", &MeshAnalyzer::removeDegenerates)
      .function("fixNormals", &MeshAnalyzer::fixNormals)
      .function("fillHoles", &MeshAnalyzer::fillHoles)
      .function("splitVertices", &MeshAnalyzer::splitVertices)
      .function("repair", &MeshAnalyzer::repair)
      .function("getVertexCount", &MeshAnalyzer::getVertexCount)
      .function("getFaceCount", &MeshAnalyzer::getFaceCount)
      .function("isLoaded", &MeshAnalyzer::isLoaded)
      .function("getLastError", &MeshAnalyzer::getLastError)
      .function("exportMesh", &MeshAnalyzer::exportMesh)
      .function("scale", &MeshAnalyzer::scale)
      .function("decimate", &MeshAnalyzer::decimate)
      .function("colorsDropped", &MeshAnalyzer::colorsDropped)
      .function("writeRenderData", &MeshAnalyzer::writeRenderData);
}
