/*
 * Reads how many copies a pattern object makes, each count or grid product held to
 * bounds::kCopies. ownCopies picks the reader by type, and defaults stand in for counts the
 * document leaves out.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "families/families.h"
#include "bounds.h"
#include "readers.h"

namespace pipeline {

std::pair<int, int> gridSize(const json& object, int default_size) {
  const json& g = read::member(object, "grid");
  const int rows = read::integer(g, "rows", default_size), columns = read::integer(g, "columns", default_size);
  bounds::boundedProduct(rows, columns, bounds::kCopies, "grid.rows x grid.columns");
  return {rows, columns};
}

int radialCount(const json& object) {
  const json& g = read::member(object, "grid");
  // `count` wins over `instanceCount`; 6 stands in when both are missing or the result is 0 or
  // less.
  const int n = read::integer(g, "count", read::integer(g, "instanceCount", 6));
  return bounds::bounded(n <= 0 ? 6 : n, bounds::kCopies, "grid.count");
}

const json* olderArray(const json& object) {
  const json& record = read::member(object, "array");
  return read::text(object, "type", "") == "array" && record.is_object() ? &record : nullptr;
}

int olderArrayCount(const json& record) {
  return bounds::bounded(read::integer(record, "count", 0), bounds::kCopies, "array.count");
}

// Without rows or columns a grid copies nothing, an older array without a count nothing either.
double ownCopies(const json& object) {
  const std::string type = read::text(object, "type", "");
  // Asked before the type test below, which would take an older array for a radial one and count
  // its grid instead of its record.
  if (const json* record = olderArray(object)) return std::max(olderArrayCount(*record), 0);
  if (type == "radialArray" || type == "array") return radialCount(object);
  const bool hexagonal = type == "hexagonalGrid";
  if (!hexagonal && type != "rectangularGrid" && type != "grid") return 1;
  const auto [rows, columns] = gridSize(object, hexagonal ? 4 : 3);
  // A hexagonal grid without sizes gives 4 x 4 = 16 copies, the other grids 3 x 3 = 9.
  return rows > 0 && columns > 0 ? static_cast<double>(rows) * columns : 0;
}

}  // namespace pipeline
