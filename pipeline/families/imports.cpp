#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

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

// Corners that agree to 0.00001 mm are one vertex; the first one met gives the position and vertices are
// numbered as they are first met. A corner that is no finite number or lies beyond bounds::kMagnitude fails,
// naming its triangle; within it the key is exact. Vertices are found by their keys in an open-addressed
// table kept at most half full.
class VertexMerger {
 public:
  std::vector<kernel::Vec3> vertices;

  explicit VertexMerger(std::size_t expected_vertices) {
    std::size_t size = 16;
    while (size < 2 * expected_vertices) size *= 2;
    slots_.assign(size, kEmpty);
  }

  std::uint32_t add(float x, float y, float z, std::size_t triangle) {
    const Key k{key(x, triangle), key(y, triangle), key(z, triangle)};
    if (2 * (keys_.size() + 1) > slots_.size()) grow();
    std::size_t slot = slotOf(k);
    for (; slots_[slot] != kEmpty; slot = (slot + 1) & (slots_.size() - 1)) {
      if (same(keys_[slots_[slot]], k)) return slots_[slot];
    }
    slots_[slot] = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back(k);
    vertices.push_back({x, y, z});
    return slots_[slot];
  }

 private:
  using Key = std::array<std::int64_t, 3>;
  static constexpr std::uint32_t kEmpty = 0xffffffff;

  // Compared in place: the array's operator== calls memcmp for each probe.
  static bool same(const Key& a, const Key& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

  static std::int64_t key(float v, std::size_t triangle) {
    if (!std::isfinite(v)) throw std::runtime_error("triangle " + std::to_string(triangle) + ": a corner is no finite number");
    if (!(std::fabs(v) <= bounds::kMagnitude)) bounds::withinMagnitude(v, "triangle " + std::to_string(triangle));
    return std::llround(static_cast<double>(v) * 100000);
  }

  std::size_t slotOf(const Key& k) const {
    std::uint64_t h = 0;
    for (const std::int64_t part : k) {
      h = (h ^ static_cast<std::uint64_t>(part)) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }

  void grow() {
    slots_.assign(2 * slots_.size(), kEmpty);
    for (std::uint32_t i = 0; i < keys_.size(); ++i) {
      std::size_t slot = slotOf(keys_[i]);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = i;
    }
  }

  std::vector<Key> keys_;
  std::vector<std::uint32_t> slots_;
};

float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (int k = 3; k >= 0; --k) word = (word << 8) | bytes[at + k];
  float value = 0;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

std::uint32_t triangleCount(const std::uint8_t* header) {
  std::uint32_t count = 0;
  for (int k = 3; k >= 0; --k) count = (count << 8) | header[80 + k];
  return count;
}

std::size_t binarySize(std::uint32_t count) { return 84 + 50 * static_cast<std::size_t>(count); }

// The page's rule: a header that does not begin with "solid" (after blanks, in any case) marks a binary file;
// one that does is still binary when the size matches its triangle count exactly, as many exporters write.
bool isBinaryStl(const std::uint8_t* header, std::size_t size) {
  constexpr std::string_view kSolid = "solid";
  const std::uint8_t* header_end = std::find(header, header + 80, 0);
  // The blanks JavaScript's trim drops among byte values: tab to carriage return, space, no-break space.
  const std::uint8_t* text = std::find_if(header, header_end, [](std::uint8_t b) {
    return !((b >= 9 && b <= 13) || b == 32 || b == 160);
  });
  const bool solid_header =
      header_end - text >= static_cast<std::ptrdiff_t>(kSolid.size()) &&
      std::equal(kSolid.begin(), kSolid.end(), text, [](char s, std::uint8_t b) { return s == std::tolower(b); });
  return !solid_header || binarySize(triangleCount(header)) == size;
}

// Counts the lines that begin with "vertex" (after blanks), fed a text in pieces.
class VertexLines {
 public:
  void feed(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const char c = static_cast<char>(bytes[i]);
      if (c == '\n') {
        matched_ = 0;
        continue;
      }
      if (matched_ < 0) continue;
      if (matched_ == 0 && (c == ' ' || c == '\t' || c == '\r')) continue;
      if (c != kWord[matched_]) {
        matched_ = -1;
        continue;
      }
      if (++matched_ == 6) {
        ++lines_;
        matched_ = -1;
      }
    }
  }
  std::size_t lines() const { return lines_; }

 private:
  static constexpr const char* kWord = "vertex";
  int matched_ = 0;  // letters of "vertex" matched on this line; -1: not such a line
  std::size_t lines_ = 0;
};

// Fails for a file shorter than an STL header, a binary one shorter than its triangle count claims and one
// without triangles (triangles_of_text: a text file's vertex lines over three).
void checkStl(std::size_t size, const std::uint8_t* header, std::size_t triangles_of_text) {
  if (size < 84) throw std::runtime_error("an STL file of " + std::to_string(size) + " bytes is shorter than its 84-byte header");
  const bool binary = isBinaryStl(header, size);
  const std::uint32_t count = triangleCount(header);
  if (binary && binarySize(count) > size) {
    char text[160];
    std::snprintf(text, sizeof text, "binary size mismatch (%zu < %zu expected for %u tris)", size, binarySize(count), count);
    throw std::runtime_error(text);
  }
  if ((binary ? count : triangles_of_text) == 0) throw std::runtime_error("an STL file without triangles");
}

Solid importedMesh(std::vector<kernel::Vec3> vertices, std::vector<kernel::Triangle> triangles) {
  const std::size_t vertex_count = vertices.size(), triangle_count = triangles.size();
  kernel::MeshStatus status{};
  Solid solid = Solid::fromImportedMesh(std::move(vertices), std::move(triangles), status);
  if (status != kernel::MeshStatus::NoError) {
    char text[200];
    std::snprintf(text, sizeof text, "no closed mesh: Manifold status=%d (%s), numVert=%zu, numTri=%zu",
                  static_cast<int>(status), statusName(status), vertex_count, triangle_count);
    throw std::runtime_error(text);
  }
  return solid;
}

Solid binaryStl(const std::vector<std::uint8_t>& bytes) {
  const std::uint32_t count = triangleCount(bytes.data());
  // A closed mesh has about half as many vertices as triangles.
  VertexMerger merger(count / 2);
  std::vector<kernel::Triangle> triangles;
  triangles.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 84 + 50 * static_cast<std::size_t>(i) + 12;
    kernel::Triangle t{};
    for (int k = 0; k < 3; ++k) {
      t[k] = merger.add(floatAt(bytes, at + 12 * k), floatAt(bytes, at + 12 * k + 4), floatAt(bytes, at + 12 * k + 8), i);
    }
    triangles.push_back(t);
  }
  const std::size_t vertex_count = merger.vertices.size();
  Solid solid = importedMesh(std::move(merger.vertices), std::move(triangles));
  log("[Torvane STL] OK: %u tris -> %zu verts (dedup) -> manifold", count, vertex_count);
  return solid;
}

Solid textStl(const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  VertexMerger merger(0);
  std::vector<std::uint32_t> corners;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::size_t at = text.find_first_not_of(" \t\r", start);
    if (at < end && text.compare(at, 6, "vertex") == 0) {
      double x = 0, y = 0, z = 0;
      // Scanned as a line of its own: sscanf measures the whole text it is given, every line again.
      const std::string line = text.substr(at + 6, end - at - 6);
      std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z);
      corners.push_back(merger.add(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), corners.size() / 3));
    }
    start = end + 1;
  }
  std::vector<kernel::Triangle> triangles;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) triangles.push_back({corners[i], corners[i + 1], corners[i + 2]});
  const auto count = static_cast<unsigned>(triangles.size());
  const std::size_t vertex_count = merger.vertices.size();
  Solid solid = importedMesh(std::move(merger.vertices), std::move(triangles));
  log("[Torvane STL] OK (ASCII): %u tris, %zu verts (dedup) -> manifold", count, vertex_count);
  return solid;
}

// What an STL attachment's content holds, read without keeping it: its size, its header, and for a text file
// its vertex lines, read in pieces.
struct StlSurvey {
  std::size_t size = 0;
  std::uint8_t header[84] = {};
  VertexLines text;

  explicit StlSurvey(std::string_view base64) : size(base64DecodedSize(base64)) {
    base64DecodeInPieces(base64, sizeof header, [&](const std::uint8_t* bytes, std::size_t count) {
      std::copy(bytes, bytes + count, header);
      return false;
    });
    if (size < sizeof header || isBinaryStl(header, size)) return;
    base64DecodeInPieces(base64, 1 << 16, [&](const std::uint8_t* bytes, std::size_t count) {
      text.feed(bytes, count);
      return true;
    });
  }

  // A file too short for what it claims holds none: reading it fails.
  double triangles() const {
    if (size < 84) return 0;
    if (!isBinaryStl(header, size)) return static_cast<double>(text.lines() / 3);
    return binarySize(triangleCount(header)) <= size ? triangleCount(header) : 0;
  }
};

// Names the attachment in what fails while its mesh is read.
template <class Work>
auto ofAttachment(const std::string& vid, Work work) {
  try {
    return work();
  } catch (const std::exception& e) {
    throw std::runtime_error("attachment \"" + vid + "\": " + e.what());
  }
}

// An attachment's Base64 text, not copied.
std::string_view contentOf(const json& attachment) {
  const json& content = read::member(attachment, "content");
  return content.is_string() ? std::string_view(content.get_ref<const std::string&>()) : std::string_view();
}

// Each attachment once, as the page reads them.
Solid meshes(BuildContext& context, const json& object) {
  if (!read::member(object, "attachmentVids").is_array()) return Solid();
  std::vector<Solid> parts;
  for (const std::string& vid : distinctVids(read::vidList(object, "attachmentVids"))) {
    const json* file = attachmentOf(context.document, vid, "model/stl");
    if (!file) continue;
    const std::vector<std::uint8_t> bytes = base64DecodeLenient(contentOf(*file));
    parts.push_back(ofAttachment(vid, [&] { return ramuStlBufferToManifold(bytes, context.pipeline.defaultCircularSegments()); }));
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

// The included document of an includepart object with its part values applied and its expressions resolved;
// null without one.
std::optional<json> preparedInclude(const json& document, const json& object) {
  const json* file = attachmentOf(document, read::text(object, "attachmentVid", ""), "ramu");
  if (!file || !read::member(*file, "content").is_object()) return std::nullopt;
  json included = file->at("content");
  if (included.contains("objects")) applyPartValues(included, read::member(object, "partvalues"), document);
  resolveDocumentExpressions(included);
  resolveDropdownTexts(included);
  return included;
}

Solid includedPart(BuildContext& context, const json& object) {
  const std::optional<json> included = preparedInclude(context.document, object);
  return included ? context.pipeline.buildIncludedDocument(*included) : Solid();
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
  VertexLines text;
  if (bytes.size() >= 84 && !isBinaryStl(bytes.data(), bytes.size())) text.feed(bytes.data(), bytes.size());
  checkStl(bytes.size(), bytes.data(), text.lines() / 3);
  return isBinaryStl(bytes.data(), bytes.size()) ? binaryStl(bytes) : textStl(bytes);
}

Solid buildImport(BuildContext& context, const std::string& type, const json& object) {
  return type == "polygons" ? meshes(context, object) : includedPart(context, object);
}

Cost estimateImport(EstimateContext& context, const std::string& type, const json& object) {
  if (type == "polygons") {
    Cost cost;
    if (!read::member(object, "attachmentVids").is_array()) return cost;
    for (const std::string& vid : distinctVids(read::vidList(object, "attachmentVids"))) {
      if (const json* file = attachmentOf(context.document, vid, "model/stl")) {
        cost.triangles += StlSurvey(contentOf(*file)).triangles();
      }
    }
    return cost;
  }
  // Included parts nested too deep fail when they are built.
  if (!context.estimate.includesLeft()) return {};
  const std::optional<json> included = preparedInclude(context.document, object);
  if (!included) return {};
  Cost cost = context.estimate.includedDocument(*included);
  cost.what = "the included part";
  return cost;
}

}  // namespace pipeline
