// read-3mf [--meshes] FILE: reads a 3MF package with lib3mf in strict mode and prints what it found as JSON
// (objects with their ids, names, counts and triangle colours, with --meshes also their vertices and
// triangles; build items; warnings; whether the unit is millimetres). Exit code 1 when the reader rejects the
// file.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <Model/COM/NMR_DLLInterfaces.h>

using namespace NMR;

namespace {

// True means failure, so a caller can return at once. The message goes to stderr, which keeps
// stdout for the JSON alone.
bool failed(LIB3MFRESULT result, const char* what) {
  if (result == LIB3MF_OK) return false;
  std::fprintf(stderr, "read-3mf: %s failed (0x%lx)\n", what, static_cast<unsigned long>(result));
  return true;
}

std::string colourText(const MODELMESHCOLOR_SRGB& c) {
  // Room for the #, six hex digits and the terminating zero; alpha is not written.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.m_Red, c.m_Green, c.m_Blue);
  return text;
}

// Puts a backslash before quotes and backslashes, so a"b becomes "a\"b"; the bytes of UTF-8
// characters pass through unchanged.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// "positions":[x,y,z,...],"corners":[a,b,c,...] of a mesh object, as lib3mf read them.
std::string meshText(PLib3MFModelResource* mesh, DWORD vertex_count, DWORD triangle_count) {
  // The counts must be the ones lib3mf reported for this same mesh, since they size the buffers it
  // writes into.
  std::vector<MODELMESHVERTEX> vertices(vertex_count);
  std::vector<MODELMESHTRIANGLE> triangles(triangle_count);
  if (vertex_count) lib3mf_meshobject_getvertices(mesh, vertices.data(), vertex_count, nullptr);
  if (triangle_count) lib3mf_meshobject_gettriangleindices(mesh, triangles.data(), triangle_count, nullptr);
  std::string out = ",\"positions\":[";
  char number[32];
  for (DWORD v = 0; v < vertex_count; ++v) {
    for (int k = 0; k < 3; ++k) {
      // Nine significant digits are enough to tell any two floats apart, so a coordinate read back
      // from the text is the same float. The comma stands before each number but the very first,
      // where v and k are both 0.
      std::snprintf(number, sizeof number, "%s%.9g", v || k ? "," : "", vertices[v].m_fPosition[k]);
      out += number;
    }
  }
  out += "],\"corners\":[";
  for (DWORD t = 0; t < triangle_count; ++t) {
    for (int k = 0; k < 3; ++k) out += (t || k ? "," : "") + std::to_string(triangles[t].m_nIndices[k]);
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  const bool meshes_wanted = argc == 3 && std::string(argv[1]) == "--meshes";
  // Exit code 2 is for a wrong command line, apart from the 1 for a failed lib3mf call.
  if (argc != 2 && !meshes_wanted) return 2;
  const char* file = argv[argc - 1];
  PLib3MFModel* model = nullptr;
  PLib3MFModelReader* reader = nullptr;
  if (failed(lib3mf_createmodel(&model), "createmodel")) return 1;
  if (failed(lib3mf_model_queryreader(model, "3mf", &reader), "queryreader")) return 1;
  // Has to be set before the file is read, as it governs how the reader treats what it finds; the
  // warnings are counted after the read for the same reason.
  lib3mf_reader_setstrictmodeactive(reader, true);
  if (failed(lib3mf_reader_readfromfileutf8(reader, file), "read")) return 1;
  DWORD warnings = 0;
  lib3mf_reader_getwarningcount(reader, &warnings);

  std::string objects;
  PLib3MFModelResourceIterator* meshes = nullptr;
  if (failed(lib3mf_model_getmeshobjects(model, &meshes), "getmeshobjects")) return 1;
  // Shared by both iterator loops below; each movenext call sets it anew before it is tested.
  BOOL more = false;
  while (lib3mf_resourceiterator_movenext(meshes, &more) == LIB3MF_OK && more) {
    PLib3MFModelResource* mesh = nullptr;
    lib3mf_resourceiterator_getcurrent(meshes, &mesh);
    DWORD id = 0, vertices = 0, triangles = 0;
    lib3mf_resource_getresourceid(mesh, &id);
    lib3mf_meshobject_getvertexcount(mesh, &vertices);
    lib3mf_meshobject_gettrianglecount(mesh, &triangles);
    // Zero-filled, so a name that the call does not write comes out as an empty string.
    char name[256] = {};
    ULONG needed = 0;
    lib3mf_object_getnameutf8(mesh, name, sizeof name, &needed);
    // A set lists each colour once and in sorted order, whatever the order of the triangles.
    std::set<std::string> colours;
    PLib3MFPropertyHandler* properties = nullptr;
    if (lib3mf_meshobject_createpropertyhandler(mesh, &properties) == LIB3MF_OK) {
      for (DWORD t = 0; t < triangles; ++t) {
        MODELMESH_TRIANGLECOLOR_SRGB colour{};
        if (lib3mf_propertyhandler_getcolor(properties, t, &colour) == LIB3MF_OK) {
          for (const auto& corner : colour.m_Colors) {
            // A corner with alpha 0 counts as having no colour. The struct starts zeroed, so
            // corners left unwritten are skipped instead of being listed as black.
            if (corner.m_Alpha != 0) colours.insert(colourText(corner));
          }
        }
      }
      lib3mf_release(properties);
    }
    std::string colour_list;
    for (const std::string& c : colours) colour_list += (colour_list.empty() ? "" : ",") + quoted(c);
    // The first literal is wrapped in std::string because two plain character pointers cannot be
    // joined with +.
    objects += (objects.empty() ? "" : ",") + std::string("{\"id\":") + std::to_string(id) + ",\"name\":" + quoted(name) +
               ",\"vertices\":" + std::to_string(vertices) + ",\"triangles\":" + std::to_string(triangles) +
               ",\"colours\":[" + colour_list + "]" + (meshes_wanted ? meshText(mesh, vertices, triangles) : "") + "}";
    lib3mf_release(mesh);
  }
  lib3mf_release(meshes);

  std::string items;
  PLib3MFModelBuildItemIterator* build = nullptr;
  if (failed(lib3mf_model_getbuilditems(model, &build), "getbuilditems")) return 1;
  while (lib3mf_builditemiterator_movenext(build, &more) == LIB3MF_OK && more) {
    PLib3MFModelBuildItem* item = nullptr;
    lib3mf_builditemiterator_getcurrent(build, &item);
    DWORD id = 0;
    lib3mf_builditem_getobjectresourceid(item, &id);
    // Lists the id of the object each build item refers to, so an object placed twice appears
    // twice.
    items += (items.empty() ? "" : ",") + std::to_string(id);
    lib3mf_release(item);
  }
  lib3mf_release(build);
  DWORD unit = 0;
  lib3mf_model_getunit(model, &unit);
  lib3mf_release(reader);
  lib3mf_release(model);
  // Printed in one go at the end, so a run that fails on the way leaves stdout empty.
  std::printf("{\"objects\":[%s],\"items\":[%s],\"warnings\":%lu,\"millimetres\":%s}\n", objects.c_str(), items.c_str(),
              static_cast<unsigned long>(warnings), unit == MODELUNIT_MILLIMETER ? "true" : "false");
  return 0;
}
