// The repair steps, decimation and scaling.
#include "fixtures.h"
#include "mesh_analyzer.h"
#include "temp_folder.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using meshfix::MeshAnalyzer;
using namespace meshfix_test;

// Goes through an STL file, so the importer's rules apply before any step runs: equal corners are
// joined and faces that do not fit are refused. Tests that need near copies must therefore shift a
// corner slightly.
bool load(MeshAnalyzer& analyzer, const TempFolder& folder, const std::vector<Triangle>& triangles) {
  return analyzer.loadFromFile(folder.put("mesh.stl", binaryStl(triangles)));
}

TEST(MeshSteps, WeldsCornersWithinEpsilonOnly) {
  TempFolder folder("meshfix-weld");
  MeshAnalyzer analyzer;
  Triangle a = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  // The first corner is one float step, about 1.2e-7, beyond a's corner at (1,0,0). The importer
  // joins exact matches only, so six corners become five vertices.
  Triangle b = {{{std::nextafter(1.0f, 2.0f), 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  ASSERT_TRUE(load(analyzer, folder, {a, b}));
  EXPECT_EQ(analyzer.getVertexCount(), 5);
  // The gap is well under 1e-6, so the two corners merge.
  meshfix::WeldResult weld = analyzer.weldVertices(1e-6f);
  EXPECT_EQ(weld.verticesBefore, 5);
  EXPECT_EQ(weld.verticesAfter, 4);
  EXPECT_EQ(weld.verticesMerged, 1);
  EXPECT_EQ(weld.facesAfter, 2);
  // With the corner merged the triangles share their diagonal, and the square has a single
  // outline.
  EXPECT_EQ(analyzer.getAnalysis().boundaryLoops, 1);

  // Welding a sliver's corners together drops it as degenerate.
  Triangle sliver = {{{3, 0, 0}, {3.00001f, 0, 0}, {3, 1, 0}}};
  ASSERT_TRUE(load(analyzer, folder, {a, sliver}));
  // The sliver's short side is about 1e-5, below this epsilon, so two of its corners become one.
  weld = analyzer.weldVertices(1e-3f);
  EXPECT_EQ(weld.degenerateFaces, 1);
  EXPECT_EQ(weld.facesRemoved, 1);
}

TEST(MeshSteps, RemovesDuplicateThenDegenerateFacesAndTheCornersLeftWithoutFace) {
  TempFolder folder("meshfix-degenerate");
  MeshAnalyzer analyzer;
  Triangle a = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  // Its back, one corner a float step away: welding makes it a copy of a turned the other way.
  Triangle nearBack = {{{0, 0, 0}, {0, 1, 0}, {std::nextafter(1.0f, 2.0f), 0, 0}}};
  // Its sides of about 1e-5 are longer than the weld epsilon of 1e-6, so it survives the weld and
  // is left for the degenerate step, with an area of only about 5e-11.
  Triangle tiny = {{{5, 0, 0}, {5.00001f, 0, 0}, {5, 0.00001f, 0}}};
  ASSERT_TRUE(load(analyzer, folder, {a, nearBack, tiny}));
  // Welding brings the two faces onto the same corners but keeps both; removing duplicates is the
  // next step's work.
  ASSERT_EQ(analyzer.weldVertices(1e-6f).facesAfter, 3);
  EXPECT_EQ(analyzer.getAnalysis().duplicateFaceCount, 1);
  EXPECT_EQ(analyzer.getAnalysis().degenerateTriangleCount, 1);
  // A threshold of 0 still removes the tiny face although its area is above zero, so 0 does not
  // ask for a test against exactly zero.
  meshfix::RemoveDegeneratesResult removed = analyzer.removeDegenerates(0);
  EXPECT_EQ(removed.facesBefore, 3);
  EXPECT_EQ(removed.duplicateRemoved, 1);
  EXPECT_EQ(removed.degenerateRemoved, 1);
  // These are the tiny face's corners. The duplicate leaves none behind, because a still uses all
  // of its corners.
  EXPECT_EQ(removed.isolatedVerticesRemoved, 3);
  EXPECT_EQ(removed.facesAfter, 1);
  meshfix::MeshAnalysis after = analyzer.getAnalysis();
  EXPECT_EQ(after.vertexCount, 3);
  EXPECT_EQ(after.isolatedVertexCount, 0);
  // The corners near x = 5 must be gone from the vertices too, or the box would still reach that
  // far.
  EXPECT_FLOAT_EQ(after.bboxMaxX, 1);
}

TEST(MeshSteps, SplitsNonManifoldVertices) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("bowtie"));
  meshfix::SplitVerticesResult split = analyzer.splitVertices();
  EXPECT_EQ(split.nonManifoldVerticesFound, 1);
  // The vertex joins two fans, so one copy is enough to give each its own: 7 + 1 = 8.
  EXPECT_EQ(split.verticesAdded, 1);
  EXPECT_EQ(split.verticesAfter, 8);
  EXPECT_EQ(split.facesAfter, 4);
  EXPECT_EQ(analyzer.getAnalysis().nonManifoldVertexCount, 0);
  // A second run finds nothing, which shows that the split is complete.
  EXPECT_EQ(analyzer.splitVertices().nonManifoldVerticesFound, 0);
}

TEST(MeshSteps, FillsHolesUpToTheLimit) {
  TempFolder folder("meshfix-holes");
  MeshAnalyzer analyzer;
  ASSERT_TRUE(load(analyzer, folder, openBox()));
  // The opening has four edges, one more than the limit. It still counts as found, but is skipped
  // and the mesh stays as it is for the next call.
  meshfix::FillHolesResult holes = analyzer.fillHoles(3);
  EXPECT_EQ(holes.holesFound, 1);
  EXPECT_EQ(holes.holesSkipped, 1);
  EXPECT_EQ(holes.facesAdded, 0);
  holes = analyzer.fillHoles(100);
  EXPECT_EQ(holes.holesFilled, 1);
  // A hole with n edges takes n - 2 triangles when no vertex is added: 4 - 2 = 2.
  EXPECT_EQ(holes.facesAdded, 2);
  meshfix::MeshAnalysis a = analyzer.getAnalysis();
  EXPECT_TRUE(a.isWatertight);
  EXPECT_EQ(a.genus, 0);
  EXPECT_EQ(a.flippedNormalCount, 0);

  // The boundary of a lone triangle is no hole: closing it would lay a second face over the same corners.
  ASSERT_TRUE(load(analyzer, folder, {cube()[0]}));
  holes = analyzer.fillHoles(100);
  EXPECT_EQ(holes.holesFound, 1);
  EXPECT_EQ(holes.holesFailed, 1);
  EXPECT_EQ(holes.facesAdded, 0);
}

// An 8 x 8 plate of unit squares without a U of ten of them: no corner of the U's outline sees all of it, so a
// fan from any corner folds over the plate.
std::vector<Triangle> plateWithU() {
  // Four squares form the bar at y = 2, and three more stand on each end, at x = 2 and x = 5.
  auto inU = [](int x, int y) { return (y == 2 && x >= 2 && x <= 5) || ((x == 2 || x == 5) && y >= 3 && y <= 5); };
  std::vector<Triangle> triangles;
  for (int x = 0; x < 8; x++) {
    for (int y = 0; y < 8; y++) {
      if (inU(x, y)) continue;
      // The corners run anticlockwise seen from above, so all triangles face +z and neighbouring
      // squares agree along their common edge.
      Corner a = {float(x), float(y), 0}, b = {float(x + 1), float(y), 0}, c = {float(x + 1), float(y + 1), 0}, d = {float(x), float(y + 1), 0};
      triangles.push_back({a, b, c});
      triangles.push_back({a, c, d});
    }
  }
  return triangles;
}

TEST(MeshSteps, FillsAConcaveHoleWithoutFoldingOver) {
  TempFolder folder("meshfix-concave");
  MeshAnalyzer analyzer;
  ASSERT_TRUE(load(analyzer, folder, plateWithU()));
  // One loop is the plate's outer rim, the other the outline of the U.
  ASSERT_EQ(analyzer.getAnalysis().boundaryLoops, 2);
  // The limit has to lie between the two lengths; at 32 or more the rim would be closed as well.
  meshfix::FillHolesResult holes = analyzer.fillHoles(30);  // the U has 22 edges, the rim 32
  EXPECT_EQ(holes.holesFilled, 1);
  EXPECT_EQ(holes.holesSkipped, 1);
  EXPECT_EQ(holes.facesAdded, 20);
  EXPECT_FALSE(CGAL::Polygon_mesh_processing::does_self_intersect(analyzer.mesh()));
  // The plate covers 54 units and the U 10. A fill that folded over the plate would cover some of
  // it twice and push the area above 64.
  EXPECT_FLOAT_EQ(analyzer.getStats().surfaceArea, 64);
}

TEST(MeshSteps, TurnsClosedInsideOutShellsOnly) {
  TempFolder folder("meshfix-normals");
  MeshAnalyzer analyzer;
  ASSERT_TRUE(load(analyzer, folder, reversed(cube())));
  meshfix::FixNormalsResult fixed = analyzer.fixNormals();
  EXPECT_EQ(fixed.totalComponents, 1);
  EXPECT_EQ(fixed.componentsFlipped, 1);
  EXPECT_EQ(fixed.facesFlipped, 12);
  EXPECT_EQ(analyzer.getAnalysis().flippedNormalCount, 0);

  ASSERT_TRUE(load(analyzer, folder, reversed(openBox())));
  fixed = analyzer.fixNormals();
  // An open shell encloses nothing, so it has no inside to judge by and is left as it is, even
  // though this one was reversed.
  EXPECT_EQ(fixed.skippedOpen, 1);
  EXPECT_EQ(fixed.componentsFlipped, 0);
}

TEST(MeshSteps, RepairsAnOpenInsideOutBox) {
  TempFolder folder("meshfix-repair");
  MeshAnalyzer analyzer;
  ASSERT_TRUE(load(analyzer, folder, reversed(openBox())));
  // The order inside the repair matters: the hole must be filled before the normals are fixed,
  // because an open shell would be skipped there. Ten faces plus two for the opening make twelve,
  // and then the closed box is turned.
  meshfix::RepairResult repaired = analyzer.repair(1e-6f, 1e-10f, 100);
  EXPECT_EQ(repaired.facesBefore, 10);
  EXPECT_EQ(repaired.facesAfter, 12);
  EXPECT_EQ(repaired.fillHoles.holesFilled, 1);
  EXPECT_EQ(repaired.fixNormals.componentsFlipped, 1);
  meshfix::MeshAnalysis a = analyzer.getAnalysis();
  EXPECT_TRUE(a.isWatertight);
  EXPECT_EQ(a.flippedNormalCount, 0);
  EXPECT_FLOAT_EQ(a.volume, 1);
}

TEST(MeshSteps, DecimatesTowardsTheTargetWithinBounds) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("icosphere5"));
  // Four vertices are the fewest a closed triangle mesh can have, so a target of 3 is refused.
  EXPECT_EQ(analyzer.decimate(3, 0, 0, 0).success, false);
  EXPECT_EQ(analyzer.getLastError(), "Target vertex count must be at least 4");
  // A target above the present 10 * 4^5 + 2 = 10242 vertices is no error; the mesh is returned as
  // it was.
  meshfix::DecimateResult unchanged = analyzer.decimate(20000, 0, 0, 0);
  EXPECT_TRUE(unchanged.success);
  EXPECT_EQ(unchanged.verticesAfter, 10242);

  // Taken before the mesh is reduced, because both volume checks further down compare against it.
  const float sphere = analyzer.getStats().volume;
  meshfix::DecimateResult result = analyzer.decimate(2000, 0.1, 15, 0.1);
  ASSERT_TRUE(result.success) << analyzer.getLastError();
  EXPECT_EQ(result.verticesBefore, 10242);
  EXPECT_EQ(result.verticesAfter, 2000);
  // A closed triangle mesh of genus 0 has 2V - 4 faces: 2 * 2000 - 4 = 3996.
  EXPECT_EQ(result.facesAfter, 3996);
  meshfix::MeshAnalysis a = analyzer.getAnalysis();
  EXPECT_TRUE(a.isWatertight);
  EXPECT_TRUE(a.isManifold);
  EXPECT_EQ(a.genus, 0);
  EXPECT_NEAR(a.volume, sphere, 0.01 * sphere);
  EXPECT_FALSE(CGAL::Polygon_mesh_processing::does_self_intersect(analyzer.mesh()));

  // A tight distance bound stops the collapses long before the target.
  ASSERT_TRUE(analyzer.loadTestShape("icosphere3"));
  result = analyzer.decimate(4, 0, 0, 0.001);
  ASSERT_TRUE(result.success);
  EXPECT_GT(result.verticesAfter, 100);
  // The reference is the finer level 5 sphere, so the tolerance must also cover the volume that
  // level 3 lacks from the start.
  EXPECT_NEAR(analyzer.getStats().volume, sphere, 0.05 * sphere);

  // Quads are triangulated first.
  ASSERT_TRUE(analyzer.loadTestShape("torus"));
  // With the other arguments at 0 the target is met exactly, so a zero switches a bound off and
  // does not forbid all change.
  result = analyzer.decimate(400, 0, 0, 0);
  EXPECT_EQ(result.facesBefore, 1600);
  EXPECT_EQ(result.verticesAfter, 400);
  EXPECT_EQ(analyzer.getAnalysis().genus, 1);
}

TEST(MeshSteps, Scales) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("tetrahedron"));
  const float volume = analyzer.getStats().volume;
  // The refused call must leave the mesh untouched, or the factor of 8 = 2^3 below would not hold.
  EXPECT_FALSE(analyzer.scale(0));
  EXPECT_EQ(analyzer.getLastError(), "Scale factor must be positive");
  ASSERT_TRUE(analyzer.scale(2));
  EXPECT_FLOAT_EQ(analyzer.getStats().volume, 8 * volume);
}

}  // namespace
