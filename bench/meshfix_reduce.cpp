// Native timing of the STL reduction the import worker runs: load, decimate to 100,000 faces, the worker's
// repair steps, export. Usage: meshfix_reduce <input.stl> <output.stl>
#include "mesh_analyzer.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <input.stl> <output.stl>\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
  meshfix::MeshAnalyzer analyzer;
  // step restarts before each stage, while start stays put for the total, which therefore also
  // includes the printing between stages.
  Clock::time_point start = Clock::now(), step = start;
  // The comma operator prints the error and then returns 1; wrong usage returns 2.
  if (!analyzer.loadFromFile(argv[1])) return std::fprintf(stderr, "%s\n", analyzer.getLastError().c_str()), 1;
  std::printf("load      %6.2f s  %d faces\n", seconds(step), analyzer.getFaceCount());
  step = Clock::now();
  // 50002 matches a vertex count: a closed triangle mesh without handles has 2V - 4 faces, so 2 *
  // 50002 - 4 = 100,000.
  meshfix::DecimateResult decimated = analyzer.decimate(50002, 0.1, 15, 0.1);
  if (!decimated.success) return std::fprintf(stderr, "%s\n", analyzer.getLastError().c_str()), 1;
  std::printf("decimate  %6.2f s  %d faces\n", seconds(step), decimated.facesAfter);
  step = Clock::now();
  analyzer.weldVertices(1e-6f);
  // The analysis is asked for after the weld, so removal depends on the welded mesh and is skipped
  // when that is already watertight.
  if (!analyzer.getAnalysis().isWatertight) analyzer.removeDegenerates(1e-10f);
  analyzer.splitVertices();
  analyzer.fillHoles(100);
  analyzer.fixNormals();
  std::printf("repair    %6.2f s  %d faces\n", seconds(step), analyzer.getFaceCount());
  step = Clock::now();
  if (!analyzer.exportMesh(argv[2])) return std::fprintf(stderr, "%s\n", analyzer.getLastError().c_str()), 1;
  std::printf("export    %6.2f s\ntotal     %6.2f s\n", seconds(step), seconds(start));
  return 0;
}
