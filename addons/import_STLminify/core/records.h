// Value records the analyser hands out; field order is the order callers see.
#pragma once

#include <cstdint>

namespace meshfix {

// Every field starts at zero or false, so a default-constructed record is a valid empty answer.
struct MeshStats {
  int vertexCount = 0;
  int faceCount = 0;
  int edgeCount = 0;
  float bboxMinX = 0, bboxMinY = 0, bboxMinZ = 0;
  float bboxMaxX = 0, bboxMaxY = 0, bboxMaxZ = 0;
  float dimX = 0, dimY = 0, dimZ = 0;
  float surfaceArea = 0;
  float volume = 0;
  int boundaryEdges = 0;
  bool isTriangleMesh = false;
  int skippedFaces = 0;
};

// Inherits the statistics, so one object carries both sets and can be passed where a MeshStats is
// expected.
struct MeshAnalysis : MeshStats {
  bool isManifold = false;
  bool isWatertight = false;
  int eulerCharacteristic = 0;
  int genus = 0;
  int connectedComponents = 0;
  int boundaryLoops = 0;
  int nonManifoldVertexCount = 0;
  int nonManifoldEdgeCount = 0;
  int flippedNormalCount = 0;
  int degenerateTriangleCount = 0;
  int holeCount = 0;
  int duplicateFaceCount = 0;
  int isolatedVertexCount = 0;
};

// verticesMerged and facesRemoved are differences between before and after. degenerateFaces counts
// faces that lost a corner to the weld, skippedFaces those that rebuilding the mesh reported.
struct WeldResult {
  int verticesBefore = 0, verticesAfter = 0, verticesMerged = 0;
  int facesBefore = 0, facesAfter = 0, facesRemoved = 0;
  int degenerateFaces = 0, skippedFaces = 0;
};

struct DecimateResult {
  bool success = false;
  int verticesBefore = 0, verticesAfter = 0, facesBefore = 0, facesAfter = 0;
};

// A face that is both a duplicate and too small is counted under duplicateRemoved alone.
struct RemoveDegeneratesResult {
  int facesBefore = 0, facesAfter = 0, degenerateRemoved = 0, duplicateRemoved = 0, isolatedVerticesRemoved = 0;
};

// skippedOpen counts components, whereas facesFlipped counts faces.
struct FixNormalsResult {
  int totalComponents = 0, componentsFlipped = 0, facesFlipped = 0, skippedOpen = 0, skippedFaces = 0;
};

// A loop that is no longer open when its turn comes appears in holesFound and in none of the other
// hole counts.
struct FillHolesResult {
  int holesFound = 0, holesFilled = 0, holesFailed = 0, holesSkipped = 0, facesAdded = 0;
};

// One vertex found can add several: a vertex where three fans meet adds two.
struct SplitVerticesResult {
  int verticesBefore = 0, verticesAfter = 0, nonManifoldVerticesFound = 0, verticesAdded = 0;
  int facesBefore = 0, facesAfter = 0, skippedFaces = 0;
};

// The counts at the end span the whole run, from before the weld to after the normals; the nested
// records hold the figures of the single steps.
struct RepairResult {
  WeldResult weld;
  RemoveDegeneratesResult removeDegenerates;
  SplitVerticesResult splitVertices;
  FixNormalsResult fixNormals;
  FillHolesResult fillHoles;
  int verticesBefore = 0, verticesAfter = 0, facesBefore = 0, facesAfter = 0;
};

}  // namespace meshfix
