// Reading and writing files, and the render-data file.
#include "fixtures.h"
#include "mesh_analyzer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

using meshfix::MeshAnalyzer;
using namespace meshfix_test;

// The two halves of the unit square. They run their shared diagonal, (1,0,0) to (0,1,0), in
// opposite directions, so they fit together as they are.
const Triangle kA = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
const Triangle kB = {{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};

TEST(MeshFiles, TellsBinaryFromAsciiStl) {
  TempFolder folder("meshfix-stl-kind");
  MeshAnalyzer analyzer;
  // A binary file whose header begins with "solid" is known by its exact size.
  const std::string binary = binaryStl(cube(), "solid but binary");
  // The size that decides is 84 + 50 * 12 = 684 bytes for the cube's twelve triangles.
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("a.stl", binary)));
  EXPECT_EQ(analyzer.getFaceCount(), 12);
  // One extra byte breaks the size match, so the "solid" header makes the file count as ASCII. No
  // facet is found in it, and the cube from the previous load is gone as well.
  EXPECT_FALSE(analyzer.loadFromFile(folder.put("b.stl", binary + "x")));
  EXPECT_EQ(analyzer.getLastError(), "File read produced empty mesh");
  EXPECT_FALSE(analyzer.isLoaded());

  // Both the file extension and the keywords are in capitals, and neither may matter.
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("c.STL", asciiStl(cube(), true))));
  EXPECT_EQ(analyzer.getFaceCount(), 12);
  EXPECT_TRUE(analyzer.getAnalysis().isWatertight);
}

TEST(MeshFiles, ReadsLongAsciiLinesAndStopsBinaryAtTheEnd) {
  TempFolder folder("meshfix-stl-long");
  MeshAnalyzer analyzer;
  std::string text = asciiStl({kA});
  const std::string padded = "   vertex " + std::string(120, ' ') + "0.000000000000000000000000000000000000000000000001 ";
  // The 15 characters replaced are exactly "   vertex 0 0 0", as asciiStl writes the first corner.
  // The new line runs past 120 characters, and its tiny x value leaves the area at 0.5.
  text.replace(text.find("   vertex 0 0 0"), 15, padded + "0 0");
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("long.stl", text))) << analyzer.getLastError();
  EXPECT_EQ(analyzer.getFaceCount(), 1);
  EXPECT_FLOAT_EQ(analyzer.getStats().surfaceArea, 0.5f);

  // The header promises three triangles, the data holds two.
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("short.stl", binaryStl({kA, kB}, "", 3))));
  EXPECT_EQ(analyzer.getFaceCount(), 2);
  // Six corners are read, but the two on the shared diagonal coincide, which leaves four vertices.
  EXPECT_EQ(analyzer.getVertexCount(), 4);
}

TEST(MeshFiles, OrientsTrianglesAndCountsOnlyRefusedOnes) {
  TempFolder folder("meshfix-stl-orient");
  MeshAnalyzer analyzer;
  // The second triangle runs its shared edge the same way as the first: turned, not dropped.
  Triangle against = {{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("turned.stl", binaryStl({kA, against}))));
  EXPECT_EQ(analyzer.getFaceCount(), 2);
  // Turning a triangle is not reported; the message counts refused faces only.
  EXPECT_EQ(analyzer.getLastError(), "");

  // A second triangle over the same corners, wound either way, would close a two-sided pair: refused.
  for (const Triangle& copy : {kA, reversed({kA})[0]}) {
    // The copy sits in the middle so that kB after it shows the load goes on: kA and kB remain,
    // one face is skipped.
    ASSERT_TRUE(analyzer.loadFromFile(folder.put("twice.stl", binaryStl({kA, copy, kB}))));
    EXPECT_EQ(analyzer.getFaceCount(), 2);
    EXPECT_EQ(analyzer.getStats().skippedFaces, 1);
    // The refused copy is not part of the mesh, so the analysis has no duplicate to find.
    EXPECT_EQ(analyzer.getAnalysis().duplicateFaceCount, 0);
    EXPECT_FALSE(analyzer.getAnalysis().isWatertight);
    // The load succeeds, yet the error text carries a notice. A caller must go by the return
    // value, not by whether the text is empty.
    EXPECT_EQ(analyzer.getLastError(), "1 non-manifold face(s) skipped during import");
  }

  // A third triangle on one edge and a triangle with a repeated corner.
  Triangle third = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Triangle flat = {{{5, 5, 5}, {5, 5, 5}, {6, 5, 5}}};
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("fin.stl", binaryStl({kA, kB, third, flat}))));
  EXPECT_EQ(analyzer.getFaceCount(), 2);
  // Of the two faces that are missing, only the third one on the edge counts as skipped; the
  // triangle with the repeated corner is dropped without being counted.
  EXPECT_EQ(analyzer.getStats().skippedFaces, 1);
  // The edge is still reported although the face that made it non-manifold was left out, so the
  // count has to come from the import and not from the finished mesh.
  EXPECT_EQ(analyzer.getAnalysis().nonManifoldEdgeCount, 1);
  EXPECT_EQ(analyzer.getLastError(), "1 non-manifold face(s) skipped during import");
}

TEST(MeshFiles, ReadsPlyFaces) {
  TempFolder folder("meshfix-ply");
  MeshAnalyzer analyzer;
  const std::string quad =
      "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
      "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 2\n"
      "property list uchar int vertex_indices\nend_header\n"
      "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 0 0 0\n2 2 2 0 0 0\n4 0 1 2 3\n3 0 1 99\n";
  ASSERT_TRUE(analyzer.loadFromFile(folder.put("quad.ply", quad))) << analyzer.getLastError();
  EXPECT_EQ(analyzer.getFaceCount(), 2);  // the quad's fan; the face naming vertex 99 is dropped
  // The vertex at (2,2,2) belongs to no face but stays in the mesh.
  EXPECT_EQ(analyzer.getAnalysis().isolatedVertexCount, 1);
  EXPECT_TRUE(analyzer.colorsDropped());
  ASSERT_TRUE(analyzer.loadTestShape("tetrahedron"));
  // The flag describes the latest load, so a shape without colours clears it.
  EXPECT_FALSE(analyzer.colorsDropped());

  EXPECT_FALSE(analyzer.loadFromFile(folder.put("none.ply", "ply\nformat ascii 1.0\nelement face 0\nend_header\n")));
  EXPECT_EQ(analyzer.getLastError(), "PLY read error: no element with name: vertex");
  // The length is given explicitly because the data holds zero bytes, at which a plain literal
  // would end. FF FF FF 7F is the little-endian list length and the four zeros are all that
  // follows.
  const std::string cut = "ply\nformat binary_little_endian 1.0\nelement vertex 0\nproperty float x\nelement face 1\n"
                          "property list int int vertex_indices\nend_header\n" + std::string("\xff\xff\xff\x7f\0\0\0\0", 8);
  EXPECT_FALSE(analyzer.loadFromFile(folder.put("cut.ply", cut)));  // a list of 2^31 - 1 items in 4 bytes
  EXPECT_EQ(analyzer.getLastError(), "PLY read error: unexpected end of data");
  // An unknown extension is reported as a missing reader, a different message from the one for a
  // known extension whose file cannot be opened.
  EXPECT_FALSE(analyzer.loadFromFile(folder.put("x.pmp", "")));
  EXPECT_EQ(analyzer.getLastError(), "Could not find reader for " + folder.path("x.pmp"));
  EXPECT_FALSE(analyzer.loadFromFile(folder.path("missing.stl")));
  EXPECT_EQ(analyzer.getLastError(), "Failed to open file: " + folder.path("missing.stl"));
}

TEST(MeshFiles, ExportsEveryFormatAndReadsItBack) {
  TempFolder folder("meshfix-export");
  for (const char* name : {"out.stl", "out.ply", "out.obj", "out.off"}) {
    SCOPED_TRACE(name);
    MeshAnalyzer analyzer;
    ASSERT_TRUE(analyzer.loadTestShape("icosphere2"));
    ASSERT_TRUE(analyzer.exportMesh(folder.path(name))) << analyzer.getLastError();
    // A second analyzer does the reading, so the figures come from the file and not from the mesh
    // in memory.
    MeshAnalyzer reader;
    ASSERT_TRUE(reader.loadFromFile(folder.path(name))) << reader.getLastError();
    meshfix::MeshAnalysis a = reader.getAnalysis();
    EXPECT_EQ(a.faceCount, 320);
    // Level 2 has 10 * 16 + 2 = 162 vertices. STL stores 320 * 3 = 960 separate corners, so
    // reading must join equal ones to get back to this number.
    EXPECT_EQ(a.vertexCount, 162);
    EXPECT_TRUE(a.isWatertight);
    EXPECT_EQ(a.flippedNormalCount, 0);
    EXPECT_NEAR(a.volume, analyzer.getStats().volume, 1e-4);
  }
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("tetrahedron"));
  ASSERT_TRUE(analyzer.exportMesh(folder.path("t.stl")));
  const std::string stl = folder.get("t.stl");
  // An 80-byte header, a 4-byte count and 50 bytes for each of the four triangles: 284 bytes.
  EXPECT_EQ(stl.size(), 84u + 50u * 4);
  EXPECT_EQ(stl.substr(0, 27), "Binary STL export from PMP ");
  // A mesh is loaded at this point, so the refusal can only be about the extension.
  for (const char* path : {"t.dat", "t.pmp"}) {
    EXPECT_FALSE(analyzer.exportMesh(folder.path(path)));
    EXPECT_EQ(analyzer.getLastError(), "Could not find writer for " + folder.path(path));
  }
  ASSERT_TRUE(analyzer.loadTestShape("torus"));
  // The torus is made of quads, and the STL export refuses them instead of splitting them.
  EXPECT_FALSE(analyzer.exportMesh(folder.path("quads.stl")));
}

TEST(MeshFiles, WritesRenderData) {
  TempFolder folder("meshfix-render");
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("tetrahedron"));
  ASSERT_TRUE(analyzer.writeRenderData(folder.path("t.bin")));
  // The layout is 8 bytes up front, 24 per vertex and 13 per triangle: 8 + 24 * 4 + 13 * 4 = 156.
  EXPECT_EQ(folder.get("t.bin").size(), 156u);

  // Quads are drawn as two triangles each.
  ASSERT_TRUE(analyzer.loadTestShape("torus"));
  ASSERT_TRUE(analyzer.writeRenderData(folder.path("torus.bin")));
  const std::string torus = folder.get("torus.bin");
  ASSERT_EQ(torus.size(), 8u + 24u * 800 + 13u * 1600);
  // Bytes 4 and 5 are the low end of the little-endian index count, 4800 = 0x12C0. Without the
  // casts the byte C0 would turn negative where char is signed and spoil the result.
  EXPECT_EQ(static_cast<unsigned char>(torus[4]) | static_cast<unsigned char>(torus[5]) << 8, 3 * 1600);
  EXPECT_EQ(analyzer.getFaceCount(), 800);  // the mesh itself keeps its quads

  // Flags: the bowtie's faces all touch its non-manifold vertex and lie on the boundary.
  ASSERT_TRUE(analyzer.loadTestShape("bowtie"));
  ASSERT_TRUE(analyzer.writeRenderData(folder.path("bowtie.bin")));
  const std::string bowtie = folder.get("bowtie.bin");
  ASSERT_EQ(bowtie.size(), 8u + 24u * 7 + 13u * 4);
  // The flags are the last block of the file, one byte per triangle, so the final four bytes
  // belong to the bowtie's four faces. Each has both bits set, 24 in all.
  for (std::size_t f = 0; f < 4; f++) EXPECT_EQ(bowtie[bowtie.size() - 4 + f], 8 | 16);

  EXPECT_FALSE(analyzer.writeRenderData(folder.path("no/such/folder.bin")));
  EXPECT_EQ(analyzer.getLastError(), "Failed to open file for writing: " + folder.path("no/such/folder.bin"));
}

}  // namespace
