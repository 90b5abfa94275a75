/*
 * Saves one boolean as a line of JSON and reads it back, so that it can run again without building
 * the case's tree. Operand meshes are stored as plain vertex and triangle arrays, and reading
 * rebuilds each solid from them through fromMesh. The result isn't stored, so a step read back
 * holds a default one.
 */
#include "boolean_fuzz/case_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace boolean_fuzz {
namespace {

using nlohmann::json;

// Inverts opName by trying each operation, so both share one spelling; a new Op must join this
// list, or files naming it cannot be read.
Op opNamed(const std::string& name) {
  for (Op op : {Op::Union, Op::Difference, Op::Intersection}) {
    if (name == opName(op)) return op;
  }
  throw std::runtime_error("unknown operation " + name);
}

}  // namespace

void writeCaseFile(const std::string& path, const CaseFile& file) {
  json operands = json::array();
  for (const kernel::Solid& s : file.step.operands) {
    json vertices = json::array(), triangles = json::array();
    for (const kernel::Vec3& p : s.vertices()) vertices.push_back({p.x, p.y, p.z});
    for (const kernel::Triangle& t : s.triangles()) triangles.push_back({t[0], t[1], t[2]});
    operands.push_back({{"vertices", vertices}, {"triangles", triangles}});
  }
  json findings = json::array();
  for (const Finding& f : file.step.findings) findings.push_back({{"kind", f.kind}, {"detail", f.detail}});
  // For a unionAll this name replaces the operation's, so op itself is not kept; readCaseFile sets
  // it back to Union.
  const json out{{"seed", file.seed},        {"kind", file.kind},
                 {"case", file.description}, {"op", file.step.unionAll ? "unionAll" : opName(file.step.op)},
                 {"findings", findings},     {"operands", operands}};
  std::ofstream stream(path);
  stream << out.dump() << "\n";
  if (!stream) throw std::runtime_error("cannot write " + path);
}

CaseFile readCaseFile(const std::string& path) {
  std::ifstream stream(path);
  if (!stream) throw std::runtime_error("cannot read " + path);
  const json in = json::parse(stream);
  CaseFile file;
  // at throws on a missing key, so an incomplete file is refused rather than filled with defaults.
  file.seed = in.at("seed").get<std::uint64_t>();
  file.kind = in.at("kind").get<std::string>();
  file.description = in.at("case").get<std::string>();
  const std::string op = in.at("op").get<std::string>();
  file.step.unionAll = op == "unionAll";
  file.step.op = file.step.unionAll ? Op::Union : opNamed(op);
  for (const json& f : in.at("findings")) file.step.findings.push_back({f.at("kind"), f.at("detail")});
  for (const json& o : in.at("operands")) {
    std::vector<kernel::Vec3> vertices;
    std::vector<kernel::Triangle> triangles;
    for (const json& p : o.at("vertices")) vertices.push_back({p.at(0), p.at(1), p.at(2)});
    for (const json& t : o.at("triangles")) triangles.push_back({t.at(0), t.at(1), t.at(2)});
    file.step.operands.push_back(kernel::Solid::fromMesh(std::move(vertices), std::move(triangles)));
  }
  return file;
}

}  // namespace boolean_fuzz
