#pragma once
// Upper bounds of what one document may ask for. Past one, the object (or the document) fails with an error
// that names the field, instead of exhausting the memory or the stack.

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel.h"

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
// Copies of one pattern: rows times columns, or the count of a radial pattern; also the copies of a pattern
// multiplied through the patterns it copies (a grid of grids).
constexpr int kCopies = 10000;
// Segments of a circle (of the build and of an object): far above the finest export level (3 x 8192); what a
// count costs is bounded by the triangles below.
constexpr int kSegments = 100000;
// Points of the outlines of one text or SVG object (`_polygons`, all contours together), as many as the
// segments of a circle.
constexpr int kPolygonPoints = 100000;
// Crossings of the outlines one 2D region is computed from (the fill of a text's or SVG's contours, a 2D
// union, difference, intersection or offset; a union of often crossing parts is joined in halves, each half
// a region of its own), counted before they are computed: each then costs about 1.4 KB and 20 us, so a
// region at the bound takes about 700 MB and 12 s.
constexpr long long kCrossings = 500000;
// Triangles of one object: estimated from its segment counts before it is built, counted in a pattern's
// copies before they are made and in the built object (about 200 MB of binary STL).
constexpr long long kTriangles = 4000000;
// Slices of a twisted extrusion.
constexpr int kSlices = 1000;
// Turns of a thread: its length (with the run-outs) over its pitch.
constexpr double kThreadTurns = 1000;
// Characters of a text object's text (its outlines are laid out by the page, at about a millisecond per
// character): far more than an engraving holds, and laid out and built in a few seconds.
constexpr int kTextCharacters = 1000;
// Squares of 0.5 mm that a flat object's plate is refined into (about 350 x 350 mm); a larger plate is
// left unrefined.
constexpr int kRefinedPieces = 500000;

// Magnitude of a number an object takes into geometry (a length, position, angle or factor) and of every
// coordinate of a built object, in mm: the kernel computes exactly only within this range.
constexpr double kMagnitude = 1e9;

// The failure of more triangles than kTriangles, with their count.
class TooManyTriangles : public std::runtime_error {
 public:
  TooManyTriangles(const std::string& message, double count) : std::runtime_error(message), count_(count) {}
  double count() const { return count_; }

 private:
  double count_;
};

// value when it is at most maximum; otherwise an error naming the field.
int bounded(int value, int maximum, const std::string& field);
// The product of two counts, bounded in the same way.
int boundedProduct(int a, int b, int maximum, const std::string& fields);

// Fails when the UTF-8 text has more than kTextCharacters characters, naming the field.
void boundedText(const std::string& text, const std::string& field);

// value when it is at most kMagnitude in size; otherwise an error naming the field.
double withinMagnitude(double value, const std::string& field);
// Fails (TooManyTriangles) when count triangles are more than kTriangles, naming what would make them.
void boundedTriangles(double count, const std::string& what);
// Fails when a built solid has more than kTriangles triangles or a coordinate beyond kMagnitude.
void checkBuilt(const kernel::Solid& solid);

// Fails when the document's values nest deeper than kNesting levels, naming the object or the member that
// does; checked before anything walks the document recursively.
void checkNesting(const nlohmann::json& document);

}  // namespace pipeline::bounds
