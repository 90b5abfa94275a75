#pragma once
// Upper bounds of what one document may ask for. Past one, the object (or the document) fails with an error
// that names the field, instead of exhausting the memory or the stack.

#include <string>

#include <nlohmann/json.hpp>

namespace pipeline::bounds {

// Levels of nesting of the document's values, of parentheses in an expression and of placeholders that
// read parameters that read parameters.
constexpr int kNesting = 256;
// Parameters solved for one value (each is solved once, but inside a reference cycle again and again).
constexpr long kParameterReadings = 100000;
// Objects built inside one another through their references (a union of a union of ...).
constexpr int kReferences = 256;
// Included parts inside included parts.
constexpr int kIncludes = 16;
// Copies of one pattern: rows times columns, or the count of a radial pattern.
constexpr int kCopies = 10000;
// Segments of a circle (of the build and of an object), slices of a twisted extrusion.
constexpr int kSegments = 1000;
constexpr int kSlices = 1000;
// Turns of a thread: its length (with the run-outs) over its pitch.
constexpr double kThreadTurns = 1000;
// Squares of 0.5 mm that a flat object's plate is refined into (about 350 x 350 mm); a larger plate is
// left unrefined.
constexpr int kRefinedPieces = 500000;

// value when it is at most maximum; otherwise an error naming the field.
int bounded(int value, int maximum, const std::string& field);
// The product of two counts, bounded in the same way.
int boundedProduct(int a, int b, int maximum, const std::string& fields);

// Fails when the document's values nest deeper than kNesting levels, naming the object or the member that
// does; checked before anything walks the document recursively.
void checkNesting(const nlohmann::json& document);

}  // namespace pipeline::bounds
