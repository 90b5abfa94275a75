/*
 * Turns STL, OBJ and OFF files into a Soup, a point list plus polygons that index into it, and
 * builds a mesh from such a Soup. STL repeats the coordinates in each triangle, so both STL paths
 * pass their corners through SharedPoints, which gives equal points one number; OBJ and OFF bring
 * their own numbers, and a face naming an invalid one is left out. A file that cannot be opened
 * throws, and so does a malformed OFF, while STL and OBJ keep what they could read. buildOriented
 * takes the Soup afterwards: it filters the polygons, orients them if their directions clash, and
 * hands them to buildMesh.
 */
#include "readers.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_set>
#include <stdexcept>

namespace meshfix {
namespace {

std::ifstream openFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Failed to open file: " + path);
  return in;
}

// Coordinates closer than the smallest normal float count as equal.
struct PointOrder {
  // The floats arrive as doubles, so the gap between two tiny values does not round away. 0 and
  // 1e-39 count as equal, while 1 and the next float above it stay apart.
  static bool less(double a, double b) { return a < b && b - a > std::numeric_limits<float>::min(); }
  bool operator()(const std::array<float, 3>& a, const std::array<float, 3>& b) const {
    for (int k = 0; k < 3; k++) {
      if (less(a[k], b[k])) return true;
      if (less(b[k], a[k])) return false;
    }
    return false;
  }
};

// Numbers points in order of first appearance. The number stored in the map is the point's place
// in soup_.points, so nothing else may add or remove points while this object is in use, and the
// Soup must outlive it.
class SharedPoints {
 public:
  explicit SharedPoints(Soup& soup) : soup_(soup) {}
  std::size_t add(const std::array<float, 3>& p) {
    // An existing entry is left as it is, so the size offered here counts only for a new point. It
    // has to be taken before the point is appended, because it is the index the point is about to
    // get.
    auto found = numbers_.emplace(p, soup_.points.size());
    if (found.second) soup_.points.emplace_back(p[0], p[1], p[2]);
    return found.first->second;
  }
  void addTriangle(const std::array<float, 3> (&corners)[3]) {
    // Braces evaluate from left to right, so new corners are numbered in file order. A triangle
    // with two equal corners is still stored here; buildOriented drops it.
    soup_.polygons.push_back({add(corners[0]), add(corners[1]), add(corners[2])});
  }

 private:
  Soup& soup_;
  std::map<std::array<float, 3>, std::size_t, PointOrder> numbers_;
};

// Built by shifts, so neither the host's byte order nor the alignment of the bytes matters: 2C 01
// 00 00 gives 0x012C, which is 300.
std::uint32_t littleEndian32(const unsigned char* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
}

float floatAt(const unsigned char* bytes) {
  std::uint32_t bits = littleEndian32(bytes);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void readStlBinary(const std::string& data, SharedPoints& shared) {
  // Too short for the 80-byte header and the 4-byte count: the result is an empty soup, not an
  // error. The check also keeps the subtraction of 84 below from wrapping.
  if (data.size() < 84) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::uint64_t count = littleEndian32(bytes + 80);
  // The header's count may promise more than the file holds.
  count = std::min<std::uint64_t>(count, (data.size() - 84) / 50);
  // With 204 bytes there is room for (204 - 84) / 50 = 2 records, so two are read even if the
  // header promises 1000, and a partial record at the end is ignored.
  for (std::uint64_t t = 0; t < count; t++) {
    // The last 12 bytes skipped are the stored normal, which is not used: direction comes from the
    // corner order. Triangle 1 starts at 84 + 50 = 134 and its corners at 146.
    const unsigned char* record = bytes + 84 + 50 * t + 12;
    std::array<float, 3> corners[3];
    for (int c = 0; c < 3; c++) {
      for (int k = 0; k < 3; k++) corners[c][k] = floatAt(record + 12 * c + 4 * k);
    }
    shared.addTriangle(corners);
  }
}

std::string trimmedStart(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t\r\n\f\v");
  return first == std::string::npos ? std::string() : line.substr(first);
}

// Looks for the lines that open a loop and ignores everything between loops, including the facet
// normals.
void readStlAscii(const std::string& data, SharedPoints& shared) {
  std::istringstream in(data);
  std::string line;
  while (std::getline(in, line)) {
    std::string start = trimmedStart(line);
    if (start.compare(0, 5, "outer") != 0 && start.compare(0, 5, "OUTER") != 0) continue;
    std::array<float, 3> corners[3];
    bool complete = true;
    // The three lines after the opening one are taken as the corners, whatever word they begin
    // with.
    for (int c = 0; c < 3 && complete; c++) {
      complete = static_cast<bool>(std::getline(in, line));
      std::string text = trimmedStart(line);
      // Cuts off the six letters of "vertex". A line with nothing after them leaves the
      // coordinates at 0.
      std::istringstream numbers(text.size() > 6 ? text.substr(6) : std::string());
      double x = 0, y = 0, z = 0;
      numbers >> x >> y >> z;
      corners[c] = {float(x), float(y), float(z)};
    }
    // A file that ends inside a loop loses that triangle but keeps the earlier ones.
    if (complete) shared.addTriangle(corners);
  }
}

}  // namespace

Soup readStl(const std::string& path) {
  std::ifstream in = openFile(path);
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure; the clamp turns that into an empty buffer instead of a huge size.
  std::string data(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(&data[0], static_cast<std::streamsize>(data.size()));
  bool ascii = data.compare(0, 5, "solid") == 0 || data.compare(0, 5, "SOLID") == 0;
  // A binary file may begin with "solid" too: its size then matches the count in its header.
  if (ascii && data.size() >= 84) {
    std::uint64_t count = littleEndian32(reinterpret_cast<const unsigned char*>(data.data()) + 80);
    // A header count of 12 fits exactly 84 + 600 = 684 bytes. The count is held in 64 bits so that
    // 50 * count cannot overflow.
    if (data.size() == 84 + 50 * count) ascii = false;
  }
  Soup soup;
  SharedPoints shared(soup);
  if (ascii) readStlAscii(data, shared);
  else readStlBinary(data, shared);
  return soup;
}

Soup readObj(const std::string& path) {
  std::ifstream in = openFile(path);
  Soup soup;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v") {
      double x = 0, y = 0, z = 0;
      words >> x >> y >> z;
      soup.points.emplace_back(x, y, z);
    } else if (kind == "f") {
      Polygon polygon;
      bool valid = true;
      std::string corner;
      while (words >> corner) {
        // Parsing stops at the first slash, so "7/2/3" yields 7 and the texture and normal numbers
        // are ignored.
        long index = std::strtol(corner.c_str(), nullptr, 10);
        // Counts the vertices read so far, so a face that names a vertex defined further down is
        // left out.
        long count = static_cast<long>(soup.points.size());
        // Negative numbers count back from the latest vertex: with 8 points, -1 becomes 8 and is
        // stored as 7. An index of 0 stays 0 and fails the range check.
        if (index < 0) index += count + 1;
        valid = valid && index >= 1 && index <= count;
        // An index of 0 wraps round here, but valid is already false then and the polygon is
        // discarded.
        polygon.push_back(static_cast<std::size_t>(index - 1));
      }
      if (valid && polygon.size() >= 3) soup.polygons.push_back(std::move(polygon));
    }
  }
  return soup;
}

Soup readOff(const std::string& path) {
  std::ifstream in = openFile(path);
  std::string header;
  in >> header;
  if (header != "OFF") throw std::runtime_error("Failed to parse OFF header: " + path);
  std::size_t vertices = 0, faces = 0, edges = 0;
  if (!(in >> vertices >> faces >> edges)) throw std::runtime_error("Failed to parse OFF header: " + path);
  Soup soup;
  for (std::size_t i = 0; i < vertices; i++) {
    double x = 0, y = 0, z = 0;
    if (!(in >> x >> y >> z)) throw std::runtime_error("Failed to read OFF vertices: " + path);
    // Skips whatever follows the coordinates on the line, such as colours, which would otherwise
    // be read as the next vertex.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    soup.points.emplace_back(x, y, z);
  }
  for (std::size_t f = 0; f < faces; f++) {
    std::size_t n = 0;
    if (!(in >> n)) throw std::runtime_error("Failed to read OFF faces: " + path);
    Polygon polygon;
    // A face with fewer than three corners or a bad index is still read to its end, so the stream
    // stays in step for the next face.
    bool valid = n >= 3;
    for (std::size_t k = 0; k < n; k++) {
      std::size_t index = 0;
      if (!(in >> index)) throw std::runtime_error("Failed to read OFF faces: " + path);
      valid = valid && index < vertices;
      polygon.push_back(index);
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (valid) soup.polygons.push_back(std::move(polygon));
  }
  return soup;
}

namespace {

// Every edge shared by two polygons runs once each way: orienting would change nothing.
bool consistentlyOriented(const Soup& soup) {
  std::unordered_set<std::uint64_t> directed;
  directed.reserve(3 * soup.polygons.size());
  for (const Polygon& polygon : soup.polygons) {
    for (std::size_t k = 0; k < polygon.size(); k++) {
      // Start vertex in the upper half, end vertex in the lower, so 3 to 5 and 5 to 3 are
      // different keys. This needs indices below 2^32. With three polygons on one edge, two must
      // run the same way, so that case returns false as well.
      std::uint64_t edge = std::uint64_t(polygon[k]) << 32 | std::uint64_t(polygon[(k + 1) % polygon.size()]);
      if (!directed.insert(edge).second) return false;
    }
  }
  return true;
}

}  // namespace

int buildOriented(Mesh& mesh, Soup soup) {
  // A polygon that names one vertex twice is no face at all: dropped, not counted.
  soup.polygons.erase(std::remove_if(soup.polygons.begin(), soup.polygons.end(), [](Polygon sorted) {
    // The polygon came in by value, so sorting leaves the real corner order alone. Sorting brings
    // equal corners together: 4, 7, 4 becomes 4, 4, 7.
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  }), soup.polygons.end());
  // A second face over the same corners, turned or not, would close a two-sided pair of no volume: refused.
  std::vector<bool> repeated = repeatedCornerSets(soup.polygons);
  const int refused = static_cast<int>(std::count(repeated.begin(), repeated.end(), true));
  std::size_t index = 0;
  soup.polygons.erase(std::remove_if(soup.polygons.begin(), soup.polygons.end(), [&](const Polygon&) {
    // The counter pairs each polygon with its entry in repeated, which relies on remove_if
    // visiting the polygons once each and in order. It is captured by reference so that copies of
    // the predicate share it.
    return repeated[index++];
  }), soup.polygons.end());
  if (consistentlyOriented(soup)) return refused + buildMesh(mesh, soup.points, soup.polygons);
  // Orienting splits points where no consistent manifold exists; joining the copies again leaves those faces
  // for the mesh to refuse, so they are counted instead of silently kept apart.
  const std::size_t original = soup.points.size();
  CGAL::Polygon_mesh_processing::orient_polygon_soup(soup.points, soup.polygons);
  std::map<Point, std::size_t> numberOf;
  if (soup.points.size() > original) {
    for (std::size_t i = 0; i < original; i++) numberOf.emplace(soup.points[i], i);
  }
  for (Polygon& polygon : soup.polygons) {
    for (std::size_t& index : polygon) {
      // Numbers from original upwards are the copies appended by orienting. With 100 points, a
      // copy numbered 100 that lies on point 7 becomes 7 again.
      if (index >= original) index = numberOf.at(soup.points[index]);
    }
  }
  // Must follow the renumbering: from here on no polygon names a copy, so the tail can go.
  soup.points.resize(original);
  return refused + buildMesh(mesh, soup.points, soup.polygons);
}

}  // namespace meshfix
