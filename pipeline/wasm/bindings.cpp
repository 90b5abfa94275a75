// The module's interface towards the page's scripts (embind): the pipeline class, the solid and 2D-region
// value types, the polygon lists and the primitive free functions. A C++ failure never crosses into
// JavaScript as a bare exception: the page gets an Error with the failure's message.
#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <vector>

#include "families/families.h"
#include "kernel.h"
#include "pipeline.h"

namespace {

using emscripten::val;

EM_JS(void, throwJavaScriptError, (const char* message), { throw new Error(UTF8ToString(message)); });

// Runs the call; a C++ exception becomes a JavaScript Error thrown after the handler has ended, so no
// C++ frame is left unwinding when the JavaScript exception passes.
template <typename Call>
auto guarded(Call call) -> decltype(call()) {
  std::string message;
  try {
    return call();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unbekannter Fehler im Geometriemodul";
  }
  throwJavaScriptError(message.c_str());
  __builtin_unreachable();
}

// A copy in an array of its own: the page transfers these buffers to other threads, which a view of the
// module's memory could not survive.
template <typename T>
val ownedArray(const std::vector<T>& values) {
  return val(emscripten::typed_memory_view(values.size(), values.data())).call<val>("slice");
}

val meshOf(const kernel::Solid& solid) {
  return guarded([&] {
    const kernel::MeshGL mesh = solid.mesh();
    val result = val::object();
    result.set("numTri", static_cast<double>(mesh.numTri()));
    result.set("numProp", mesh.numProp);
    result.set("vertProperties", ownedArray(mesh.vertProperties));
    result.set("triVerts", ownedArray(mesh.triVerts));
    return result;
  });
}

double volumeOf(const kernel::Solid& solid) {
  return guarded([&] { return solid.volume(); });
}

kernel::Solid buildGuarded(pipeline::RamuPipeline& pipe, const std::string& document, const std::string& vid) {
  return guarded([&] { return pipe.build(document, vid); });
}

// The free functions of the module take the page's numbers as they come.
kernel::Solid cube(double x, double y, double z, double offset, bool centred, int segments) {
  return guarded([&] { return pipeline::ramuCube(x, y, z, offset, centred, segments); });
}
kernel::Solid cylinder(double diameter, double height, double tapering, int segments) {
  return guarded([&] { return pipeline::ramuCylinder(diameter, height, tapering, segments); });
}
kernel::Solid cone(double diameter, double height, int segments) {
  return guarded([&] { return pipeline::ramuCone(diameter, height, segments); });
}
kernel::Solid sphere(double diameter, int segments) {
  return guarded([&] { return pipeline::ramuSphere(diameter, segments); });
}
kernel::Solid torus(double major_diameter, double tube_diameter, int segments) {
  return guarded([&] { return pipeline::ramuTorus(major_diameter, tube_diameter, segments); });
}
kernel::Solid triangle3D(double width, double height, double depth, int segments) {
  return guarded([&] { return pipeline::ramuTriangle3D(width, height, depth, segments); });
}

// A list class for the page: the operations of embind's vector binding, with a bounds check on set, which
// that binding leaves out.
template <typename Item>
void registerList(const char* name) {
  using List = std::vector<Item>;
  emscripten::class_<List>(name)
      .template constructor<>()
      .function("push_back", static_cast<void (List::*)(const Item&)>(&List::push_back))
      .function("resize", static_cast<void (List::*)(std::size_t, const Item&)>(&List::resize))
      .function("size", +[](const List& list) { return list.size(); })
      .function("get", +[](const List& list, std::size_t index) {
        return index < list.size() ? val(list[index]) : val::undefined();
      })
      .function("set", +[](List& list, std::size_t index, const Item& item) {
        if (index >= list.size()) return false;
        list[index] = item;
        return true;
      });
}

}  // namespace

EMSCRIPTEN_BINDINGS(torvane) {
  using namespace emscripten;

  registerList<double>("Vector_double");
  registerList<std::vector<double>>("Vector2_double");
  registerList<std::vector<std::vector<double>>>("Vector3_double");

  class_<kernel::Solid>("Manifold")
      .function("isEmpty", &kernel::Solid::isEmpty)
      .function("getMesh", &meshOf)
      .function("volume", &volumeOf);

  class_<kernel::Profile>("CrossSection").function("isEmpty", &kernel::Profile::isEmpty);

  class_<pipeline::RamuPipeline>("RamuPipeline")
      .constructor<>()
      .function("setDefaultCircularSegments", &pipeline::RamuPipeline::setDefaultCircularSegments)
      .function("setWantColors", &pipeline::RamuPipeline::setWantColors)
      .function("build", &buildGuarded);

  function("_ramuCube", &cube);
  function("_ramuCylinder", &cylinder);
  function("_ramuCone", &cone);
  function("_ramuSphere", &sphere);
  function("_ramuTorus", &torus);
  function("_ramuTriangle3D", &triangle3D);
}
