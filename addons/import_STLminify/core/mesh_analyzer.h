// One mesh and everything the import worker asks of it: loading, test shapes, statistics, the repair steps,
// decimation, scaling, export and render data. No exception leaves a method: failures show in the result and
// in the last error.
#pragma once

#include "mesh.h"
#include "records.h"

#include <string>

namespace meshfix {

class MeshAnalyzer {
 public:
  bool loadFromFile(const std::string& path);
  bool loadTestShape(const std::string& name);
  MeshStats getStats();
  MeshAnalysis getAnalysis();
  WeldResult weldVertices(float epsilon);
  RemoveDegeneratesResult removeDegenerates(float minArea);
  FixNormalsResult fixNormals();
  FillHolesResult fillHoles(int maxEdges);
  SplitVerticesResult splitVertices();
  RepairResult repair(float weldEpsilon, float minArea, int maxHoleEdges);
  int getVertexCount() const;
  int getFaceCount() const;
  bool isLoaded() const { return loaded_; }
  std::string getLastError() const { return lastError_; }
  bool exportMesh(const std::string& path);
  bool scale(double factor);
  DecimateResult decimate(int targetVertices, double aspectRatio, double normalDeviation, double hausdorffError);
  bool colorsDropped() const { return colorsDropped_; }
  bool writeRenderData(const std::string& path);

  // The mesh itself, for tests and benchmarks of the native build.
  const Mesh& mesh() const { return mesh_; }

 private:
  void startLoad();
  bool finishLoad(int refused);
  // Replaces the mesh by one built from the soup; faces it refuses become the skipped-faces counter.
  int rebuild(const Soup& soup);

  Mesh mesh_;
  bool loaded_ = false;
  std::string lastError_;
  bool colorsDropped_ = false;
  int skippedFaces_ = 0;
};

}  // namespace meshfix
