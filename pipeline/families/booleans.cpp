// "union", "subtract" and "intersect", planned as a tree before any boolean runs: a source that is itself such
// an object, named by no other reference, is folded into the tree of the object that names it (its placement
// and colour carried down to its leaves), so that a chain of subtracts of one base becomes one difference by
// the union of all its cutters, and nested unions and intersections each become one batch.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

using kernel::Solid;

// A planned tree: built solids at its leaves, and batches that each become one fold of the kernel.
struct Term {
  enum class Kind { Leaf, Union, Difference, Intersection };
  Kind kind = Kind::Leaf;
  Solid solid;  // of a leaf
  // Union: its parts. Difference: the base, then the cutters. Intersection: the base, then per folded
  // intersect the union of its tools, each left out when empty (an intersect without tools keeps its base).
  std::vector<Term> operands;
};

Term leaf(Solid solid) {
  Term t;
  t.solid = std::move(solid);
  return t;
}

// How the sources of a folded object show in the tree it was folded into: the placements of the objects
// folded on the way, the innermost first, and the colour of the outermost of them that has one.
struct Frame {
  std::optional<kernel::Affine> placement;
  const json* colour = nullptr;

  Frame inside(const json& object, bool colours) const {
    Frame f = *this;
    if (const std::optional<kernel::Affine> own = placementOf(object)) {
      f.placement = placement ? own->then(*placement) : *own;
    }
    if (colours && !colour && ownColour(object)) f.colour = &object;
    return f;
  }

  Solid applied(Solid solid) const {
    if (placement && !solid.isEmpty()) {
      solid = solid.transformed(*placement);
      bounds::checkBuilt(solid);
    }
    return colour ? applyColorProps(solid, *colour) : solid;
  }
};

bool isEmptyLeaf(const Term& t) { return t.kind == Term::Kind::Leaf && t.solid.isEmpty(); }

class Planner {
 public:
  explicit Planner(BuildContext& context) : context_(context) {}

  // The tree of one union, subtract or intersect object, without its own placement and colour.
  Term plan(const json& object, const Frame& frame) {
    const std::string type = read::text(object, "type", "");
    if (type == "union") return batch(object, "baseObjects", frame);
    const bool subtract = type == "subtract";
    Term base = batch(object, "baseObjects", frame);
    if (base.operands.size() == 1) {
      Term only = std::move(base.operands.front());  // moved out first: it lives in what it replaces
      base = std::move(only);
    }
    Term tools = batch(object, subtract ? "subtractObjects" : "intersectObjects", frame);
    const Term::Kind kind = subtract ? Term::Kind::Difference : Term::Kind::Intersection;
    Term out;
    if (base.kind == kind) {
      // (a - b) - c is a - (b + c), and (a & b) & c is a & b & c.
      out = std::move(base);
    } else {
      out.kind = kind;
      out.operands.push_back(std::move(base));
    }
    if (subtract) {
      for (Term& cutter : tools.operands) out.operands.push_back(std::move(cutter));
    } else {
      out.operands.push_back(std::move(tools));
    }
    return out;
  }

 private:
  // The union of a vid list, each vid once; the parts of unions among them are its parts, empty solids are
  // left out.
  Term batch(const json& object, const char* key, const Frame& frame) {
    Term out;
    out.kind = Term::Kind::Union;
    for (const std::string& vid : distinctVids(read::vidList(object, key))) {
      Term t = source(vid, frame);
      if (t.kind == Term::Kind::Union) {
        for (Term& part : t.operands) out.operands.push_back(std::move(part));
      } else if (!isEmptyLeaf(t)) {
        out.operands.push_back(std::move(t));
      }
    }
    return out;
  }

  Term source(const std::string& vid, const Frame& frame) {
    RamuPipeline& pipeline = context_.pipeline;
    if (const json* object = pipeline.foldableBoolean(context_.document, vid)) {
      Term t;
      pipeline.asObject(vid, [&] { t = plan(*object, frame.inside(*object, pipeline.wantColors())); });
      return t;
    }
    return leaf(frame.applied(pipeline.buildObject(context_.document, vid)));
  }

  BuildContext& context_;
};

Solid evaluate(const Term& t);

std::vector<Solid> evaluated(const std::vector<Term>& terms, std::size_t from) {
  std::vector<Solid> out;
  for (std::size_t i = from; i < terms.size(); ++i) out.push_back(evaluate(terms[i]));
  return out;
}

Solid evaluate(const Term& t) {
  switch (t.kind) {
    case Term::Kind::Leaf:
      return t.solid;
    case Term::Kind::Union:
      return Solid::unionAll(evaluated(t.operands, 0));
    case Term::Kind::Difference:
      return evaluate(t.operands.front()).differenceAll(evaluated(t.operands, 1));
    case Term::Kind::Intersection: {
      const Solid base = evaluate(t.operands.front());
      if (base.isEmpty()) return base;
      std::vector<Solid> parts{base};
      for (Solid& tools : evaluated(t.operands, 1)) {
        if (!tools.isEmpty()) parts.push_back(std::move(tools));
      }
      return Solid::intersectionAll(std::move(parts));
    }
  }
  return Solid();
}

}  // namespace

Solid buildBoolean(BuildContext& context, const std::string&, const json& object) {
  return evaluate(Planner(context).plan(object, Frame()));
}

// Every boolean meets all its operands at once: its cost is theirs together.
Cost estimateBoolean(EstimateContext& context, const std::string& type, const json& object) {
  std::vector<std::string> operands = distinctVids(read::vidList(object, "baseObjects"));
  if (type != "union") {
    const std::vector<std::string> tools =
        distinctVids(read::vidList(object, type == "subtract" ? "subtractObjects" : "intersectObjects"));
    operands.insert(operands.end(), tools.begin(), tools.end());
  }
  return context.together(operands);
}

}  // namespace pipeline
