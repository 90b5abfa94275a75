// Native in-process timing of one document build for bench/boolean-bench.mjs: reads the tool's build payload
// ({jsonStr, vid, segments}) on standard input and prints one JSON line with the build's time in
// milliseconds and the mesh as the tool's reply carries it ({ms, reply}). Only the build is timed, on every
// core the process may run on or, with --threads N, on at most N threads.
// Usage: boolean_timing [--threads N] < payload.json
#include <chrono>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

#include "base64.h"
#include "cli/large_pages.h"
#include "kernel/parallel.h"
#include "pipeline.h"

int main(int argc, char** argv) {
  pipeline::useLargePages();  // as the tool does
  if (argc == 3 && std::string(argv[1]) == "--threads") {
    kernel::limitThreads(std::stoul(argv[2]));
  } else if (argc != 1) {
    return std::cerr << "usage: boolean_timing [--threads N] < payload.json\n", 2;
  }
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const pipeline::json payload = pipeline::json::parse(input, nullptr, false);
  if (!payload.is_object()) return std::cerr << "boolean_timing: the payload is not a JSON object\n", 2;
  pipeline::RamuPipeline pipe;
  pipe.setDefaultCircularSegments(payload.value("segments", 64));
  try {
    const auto start = std::chrono::steady_clock::now();
    const kernel::Solid solid = pipe.build(payload.value("jsonStr", ""), payload.value("vid", ""));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const kernel::MeshGL mesh = solid.mesh();
    const pipeline::json reply{{"numProp", mesh.numProp},
                               {"vp", pipeline::base64OfFloats(mesh.vertProperties)},
                               {"tv", pipeline::base64OfUint32(mesh.triVerts)}};
    std::cout << pipeline::json{{"ms", ms}, {"reply", reply}}.dump() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "boolean_timing: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
