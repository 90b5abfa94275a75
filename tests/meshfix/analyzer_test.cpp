// The analysis of characteristic meshes, loaded from STL files or built in.
#include "fixtures.h"
#include "mesh_analyzer.h"
#include "temp_folder.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using meshfix::MeshAnalysis;
using meshfix::MeshAnalyzer;
using namespace meshfix_test;

// One row of the table: how to get the mesh, then the figures its analysis must give. The rows are
// filled by position, so a new or moved field means changing every row.
struct AnalysisCase {
  const char* name;
  // Hides whether the mesh comes from an STL file or a built-in shape; the built-in rows ignore
  // the folder.
  std::function<bool(MeshAnalyzer&, const TempFolder&)> load;
  int vertices, faces;
  bool watertight, manifold;
  // The Euler figure is vertices - edges + faces, so the cube gives 8 - 18 + 12 = 2 and genus (2 -
  // 2) / 2 = 0. The rows that are not watertight expect a genus of -1. The bowtie counts as two
  // components because its halves share a vertex but no edge.
  int euler, genus, components, loops, nonManifoldVertices, flipped;
};
// The bowtie's two fan boundaries pass through their shared vertex as one chain of halfedges: one loop.

bool loadStl(MeshAnalyzer& analyzer, const TempFolder& folder, const std::vector<Triangle>& triangles) {
  return analyzer.loadFromFile(folder.put("mesh.stl", binaryStl(triangles)));
}

TEST(MeshAnalyzer, AnalysesCharacteristicMeshes) {
  TempFolder folder("meshfix-analysis");
  const AnalysisCase cases[] = {
      {"cube", [](MeshAnalyzer& a, const TempFolder& f) { return loadStl(a, f, cube()); }, 8, 12, true, true, 2, 0, 1, 0, 0, 0},
      {"reversed cube", [](MeshAnalyzer& a, const TempFolder& f) { return loadStl(a, f, reversed(cube())); }, 8, 12, true, true, 2, 0, 1, 0, 0, 12},
      {"open box", [](MeshAnalyzer& a, const TempFolder& f) { return loadStl(a, f, openBox()); }, 8, 10, false, true, 1, -1, 1, 1, 0, 0},
      {"bowtie", [](MeshAnalyzer& a, const TempFolder&) { return a.loadTestShape("bowtie"); }, 7, 4, false, false, 1, -1, 2, 1, 1, 0},
      {"tetrahedron", [](MeshAnalyzer& a, const TempFolder&) { return a.loadTestShape("tetrahedron"); }, 4, 4, true, true, 2, 0, 1, 0, 0, 0},
      {"torus", [](MeshAnalyzer& a, const TempFolder&) { return a.loadTestShape("torus"); }, 800, 800, true, true, 0, 1, 1, 0, 0, 0},
      {"icosphere", [](MeshAnalyzer& a, const TempFolder&) { return a.loadTestShape("icosphere"); }, 642, 1280, true, true, 2, 0, 1, 0, 0, 0},
  };
  for (const AnalysisCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh analyzer for each row keeps the mesh and error text of one case out of the next.
    MeshAnalyzer analyzer;
    ASSERT_TRUE(c.load(analyzer, folder)) << analyzer.getLastError();
    MeshAnalysis a = analyzer.getAnalysis();
    EXPECT_EQ(a.vertexCount, c.vertices);
    EXPECT_EQ(a.faceCount, c.faces);
    EXPECT_EQ(a.isWatertight, c.watertight);
    EXPECT_EQ(a.isManifold, c.manifold);
    EXPECT_EQ(a.eulerCharacteristic, c.euler);
    EXPECT_EQ(a.genus, c.genus);
    EXPECT_EQ(a.connectedComponents, c.components);
    EXPECT_EQ(a.boundaryLoops, c.loops);
    // Holes and boundary loops are the same count here, so one expected value serves both.
    EXPECT_EQ(a.holeCount, c.loops);
    EXPECT_EQ(a.nonManifoldVertexCount, c.nonManifoldVertices);
    EXPECT_EQ(a.flippedNormalCount, c.flipped);
    // None of these meshes has a refused, degenerate or duplicate face or a loose vertex, so the
    // table has no columns for them.
    EXPECT_EQ(a.skippedFaces, 0);
    EXPECT_EQ(a.degenerateTriangleCount, 0);
    EXPECT_EQ(a.duplicateFaceCount, 0);
    EXPECT_EQ(a.isolatedVertexCount, 0);
  }
}

TEST(MeshAnalyzer, MeasuresTheCube) {
  TempFolder folder("meshfix-measure");
  MeshAnalyzer analyzer;
  ASSERT_TRUE(loadStl(analyzer, folder, reversed(cube())));
  meshfix::MeshStats s = analyzer.getStats();
  // Each of the 12 triangles has 3 edges and each edge is shared by two: 12 * 3 / 2 = 18.
  EXPECT_EQ(s.edgeCount, 18);
  EXPECT_FLOAT_EQ(s.surfaceArea, 6);
  EXPECT_FLOAT_EQ(s.volume, 1);  // absolute, whatever the orientation
  EXPECT_FLOAT_EQ(s.bboxMaxZ, 1);
  EXPECT_FLOAT_EQ(s.dimX, 1);
  EXPECT_EQ(s.boundaryEdges, 0);
  EXPECT_TRUE(s.isTriangleMesh);
}

TEST(MeshAnalyzer, NamesTestShapes) {
  MeshAnalyzer analyzer;
  // Every level splits a triangle into four, so level n has 20 * 4^n faces. A 9 in the name is
  // capped at level 7, which gives 327680 faces.
  ASSERT_TRUE(analyzer.loadTestShape("icosphere9"));
  EXPECT_EQ(analyzer.getFaceCount(), 20 * 16384);  // level 7
  ASSERT_TRUE(analyzer.loadTestShape("icosphere1"));
  EXPECT_EQ(analyzer.getFaceCount(), 80);
  EXPECT_FALSE(analyzer.getStats().isTriangleMesh == false);
  ASSERT_TRUE(analyzer.loadTestShape("torus"));
  EXPECT_FALSE(analyzer.getStats().isTriangleMesh);

  // A failed load also discards the torus loaded just before, so the analyzer ends up with no mesh
  // rather than the old one.
  EXPECT_FALSE(analyzer.loadTestShape("cube"));
  EXPECT_EQ(analyzer.getLastError(), "Unknown shape: cube");
  EXPECT_FALSE(analyzer.isLoaded());
  EXPECT_FALSE(analyzer.loadTestShape("icosphereX"));
  EXPECT_FALSE(analyzer.getLastError().empty());
}

TEST(MeshAnalyzer, WithoutAMeshGivesZeroRecordsAndNoMeshLoaded) {
  MeshAnalyzer analyzer;
  EXPECT_EQ(analyzer.getStats().vertexCount, 0);
  EXPECT_FALSE(analyzer.getAnalysis().isWatertight);
  // Repairing without a mesh returns a zero record and leaves the error text empty. This has to be
  // checked before the calls below, which do set it.
  EXPECT_EQ(analyzer.repair(1e-6f, 1e-10f, 100).facesAfter, 0);
  EXPECT_EQ(analyzer.getLastError(), "");
  EXPECT_EQ(analyzer.getVertexCount(), 0);
  // The lambdas hold the analyzer by reference, so all of them run on the same empty object.
  const std::function<bool()> calls[] = {
      [&] { return analyzer.decimate(10, 0, 0, 0).success; },
      [&] { return analyzer.scale(2); },
      [&] { return analyzer.exportMesh("/tmp/never.stl"); },
      [&] { return analyzer.writeRenderData("/tmp/never.bin"); },
  };
  for (const auto& call : calls) {
    EXPECT_FALSE(call());
    EXPECT_EQ(analyzer.getLastError(), "No mesh loaded");
  }
}

}  // namespace
