#pragma once
// Random boolean cases from a seed, biased to what breaks mesh booleans: coincident, coplanar and touching
// operands, slivers, work far from the origin, tiny rotations, mirrors and stretches, threads, deep trees,
// tangent cylinders and perforated grids. Operands are the kernel's own solids and the families' builders,
// placed by affine maps and combined through the kernel's booleans.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boolean_fuzz/result_checks.h"
#include "kernel.h"

namespace boolean_fuzz {

struct Node {
  enum class Kind { Leaf, Fold, UnionAll };
  Kind kind = Kind::Leaf;
  std::string label;    // a leaf's shape and placement
  kernel::Solid solid;  // a leaf's solid
  Op op = Op::Union;    // a fold's operation: the first child combined with each of the others in turn
  std::vector<Node> children;
};

struct Case {
  std::string kind;
  Node root;
};

Case generate(std::uint64_t seed);

// Readable form of a tree, one line.
std::string describe(const Node& node);

// One boolean: its operands, what the checks found and its result.
struct Step {
  std::vector<kernel::Solid> operands;
  Op op = Op::Union;
  bool unionAll = false;
  std::vector<Finding> findings;
  kernel::Solid result;
};

// Called before each boolean runs, with its operands (so that a case that dies or hangs can be written out),
// and after the kernel returned, before the checks run (so that a hang is put on the kernel or the checks).
struct Progress {
  std::function<void(const std::vector<kernel::Solid>& operands, Op op, bool unionAll)> before;
  std::function<void()> checking;
};

struct Outcome {
  bool failed = false;
  Step failing;              // the first step whose result failed a check
  std::size_t steps = 0;     // booleans run
  std::size_t noOracle = 0;  // steps whose volume had no exact reference
  std::size_t touching = 0;  // steps whose result touches itself within the tolerance
};

Outcome evaluate(const Case& c, const Progress& progress = {});

// One boolean on given solids, run and checked as evaluate does.
Step runStep(const std::vector<kernel::Solid>& operands, Op op, bool unionAll,
             const std::function<void()>& checking = {});

const char* opName(Op op);

}  // namespace boolean_fuzz
