#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "families/families.h"
#include "bounds.h"
#include "readers.h"

namespace pipeline {
namespace {

// Copies a pattern object makes of each of its sources; 1 for other types.
double ownCopies(const json& object) {
  const std::string type = read::text(object, "type", "");
  if (const json* record = olderArray(object)) return std::max(olderArrayCount(*record), 1);
  if (type == "radialArray" || type == "array") return radialCount(object);
  const bool hexagonal = type == "hexagonalGrid";
  if (!hexagonal && type != "rectangularGrid" && type != "grid") return 1;
  const auto [rows, columns] = gridSize(object, hexagonal ? 4 : 3);
  return rows > 0 && columns > 0 ? static_cast<double>(rows) * columns : 1;
}

bool buildsInItsDocument(const json& object) {
  return !read::text(object, "vid", "").empty() && read::flag(object, "visible", true) &&
         read::text(object, "type", "") != "parameter";
}

// The copies at the bottom of an object's references: its own copies times the most that one of the objects
// it names makes; an included part makes those of every object its document builds. Each object and each
// included document is walked once; a reference back into the walk counts 1.
class NestedCopies {
 public:
  double ofDocument(const json& document, int includes = 0) {
    if (const auto seen = documents_.find(&document); seen != documents_.end()) return seen->second;
    double sum = 0;
    const json& objects = read::member(document, "objects");
    if (objects.is_array()) {
      for (const json& o : objects) {
        if (buildsInItsDocument(o)) sum += of(document, o, 0, includes);
      }
    }
    return documents_[&document] = sum;
  }

  double of(const json& document, const json& object, int depth, int includes) {
    if (read::text(object, "type", "") == "includepart") {
      const json* file = attachmentOf(document, read::text(object, "attachmentVid", ""), "ramu");
      // Deeper includes fail when they are built.
      if (!file || !read::member(*file, "content").is_object() || includes >= bounds::kIncludes) return 1;
      return ofDocument(file->at("content"), includes + 1);
    }
    double most = 1;
    if (depth < bounds::kReferences) {
      for (const auto& [key, value] : object.items()) {
        if (!value.is_array()) continue;
        for (const json& item : value) {
          if (item.is_string()) most = std::max(most, ofVid(document, item.get<std::string>(), depth, includes));
        }
      }
    }
    return ownCopies(object) * most;
  }

 private:
  double ofVid(const json& document, const std::string& vid, int depth, int includes) {
    const json* object = find(document, vid);
    if (!object) return 1;
    if (const auto seen = objects_.find(object); seen != objects_.end()) return seen->second;
    objects_[object] = 1;
    return objects_[object] = of(document, *object, depth + 1, includes);
  }

  // The first object of a vid in its document, from an index made at the document's first lookup.
  const json* find(const json& document, const std::string& vid) {
    auto [index, added] = indexes_.try_emplace(&document);
    if (added) {
      const json& objects = read::member(document, "objects");
      if (objects.is_array()) {
        for (const json& o : objects) index->second.try_emplace(read::text(o, "vid", ""), &o);
      }
    }
    const auto it = vid.empty() ? index->second.end() : index->second.find(vid);
    return it == index->second.end() ? nullptr : it->second;
  }

  std::unordered_map<const json*, std::unordered_map<std::string, const json*>> indexes_;
  std::unordered_map<const json*, double> objects_;
  std::unordered_map<const json*, double> documents_;
};

}  // namespace

std::pair<int, int> gridSize(const json& object, int default_size) {
  const json& g = read::member(object, "grid");
  const int rows = read::integer(g, "rows", default_size), columns = read::integer(g, "columns", default_size);
  bounds::boundedProduct(rows, columns, bounds::kCopies, "grid.rows x grid.columns");
  return {rows, columns};
}

int radialCount(const json& object) {
  const json& g = read::member(object, "grid");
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

double nestedCopies(const json& document, const json& object) { return NestedCopies().of(document, object, 0, 0); }

double includedCopies(const json& included) { return NestedCopies().ofDocument(included); }

}  // namespace pipeline
