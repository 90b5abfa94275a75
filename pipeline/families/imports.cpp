#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "base64.h"
#include "bounds.h"
#include "families/families.h"
#include "pipeline.h"
#include "readers.h"
#include "resolver.h"

namespace pipeline {
namespace {

using kernel::Solid;

constexpr const char* kStatusNames[] = {"NoError",
                                        "NonFiniteVertex",
                                        "NotManifold",
                                        "VertexOutOfBounds",
                                        "PropertiesWrongLength",
                                        "MissingPositionProperties",
                                        "MergeVectorsDifferentLengths",
                                        "MergeIndexOutOfBounds",
                                        "TransformWrongLength",
                                        "RunIndexWrongLength",
                                        "FaceIDWrongLength",
                                        "InvalidConstruction",
                                        "ResultTooLarge",
                                        "InvalidTangents",
                                        "Cancelled"};

const char* statusName(kernel::MeshStatus status) {
  const auto code = static_cast<std::size_t>(status);
  return code < std::size(kStatusNames) ? kStatusNames[code] : "Unknown";
}

// Log lines go to standard error: standard output carries the tool's reply.
template <class... Args>
void log(const char* format, Args... args) {
  std::fprintf(stderr, format, args...);
  std::fputc('\n', stderr);
}

// Corners that agree to 0.00001 mm are one vertex; the first one met gives the position.
struct VertexMerger {
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::uint32_t> index;
  std::vector<kernel::Vec3> vertices;

  static std::int32_t key(float v) { return static_cast<std::int32_t>(std::llround(static_cast<double>(v) * 100000)); }

  std::uint32_t add(float x, float y, float z) {
    const auto [it, added] = index.try_emplace({key(x), key(y), key(z)}, static_cast<std::uint32_t>(vertices.size()));
    if (added) vertices.push_back({x, y, z});
    return it->second;
  }
};

float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (int k = 3; k >= 0; --k) word = (word << 8) | bytes[at + k];
  float value = 0;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

std::uint32_t triangleCount(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t count = 0;
  for (int k = 3; k >= 0; --k) count = (count << 8) | bytes[80 + k];
  return count;
}

Solid binaryStl(const std::vector<std::uint8_t>& bytes) {
  const std::uint32_t count = triangleCount(bytes);
  const std::size_t expected = 84 + 50 * static_cast<std::size_t>(count);
  if (expected > bytes.size()) {
    log("[Torvane STL] REJECTED: binary size mismatch (%zu < %zu expected for %u tris)", bytes.size(), expected, count);
    return Solid();
  }
  VertexMerger merger;
  std::vector<kernel::Triangle> triangles;
  triangles.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 84 + 50 * static_cast<std::size_t>(i) + 12;
    kernel::Triangle t{};
    for (int k = 0; k < 3; ++k) {
      t[k] = merger.add(floatAt(bytes, at + 12 * k), floatAt(bytes, at + 12 * k + 4), floatAt(bytes, at + 12 * k + 8));
    }
    triangles.push_back(t);
  }
  const std::size_t vertex_count = merger.vertices.size();
  kernel::MeshStatus status{};
  Solid solid = Solid::fromImportedMesh(std::move(merger.vertices), std::move(triangles), status);
  if (status != kernel::MeshStatus::NoError) {
    log("[Torvane STL] FAILED: Manifold status=%d (%s), numVert=%zu, numTri=%u, size=%zu bytes, triCount=%u",
        static_cast<int>(status), statusName(status), vertex_count, count, bytes.size(), count);
    return Solid();
  }
  log("[Torvane STL] OK: %u tris -> %zu verts (dedup) -> manifold", count, vertex_count);
  return solid;
}

// The page's rule: a header that does not begin with "solid" (after blanks, in any case) marks a binary file;
// one that does is still binary when the size matches its triangle count exactly, as many exporters write.
bool isBinaryStl(const std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kSolid = "solid";
  const auto header_end = std::find(bytes.begin(), bytes.begin() + 80, 0);
  // The blanks JavaScript's trim drops among byte values: tab to carriage return, space, no-break space.
  const auto text = std::find_if(bytes.begin(), header_end, [](std::uint8_t b) {
    return !((b >= 9 && b <= 13) || b == 32 || b == 160);
  });
  const bool solid_header =
      header_end - text >= static_cast<std::ptrdiff_t>(kSolid.size()) &&
      std::equal(kSolid.begin(), kSolid.end(), text, [](char s, std::uint8_t b) { return s == std::tolower(b); });
  return !solid_header || 84 + 50 * static_cast<std::size_t>(triangleCount(bytes)) == bytes.size();
}

Solid textStl(const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  VertexMerger merger;
  std::vector<std::uint32_t> corners;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::size_t at = text.find_first_not_of(" \t\r", start);
    if (at < end && text.compare(at, 6, "vertex") == 0) {
      double x = 0, y = 0, z = 0;
      // Scanned as a line of its own: sscanf measures the whole text it is given, every line again.
      const std::string line = text.substr(at + 6, end - at - 6);
      std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z);
      corners.push_back(merger.add(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    }
    start = end + 1;
  }
  std::vector<kernel::Triangle> triangles;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) triangles.push_back({corners[i], corners[i + 1], corners[i + 2]});
  const auto count = static_cast<unsigned>(triangles.size());
  const std::size_t vertex_count = merger.vertices.size();
  kernel::MeshStatus status{};
  Solid solid = Solid::fromImportedMesh(std::move(merger.vertices), std::move(triangles), status);
  if (status != kernel::MeshStatus::NoError) {
    log("[Torvane STL] FAILED (ASCII): Manifold status=%d (%s), numVert=%zu, numTri=%u, size=%zu bytes",
        static_cast<int>(status), statusName(status), vertex_count, count, bytes.size());
    return Solid();
  }
  log("[Torvane STL] OK (ASCII): %u tris, %zu verts (dedup) -> manifold", count, vertex_count);
  return solid;
}

Solid meshes(BuildContext& context, const json& object) {
  if (!read::member(object, "attachmentVids").is_array()) return Solid();
  std::vector<Solid> parts;
  for (const std::string& vid : read::vidList(object, "attachmentVids")) {
    const json* file = attachmentOf(context.document, vid, "model/stl");
    if (!file) continue;
    const std::vector<std::uint8_t> bytes = base64DecodeLenient(read::text(*file, "content", ""));
    parts.push_back(ramuStlBufferToManifold(bytes, context.pipeline.defaultCircularSegments()));
  }
  return Solid::unionAll(std::move(parts));
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A text that is not yet an expression is made one.
json asExpression(const json& value) {
  if (!value.is_string()) return value;
  const std::string& text = value.get_ref<const std::string&>();
  return isBlank(text) || text.front() == '=' ? value : json("= " + text);
}

// The part values go, in order, to the included document's important parameters, most important first;
// texts are expressions over the including document's parameters.
void applyPartValues(json& included, const json& values, const json& including) {
  json& objects = included["objects"];
  if (!values.is_array() || !objects.is_array()) return;
  std::vector<json*> important;
  for (json& o : objects) {
    const json& info = read::member(o, "info");
    if (read::text(o, "type", "") == "parameter" && info.is_object() && read::integer(info, "isimportant", 0) > 0) {
      important.push_back(&o);
    }
  }
  std::stable_sort(important.begin(), important.end(), [](const json* a, const json* b) {
    return read::integer(read::member(*a, "info"), "isimportant", 0) > read::integer(read::member(*b, "info"), "isimportant", 0);
  });
  for (std::size_t i = 0; i < std::min(values.size(), important.size()); ++i) {
    if (values[i].is_null()) continue;
    json value = values[i];
    if (value.is_string()) {
      value = asExpression(resolveValue(including, asExpression(value)));
      value = resolveValue(included, value);
    }
    json& parameter = *important[i];
    if (!parameter["value"].is_object()) parameter["value"] = json::object();
    parameter["value"]["value"] = value;
  }
}

Solid includedPart(BuildContext& context, const json& object) {
  const json* file = attachmentOf(context.document, read::text(object, "attachmentVid", ""), "ramu");
  if (!file || !read::member(*file, "content").is_object()) return Solid();
  json included = file->at("content");
  if (included.contains("objects")) applyPartValues(included, read::member(object, "partvalues"), context.document);
  resolveDocumentExpressions(included);
  resolveDropdownTexts(included);
  // Included parts of included parts multiply: bounded before any is built.
  const double copies = includedCopies(included);
  if (copies > bounds::kCopies) {
    std::ostringstream message;
    message.precision(0);
    message << std::fixed << "copies through included parts: " << copies << " is more than " << bounds::kCopies;
    throw std::runtime_error(message.str());
  }
  return context.pipeline.buildIncludedDocument(included);
}

}  // namespace

const json* attachmentOf(const json& document, const std::string& vid, const char* filetype) {
  const json& attachments = read::member(document, "attachments");
  if (vid.empty() || !attachments.is_array()) return nullptr;
  for (const json& a : attachments) {
    if (read::text(a, "vid", "") == vid && read::text(a, "filetype", "") == filetype) return &a;
  }
  return nullptr;
}

Solid ramuStlBufferToManifold(const std::vector<std::uint8_t>& bytes, int /*segments*/) {
  if (bytes.size() < 84) {
    log("[Torvane STL] REJECTED: buffer too small (%zu bytes)", bytes.size());
    return Solid();
  }
  return isBinaryStl(bytes) ? binaryStl(bytes) : textStl(bytes);
}

Solid buildImport(BuildContext& context, const std::string& type, const json& object) {
  return type == "polygons" ? meshes(context, object) : includedPart(context, object);
}

}  // namespace pipeline
