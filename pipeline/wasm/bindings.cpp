// The module's interface towards the page's scripts (embind): the pipeline class, the solid and 2D-region
// value types, the list classes, and the free functions: primitives, profile operations, sweeps, threads,
// cross-section rings and 3MF model text. A C++ failure never crosses into
// JavaScript as a bare exception: the page gets an Error with the failure's message.
#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <vector>

#include "families/families.h"
#include "kernel.h"
#include "model_xml.h"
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

// A free function of the pipeline as the module offers it: the same arguments, failures as Errors.
template <auto F>
struct Guarded;
template <typename R, typename... Args, R (*F)(Args...)>
struct Guarded<F> {
  static R call(Args... args) {
    return guarded([&] { return F(args...); });
  }
};

kernel::Solid build(pipeline::RamuPipeline& pipe, const std::string& document, const std::string& vid) {
  return guarded([&] { return pipe.build(document, vid); });
}

kernel::Solid buildWithinTriangles(pipeline::RamuPipeline& pipe, const std::string& document, const std::string& vid) {
  return guarded([&] { return pipe.buildWithinTriangles(document, vid); });
}

kernel::Profile resolve2DCrossSection(pipeline::RamuPipeline& pipe, const std::string& document,
                                      const std::string& vid) {
  return guarded([&] { return pipe.resolve2DCrossSection(document, vid); });
}

// The page's point lists: [x, y] items; an item with fewer than two numbers is no point.
using Points = std::vector<std::vector<double>>;
using Contours = std::vector<Points>;

kernel::Ring ringOf(const Points& points) {
  kernel::Ring ring;
  for (const std::vector<double>& point : points) {
    if (point.size() >= 2) ring.push_back({point[0], point[1]});
  }
  return ring;
}

std::vector<kernel::Ring> ringsOf(const Contours& contours) {
  std::vector<kernel::Ring> rings;
  for (const Points& contour : contours) rings.push_back(ringOf(contour));
  return rings;
}

// The region of one polygon, whichever way round it runs.
kernel::Profile polygon2D(const Points& points) {
  return guarded([&] { return pipeline::ramuTextToCrossSection({ringOf(points)}); });
}

kernel::Profile textToCrossSection(const Contours& contours) {
  return guarded([&] { return pipeline::ramuTextToCrossSection(ringsOf(contours)); });
}

kernel::Profile svgToCrossSection(const Contours& contours, double scale) {
  return guarded([&] { return pipeline::ramuSvgToCrossSection(ringsOf(contours), scale); });
}

kernel::Profile intersection2D(const kernel::Profile& a, const kernel::Profile& b) {
  return guarded([&] { return a.intersection(b); });
}

kernel::Profile scale2D(const kernel::Profile& profile, double sx, double sy) {
  return guarded([&] { return profile.scaled({sx, sy}); });
}

kernel::Profile translate2D(const kernel::Profile& profile, double dx, double dy) {
  return guarded([&] { return profile.translated({dx, dy}); });
}

kernel::Profile rotate2D(const kernel::Profile& profile, double degrees) {
  return guarded([&] { return profile.rotated(degrees); });
}

kernel::Profile sliceToCrossSection(const kernel::Solid& solid, double z) {
  return guarded([&] { return solid.slice(z); });
}

Points crossSectionToPolygons(const kernel::Profile& profile) {
  return guarded([&] { return pipeline::crossSectionToPolygons(profile); });
}

std::string modelXml(const kernel::Solid& solid, const std::string& name) {
  return guarded([&] { return pipeline::modelXml(solid, name); });
}

// The parts go through JSON so that the page's entries are read by the same rules as the tool's payload.
std::string multiObjectXml(const std::string& document, const val& parts) {
  return guarded([&] {
    const pipeline::json list = parts.isArray()
                                    ? pipeline::json::parse(val::global("JSON").call<std::string>("stringify", parts))
                                    : pipeline::json();
    return pipeline::multiObjectXml(document, pipeline::xmlPartsOf(list));
  });
}

// A list class for the page: the operations of embind's vector binding, with a bounds check on set, which
// that binding leaves out.
template <typename List>
void registerList(const char* name) {
  using Item = typename List::value_type;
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

  registerList<std::vector<double>>("Vector_double");
  registerList<Points>("Vector2_double");
  registerList<Contours>("Vector3_double");
  registerList<std::vector<kernel::Profile>>("Vector_crossSection");

  class_<kernel::Solid>("Manifold")
      .function("isEmpty", &kernel::Solid::isEmpty)
      .function("getMesh", &meshOf)
      .function("volume", &volumeOf);

  class_<kernel::Profile>("CrossSection").function("isEmpty", &kernel::Profile::isEmpty);

  class_<pipeline::RamuPipeline>("RamuPipeline")
      .constructor<>()
      .function("setDefaultCircularSegments", &pipeline::RamuPipeline::setDefaultCircularSegments)
      .function("set2DPlateThickness", &pipeline::RamuPipeline::set2DPlateThickness)
      .function("setWantColors", &pipeline::RamuPipeline::setWantColors)
      .function("build", &build)
      .function("buildWithinTriangles", &buildWithinTriangles)
      .function("segmentsBuilt", &pipeline::RamuPipeline::segmentsBuilt)
      .function("resolve2DCrossSection", &resolve2DCrossSection);

  function("_crossSectionToPolygons", &crossSectionToPolygons);
  function("_ramuModelXML", &modelXml);
  function("_ramuMultiObjectXML", &multiObjectXml);

  function("_ramuCube", &Guarded<&pipeline::ramuCube>::call);
  function("_ramuCylinder", &Guarded<&pipeline::ramuCylinder>::call);
  function("_ramuCone", &Guarded<&pipeline::ramuCone>::call);
  function("_ramuSphere", &Guarded<&pipeline::ramuSphere>::call);
  function("_ramuTorus", &Guarded<&pipeline::ramuTorus>::call);
  function("_ramuTriangle3D", &Guarded<&pipeline::ramuTriangle3D>::call);

  function("_ramuRectangle", &Guarded<&pipeline::ramuRectangle>::call);
  function("_ramuCircle", &Guarded<&pipeline::ramuCircle>::call);
  function("_ramuTriangle2D", &Guarded<&pipeline::ramuTriangle2D>::call);
  function("_ramuPolygon2D", &polygon2D);
  function("_ramuUnion2D", &Guarded<&pipeline::ramuUnion2D>::call);
  function("_ramuDifference2D", &Guarded<&pipeline::ramuDifference2D>::call);
  function("_ramuIntersection2D", &intersection2D);
  function("_ramuScale2D", &scale2D);
  function("_ramuTranslate2D", &translate2D);
  function("_ramuRotate2D", &rotate2D);
  function("_ramuOffset2D", &Guarded<&pipeline::ramuOffset2D>::call);
  function("_ramuTextToCrossSection", &textToCrossSection);
  function("_ramuSvgToCrossSection", &svgToCrossSection);
  function("_ramuSliceToCrossSection", &sliceToCrossSection);

  function("_ramuLathe", &Guarded<&pipeline::ramuLathe>::call);
  function("_ramuLoft", &Guarded<&pipeline::ramuLoft>::call);
  function("_ramuExtrudeTwist", &Guarded<&pipeline::ramuExtrudeTwist>::call);
  function("_ramuMetricScrew", &Guarded<&pipeline::ramuMetricScrew>::call);
}
