/*
 * Writes solids as 3MF model XML, either one solid as a single object or several parts built from
 * a document as separate objects. Both writers first turn triangle colours into indexes in a list
 * of distinct colour texts, then write the colour groups, the objects with their meshes, and last
 * the build items that place those objects. Groups and objects draw their ids from one sequence,
 * so the ids must be settled before the first object is written. A result with nothing to write is
 * an empty string rather than an empty model.
 */
#include "model_xml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "bounds.h"
#include "pipeline.h"

namespace pipeline {
namespace {

constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><model unit=\"millimeter\" "
    "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
    "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\"><resources>";

// Attribute text: markup characters as entities; control characters XML cannot hold at all are left out.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
        // signed, fall below 0x20 and be dropped.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

// Nine significant digits are enough to tell any two float32 values apart; doubles that differ
// only beyond them come out as the same text, so 1234567.891 becomes 1234567.89.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Clamping keeps each channel within 0 to 255, hence two hex digits, so the text fills the eight
// bytes exactly with its terminator. A channel of 0.5 gives 127.5, rounds to 128 and is written as
// 80. Colours that round to the same text later share one list entry.
std::string colourText(const kernel::Rgb& c) {
  const auto channel = [](float v) { return static_cast<int>(std::round(std::clamp(static_cast<double>(v), 0.0, 1.0) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b));
  return text;
}

// Distinct colour texts in the order they first appear.
struct ColourList {
  std::map<std::string, int> index;
  std::vector<std::string> order;

  int add(const std::string& text) {
    // The size is read before the push, so a new text gets the index it is about to take: adding
    // red, blue, red returns 0, 1, 0.
    const auto [it, added] = index.try_emplace(text, static_cast<int>(order.size()));
    if (added) order.push_back(text);
    return it->second;
  }
};

// Leaves the mesh and triangles elements open; writeTriangles must follow on the same stream, and
// it closes them together with the object.
void writeVertices(std::ostringstream& out, const kernel::Solid& solid) {
  out << "<mesh><vertices>";
  for (const kernel::Vec3& p : solid.vertices()) {
    out << "<vertex x=\"" << number(p.x) << "\" y=\"" << number(p.y) << "\" z=\"" << number(p.z) << "\"/>";
  }
  out << "</vertices><triangles>";
}

// Each triangle, with its colour group entry when the group is given.
void writeTriangles(std::ostringstream& out, const kernel::Solid& solid, std::optional<int> group,
                    const std::vector<int>& colour_of) {
  const auto& triangles = solid.triangles();
  for (std::size_t f = 0; f < triangles.size(); ++f) {
    const kernel::Triangle& t = triangles[f];
    out << "<triangle v1=\"" << t[0] << "\" v2=\"" << t[1] << "\" v3=\"" << t[2] << "\"";
    // Triangles name their colour by p1 (3MF core); pindex belongs to objects.
    if (group) out << " pid=\"" << *group << "\" p1=\"" << colour_of[f] << "\"";
    out << "/>";
  }
  out << "</triangles></mesh></object>";
}

// Gives one index into the list per triangle, or nothing for a solid without colours, which
// callers take as the sign that it is uncoloured.
std::vector<int> triangleColours(const kernel::Solid& solid, ColourList& list) {
  std::vector<int> out;
  for (const kernel::Rgb& c : solid.faceColors()) out.push_back(list.add(colourText(c)));
  return out;
}

bool uniform(const std::vector<int>& colours) {
  return std::all_of(colours.begin(), colours.end(), [&](int c) { return c == colours.front(); });
}

}  // namespace

std::string modelXml(const kernel::Solid& solid, const std::string& name) {
  if (solid.isEmpty()) return "";
  ColourList colours;
  const std::vector<int> colour_of = triangleColours(solid, colours);
  const bool coloured = !colour_of.empty(), same = coloured && uniform(colour_of);
  std::ostringstream out;
  out << kHeader;
  if (coloured) {
    out << "<m:colorgroup id=\"1\">";
    for (const std::string& c : colours.order) out << "<m:color color=\"" << c << "\"/>";
    out << "</m:colorgroup>";
  }
  // A colour group takes id 1 when there is one, which moves the object to 2.
  const int id = coloured ? 2 : 1;
  out << "<object id=\"" << id << "\" type=\"model\" name=\"" << escaped(name) << "\"";
  // An object whose triangles name colours must name one itself (3MF core): the first triangle's.
  if (coloured) out << " pid=\"1\" pindex=\"" << colour_of.front() << "\"";
  out << ">";
  writeVertices(out, solid);
  // With a single colour the object's own pid and pindex already say it, so the triangles carry
  // none.
  writeTriangles(out, solid, coloured && !same ? std::optional<int>(1) : std::nullopt, colour_of);
  out << "</resources><build><item objectid=\"" << id << "\"/></build></model>";
  return out.str();
}

std::vector<XmlPart> xmlPartsOf(const json& parts) {
  std::vector<XmlPart> out;
  if (!parts.is_array()) return out;
  for (const json& entry : parts) {
    if (!entry.is_array() || entry.empty()) continue;
    std::string items[3];
    // Items an entry lacks stay empty and those past the third are ignored, while an entry whose
    // first item is empty is skipped.
    for (std::size_t i = 0; i < std::min<std::size_t>(entry.size(), 3); ++i) {
      if (!entry[i].is_string()) throw std::runtime_error("parts: entry items must be texts");
      items[i] = entry[i].get<std::string>();
    }
    if (!items[0].empty()) out.push_back({items[0], items[1], items[2]});
  }
  return out;
}

std::string multiObjectXml(const std::string& document_text, const std::vector<XmlPart>& parts) {
  struct Entry {
    std::string name;
    kernel::Solid solid;
    std::vector<int> colour_of;  // into the shared triangle colours, when not uniform
    int base_group = 0;          // 0: none
  };
  if (parts.empty()) return "";
  const std::optional<json> document = parseDocument(document_text);
  if (!document) return "";
  RamuPipeline pipeline;
  pipeline.startSharedBuild();
  // The parts are written out together: past the triangle bound together they fail at once, before any is
  // built. Those that fail on their own are left out.
  double together = 0;
  for (const XmlPart& part : parts) {
    try {
      // A part whose estimate throws adds nothing to the sum.
      together += pipeline.estimatedTriangles(*document, part.vid);
    } catch (const std::exception&) {
    }
  }
  // This stands outside any try, so what it throws ends the whole call instead of skipping one
  // part.
  bounds::boundedTriangles(together, "the parts together");
  ColourList triangle_colours, base_colours;
  std::vector<Entry> entries;
  for (const XmlPart& part : parts) {
    kernel::Solid solid;
    try {
      solid = pipeline.buildObject(*document, part.vid);
    } catch (const std::exception&) {
      continue;  // an object that fails is left out; the others are written
    }
    if (solid.isEmpty()) continue;
    Entry entry{part.name, solid, triangleColours(solid, triangle_colours), 0};
    std::string colour = part.colour;
    if (!entry.colour_of.empty()) {
      // Colours on the triangles win over the part's own colour. A part of one colour is reduced
      // to a base colour and its indexes are cleared; one of several colours keeps its indexes and
      // gets no base colour. An entry therefore never has both, and its object gets at most one
      // pid below.
      colour = uniform(entry.colour_of) ? triangle_colours.order[entry.colour_of.front()] : "";
      if (!colour.empty()) entry.colour_of.clear();
    }
    // The added 1 turns a list index into a group id and leaves 0 to mean none; the groups are
    // written below with the same g + 1.
    if (!colour.empty()) entry.base_group = base_colours.add(colour) + 1;
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) return "";
  const bool shared_group = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.colour_of.empty(); });
  // With two base colours, groups 1 and 2 are theirs, the shared triangle group is 3 and objects
  // start at 4; without a shared group they start at 3.
  const int triangle_group = static_cast<int>(base_colours.order.size()) + 1;
  // Objects are numbered after the colour groups: every resource id of the model is unique.
  const int first_object = triangle_group + (shared_group ? 1 : 0);
  std::ostringstream out;
  out << kHeader;
  for (std::size_t g = 0; g < base_colours.order.size(); ++g) {
    // A base colour may be text passed in with the part, so it is escaped; triangle colours come
    // from colourText and hold only a hash and hex digits.
    out << "<m:colorgroup id=\"" << g + 1 << "\"><m:color color=\"" << escaped(base_colours.order[g]) << "\"/></m:colorgroup>";
  }
  if (shared_group) {
    out << "<m:colorgroup id=\"" << triangle_group << "\">";
    for (const std::string& c : triangle_colours.order) out << "<m:color color=\"" << c << "\"/>";
    out << "</m:colorgroup>";
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out << "<object id=\"" << first_object + static_cast<int>(i) << "\" name=\"" << escaped(e.name) << "\" type=\"model\"";
    // Each base group holds a single colour, so its index is 0.
    if (e.base_group > 0) out << " pid=\"" << e.base_group << "\" pindex=\"0\"";
    if (!e.colour_of.empty()) out << " pid=\"" << triangle_group << "\" pindex=\"" << e.colour_of.front() << "\"";
    out << ">";
    writeVertices(out, e.solid);
    writeTriangles(out, e.solid, e.colour_of.empty() ? std::nullopt : std::optional<int>(triangle_group), e.colour_of);
  }
  out << "</resources><build>";
  // The ids must follow the same numbering as the objects above, since each item refers to its
  // object by id.
  for (std::size_t i = 0; i < entries.size(); ++i) out << "<item objectid=\"" << first_object + static_cast<int>(i) << "\"/>";
  out << "</build></model>";
  return out.str();
}

}  // namespace pipeline
