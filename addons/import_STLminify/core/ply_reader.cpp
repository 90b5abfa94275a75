// PLY in ASCII or binary (either byte order): the vertex positions and the face lists, nothing else.
#include "readers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace meshfix {
namespace {

// One value, or one list, in each entry of an element. The order of properties in the header is
// the order of their values in the body.
struct Property {
  std::string name;
  std::string type;       // value type, or the item type of a list
  std::string countType;  // empty unless a list
};

struct Element {
  std::string name;
  std::size_t count = 0;
  std::vector<Property> properties;
};

// Also serves as the check for known type names, both the old style such as "uchar" and the sized
// style such as "uint8".
std::size_t sizeOf(const std::string& type) {
  if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
  if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
  if (type == "int" || type == "uint" || type == "float" || type == "int32" || type == "uint32" || type == "float32") return 4;
  if (type == "double" || type == "float64") return 8;
  throw std::runtime_error("unknown property type: " + type);
}

// Hands out the body's values one after another as doubles, whatever the encoding; a double holds
// each integer type listed in sizeOf exactly. It keeps only a reference, so the stream must
// outlive it and must stand at the first byte after the header.
class Source {
 public:
  Source(std::istream& in, const std::string& format) : in_(in), ascii_(format == "ascii"), swap_(format == "binary_big_endian") {}

  double value(const std::string& type) {
    if (ascii_) {
      double v;
      // Also reached when the next word is not a number.
      if (!(in_ >> v)) throw std::runtime_error("unexpected end of data");
      return v;
    }
    unsigned char bytes[8];
    std::size_t size = sizeOf(type);
    if (!in_.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size))) throw std::runtime_error("unexpected end of data");
    // The bytes 00 00 00 03 become 03 00 00 00, which decode reads as 3 in little-endian memory,
    // as WebAssembly's is.
    if (swap_) std::reverse(bytes, bytes + size);
    return decode(bytes, type);
  }

 private:
  static double decode(const unsigned char* b, const std::string& t) {
    if (t == "char" || t == "int8") return static_cast<std::int8_t>(b[0]);
    if (t == "uchar" || t == "uint8") return b[0];
    // The argument only supplies the type; its value is overwritten. memcpy is used because the
    // byte buffer need not be aligned for that type.
    auto as = [b](auto v) { std::memcpy(&v, b, sizeof v); return static_cast<double>(v); };
    if (t == "short" || t == "int16") return as(std::int16_t());
    if (t == "ushort" || t == "uint16") return as(std::uint16_t());
    if (t == "int" || t == "int32") return as(std::int32_t());
    if (t == "uint" || t == "uint32") return as(std::uint32_t());
    if (t == "float" || t == "float32") return as(float());
    // What remains is double or float64, since sizeOf has already thrown for an unknown name.
    return as(double());
  }

  std::istream& in_;
  bool ascii_;
  bool swap_;
};

// The match is exact, so "Red" or "alpha" does not count as a colour.
bool isColor(const std::string& name) {
  static const char* const kNames[] = {"red", "green", "blue", "diffuse_red", "diffuse_green", "diffuse_blue", "r", "g", "b"};
  return std::any_of(std::begin(kNames), std::end(kNames), [&name](const char* c) { return name == c; });
}

void readHeader(std::istream& in, std::string& format, std::vector<Element>& elements) {
  std::string line;
  if (!std::getline(in, line) || line.compare(0, 3, "ply") != 0) throw std::runtime_error("not a PLY file");
  // Lines with other keywords, such as comments, are passed over. getline consumes the newline
  // after end_header, which leaves a binary body starting at the very next byte.
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format") {
      words >> format;
    } else if (word == "element") {
      Element element;
      words >> element.name >> element.count;
      elements.push_back(element);
    } else if (word == "property") {
      if (elements.empty()) throw std::runtime_error("property outside an element");
      Property property;
      words >> property.type;
      // In "property list uchar int vertex_indices" the first word read is "list"; then uchar
      // becomes the count type, int the item type and the last word the name.
      if (property.type == "list") words >> property.countType >> property.type;
      words >> property.name;
      // Called only for its exception: an unknown type is refused in the header, even for ASCII,
      // where reading a value never looks at the type.
      sizeOf(property.type);
      if (!property.countType.empty()) sizeOf(property.countType);
      elements.back().properties.push_back(property);
    } else if (word == "end_header") {
      if (format != "ascii" && format != "binary_little_endian" && format != "binary_big_endian") {
        throw std::runtime_error("unknown format: " + format);
      }
      return;
    }
  }
  throw std::runtime_error("header without end_header");
}

// The face's fan, triangles only; a face naming a vertex outside the list is dropped whole.
void addFace(Soup& soup, const std::vector<double>& indices) {
  if (indices.size() < 3) return;
  for (double index : indices) {
    // Tested as doubles, before the conversion to an unsigned index could turn -1 into something
    // else. The limit is the number of points read so far, so the vertex element has to precede
    // the faces.
    if (index < 0 || index >= static_cast<double>(soup.points.size())) return;
  }
  auto at = [&indices](std::size_t k) { return static_cast<std::size_t>(indices[k]); };
  // A quad 4 5 6 7 becomes 4 5 6 and 4 6 7.
  for (std::size_t k = 2; k < indices.size(); k++) soup.polygons.push_back({at(0), at(k - 1), at(k)});
}

Soup readBody(std::istream& in, const std::string& format, const std::vector<Element>& elements) {
  Source source(in, format);
  Soup soup;
  for (const Element& element : elements) {
    for (std::size_t i = 0; i < element.count; i++) {
      double xyz[3] = {0, 0, 0};
      std::vector<double> corners;
      // Each property is read even when its value is not used. A binary body has no separators, so
      // skipping one would shift everything after it.
      for (const Property& property : element.properties) {
        if (!property.countType.empty()) {
          // The count is the file's word: items are read one by one, so a false count ends at the end of data.
          std::size_t n = static_cast<std::size_t>(source.value(property.countType));
          std::vector<double> items;
          for (std::size_t k = 0; k < n; k++) items.push_back(source.value(property.type));
          if (property.name == "vertex_indices" || property.name == "vertex_index") corners = std::move(items);
          continue;
        }
        double v = source.value(property.type);
        if (property.name == "x") xyz[0] = v;
        else if (property.name == "y") xyz[1] = v;
        else if (property.name == "z") xyz[2] = v;
      }
      // Positions are narrowed to 32-bit floats even when the file stores doubles. A coordinate
      // the element does not declare stays 0.
      if (element.name == "vertex") soup.points.emplace_back(float(xyz[0]), float(xyz[1]), float(xyz[2]));
      else if (element.name == "face") addFace(soup, corners);
    }
  }
  return soup;
}

}  // namespace

Soup readPly(const std::string& path, bool& colors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Failed to open file: " + path);
  colors = false;
  try {
    std::string format;
    std::vector<Element> elements;
    readHeader(in, format, elements);
    auto vertex = std::find_if(elements.begin(), elements.end(), [](const Element& e) { return e.name == "vertex"; });
    if (vertex == elements.end()) throw std::runtime_error("no element with name: vertex");
    // Colours are looked for only among the vertex properties, and one matching name is enough.
    // Their values are still read by readBody, but no one keeps them.
    colors = std::any_of(vertex->properties.begin(), vertex->properties.end(), [](const Property& p) { return isColor(p.name); });
    return readBody(in, format, elements);
  } catch (const std::exception& error) {
    // Header and body errors get this prefix; a file that cannot be opened is reported without it,
    // as that check stands outside the try.
    throw std::runtime_error(std::string("PLY read error: ") + error.what());
  }
}

}  // namespace meshfix
