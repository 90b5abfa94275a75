#pragma once
// The segments 2D regions are computed from (cgal_segments.cpp): shared by the region computation and by the
// profile operations that choose how to join their parts.

#include <vector>

#include "kernel/internal.h"

namespace kernel {

// A segment stored left to right (lower x, then lower y first), counted how often the rings run along it that
// way less how often they run back.
struct CountedSegment {
  Vec2 from, to;
  int count;
};

// The segment from a to b counted `count` times, stored left to right.
CountedSegment counted(Vec2 a, Vec2 b, int count);

// The segments with the pieces of a line that several of them run along merged into one segment each, its
// count the sum of theirs; pieces whose counts cancel are left out.
std::vector<CountedSegment> merged(std::vector<CountedSegment> segments);

// The rings' edges as counted segments, no two overlapping: the pieces of a line that several edges run along
// are one segment each, its count the sum of theirs; pieces whose counts cancel are left out.
std::vector<CountedSegment> countedSegments(const std::vector<WeightedRing>& rings);

// windingRegion of the rings whose counted segments these are, where they are at hand already.
Profile windingRegion(const std::vector<CountedSegment>& segments, Fill fill);

// Pairs of segments that cross or touch beside a shared end, counted among the pairs whose boxes meet:
// Within when at most `limit`, Beyond when more, Unknown when over `box_pairs` pairs of boxes meet first.
enum class Crossings { Within, Beyond, Unknown };
Crossings crossingPairs(const std::vector<CountedSegment>& segments, long long limit, long long box_pairs);

// Pairs of boxes looked at per crossing allowed before a sweep counts the crossings instead: boxes can meet
// far more often than their segments cross (long parallel edges side by side).
constexpr long long kBoxPairsPerCrossing = 32;

// Whether the segments cross more often than four times their count: then a region of them all at once
// costs more than one joined from parts (whose outlines are far shorter than all their edges).
bool crossOften(const std::vector<CountedSegment>& segments);

// Whether no two edges of the ring cross or touch beside the corners they share.
bool isSimple(const Ring& ring);

// Whether the rings form a region the caps and walls can be built on as they stand (Clean): no edge crosses,
// touches or overlaps another but at the corners they share, and where corners lie on one point the region's
// pieces round it lie apart (looked at where moved[k] tells that rounding moved point k, ring after ring, or
// its neighbour), else Broken; Small where besides an edge is shorter than `smallest` or comes closer than
// that to another.
enum class RingState { Clean, Small, Broken };
RingState stateOf(const Profile& profile, const std::vector<bool>& moved, double smallest);

// Whether the segments' boxes hold the points at most `most` times together.
bool fewPointsInBoxes(const std::vector<CountedSegment>& segments, const std::vector<Vec2>& points, long long most);

}  // namespace kernel
