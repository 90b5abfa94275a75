#pragma once
// What building an object will cost, reckoned from the document alone before anything is built, so that a
// build past a bound fails at once instead of after its memory is spent: the triangles of its solid with
// those of every solid built for it (a union costs its operands' triangles together, a pattern its copies'),
// and its pieces, the solids at the bottom of its references (a pattern's copies times the pieces of its
// sources, a union the pieces of its operands summed).

#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace pipeline {

using json = nlohmann::json;

struct Cost {
  Cost() = default;
  Cost(double triangles_made, double pieces_made) : triangles(triangles_made), pieces(pieces_made) {}

  double triangles = 0;
  double pieces = 1;
  // What makes the triangles, for the failure past the bound; empty: the object with what it is built from.
  std::string what;
};

// A region of the plane that holds a profile; empty when not known.
struct Box2 {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool known = false;

  static Box2 of(double x0, double y0, double x1, double y1);
  Box2 united(const Box2& other) const;
  Box2 grown(double by) const;
  Box2 scaled(double fx, double fy) const;
  Box2 rotated(double degrees) const;
  Box2 translated(double dx, double dy) const;
};

// The profile of a 2D, text or SVG object, reckoned: its points, rings and box, and the triangles of the
// solids its making builds (a slice's shell).
struct ProfileCost {
  double points = 0, rings = 0;
  Box2 box;
  double triangles = 0;
};

class Estimate {
 public:
  explicit Estimate(int default_segments) : segments_(default_segments) {}

  int segments() const { return segments_; }

  // The cost of building the object vid of document; past bounds::kTriangles or bounds::kCopies it fails
  // with ObjectFailure naming the innermost object past the bound. A missing object costs nothing.
  Cost solid(const json& document, const std::string& vid);
  // The profile of the object vid; types without one have none.
  ProfileCost profile(const json& document, const std::string& vid);
  // The visible objects of a document built one by one (a whole-document build, an included part): their
  // triangles and pieces summed; with skip_failures those that fail are left out, as such a build leaves them.
  Cost visibleObjects(const json& document, bool skip_failures);

  // Past bounds::kIncludes an included part costs nothing here: building it fails.
  bool includesLeft() const;
  // The cost of an included document, its objects reckoned in a walk of their own.
  Cost includedDocument(const json& included);

 private:
  const json* find(const json& document, const std::string& vid);
  // Marks object as in the walk; false when it already is (a reference back into the walk builds nothing)
  // or when references nest past bounds::kReferences (the build fails there itself).
  bool enter(const json& object);
  void leave(const json& object);

  int segments_;
  int includes_ = 0;
  int depth_ = 0;
  std::unordered_map<const json*, std::unordered_map<std::string, const json*>> indexes_;
  std::unordered_map<const json*, Cost> solids_;
  std::unordered_map<const json*, ProfileCost> profiles_;
  // An object whose estimate failed fails again at once.
  std::unordered_map<const json*, std::exception_ptr> failures_;
  std::unordered_set<const json*> walking_;
};

// The distinct vids of a list in their order: a source named twice is built and counted once.
std::vector<std::string> distinctVids(const std::vector<std::string>& vids);

}  // namespace pipeline
