#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "families/families.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

using kernel::Join;
using kernel::Profile;
using kernel::Solid;

struct PlateCut {
  Profile profile;
  double depth;  // 0 or below: through
};

struct PlateParams {
  Profile outline;
  double thickness = 0, offset = 0, topOuterChamfer = 0, topInnerChamfer = 0;
  std::vector<PlateCut> cuts;
};

// Straight walls that end in a 45-degree bevel to the outline grown or shrunk by |delta|: as a pocket they
// chamfer its mouth, as a plate its top edge. One mesh each, so no boolean joins the bevel on.
struct Bevel {
  int segments;

  // From z = 0 up to z = length, the bevel in its top |delta|; without a bevel, straight walls.
  Solid up(const Profile& o, double delta, double length) const {
    const double bevel = std::min(std::abs(delta), length);
    const std::vector<double> deltas(o.rings.size(), delta > 0 ? bevel : -bevel);
    const Solid s = bevel > 0 ? Solid::bevelledPrism(o, deltas, length, segments) : Solid();
    return s.isEmpty() ? Solid::extrude(o, length) : s;
  }
  // The same turned upside down: from z = 0 (the bevelled end) up to z = length.
  Solid down(const Profile& o, double delta, double length) const {
    return up(o, delta, length).transformed(kernel::Affine::scaling({1, 1, -1})).translated({0, 0, length});
  }
};

// The plate with its through cuts as one mesh: the cuts' rings are holes of the outline, each bevelled by its
// own chamfer, so no boolean meets their many segments. Empty unless every cut lies inside the outline, apart
// from the others and from the edge's chamfer.
Solid throughCutPlate(const Profile& outline, const std::vector<const PlateCut*>& cuts, double outer, double inner,
                      double t, int segments) {
  if (cuts.empty()) return Solid();
  Profile holed = outline;
  std::vector<double> deltas(outline.rings.size(), -outer);
  for (const PlateCut* cut : cuts) {
    for (kernel::Ring ring : cut->profile.rings) {
      std::reverse(ring.begin(), ring.end());
      holed.rings.push_back(std::move(ring));
      deltas.push_back(-inner);
    }
  }
  return Solid::bevelledPrism(holed, deltas, t, segments);
}

Solid plate(const PlateParams& p, int segments) {
  if (p.outline.isEmpty() || p.thickness <= 0) return Solid();
  const Bevel bevel{segments};
  const double t = p.thickness;
  const Profile outline = p.offset != 0 ? p.outline.offset(p.offset, Join::Round, 2, segments) : p.outline;
  const double outer = std::clamp(p.topOuterChamfer, 0.0, t), inner = std::clamp(p.topInnerChamfer, 0.0, t);
  std::vector<const PlateCut*> through, pocketed;
  for (const PlateCut& cut : p.cuts) {
    if (cut.profile.isEmpty()) continue;
    (cut.depth <= 0 || cut.depth >= t ? through : pocketed).push_back(&cut);
  }
  Solid solid = throughCutPlate(outline, through, outer, inner, t, segments);
  if (solid.isEmpty()) {
    solid = bevel.up(outline, -outer, t);
    pocketed.insert(pocketed.begin(), through.begin(), through.end());
  }
  if (solid.isEmpty()) return solid;
  // The pockets are joined first and cut once: one boolean instead of one per pocket.
  std::vector<Solid> pockets;
  for (const PlateCut* cut : pocketed) {
    const double d = cut->depth <= 0 ? t : std::min(cut->depth, t);
    pockets.push_back(bevel.up(cut->profile, std::min(inner, d), d).translated({0, 0, t - d}));
  }
  return solid.difference(Solid::unionAll(pockets));
}

// The records {vid, depth} of a plate's inner cuts whose object exists; other entries are skipped, and so is
// a record that repeats one before it: the same cut is made once.
template <class Each>
void forEachCutOf(const json& document, const json& object, Each each) {
  const json& cuts = read::member(object, "innercuts");
  if (!cuts.is_array()) return;
  std::set<std::pair<std::string, double>> seen;
  for (const json& record : cuts) {
    const json& vid = read::member(record, "vid");
    if (!vid.is_string()) continue;
    const json* source = findObjectByVid(document, vid.get<std::string>());
    const double depth = read::number(record, "depth", 0);
    if (source && seen.insert({vid.get<std::string>(), depth}).second) each(*source, vid.get<std::string>(), depth);
  }
}

bool isThread(const json& source) { return read::text(source, "type", "") == "thread"; }

double outerChamferOf(const json& object) { return read::number(read::member(object, "size"), "faseTopOuter", 0); }
double innerChamferOf(const json& object) { return read::number(read::member(object, "size"), "faseTopInner", 0); }
int plateSegments(int default_segments) { return std::max(default_segments, 8); }

struct PlateContext {
  BuildContext& context;
  const json& object;
  int segments;

  const json& size() const { return read::member(object, "size"); }
  double outerChamfer() const { return outerChamferOf(object); }
  double innerChamfer() const { return innerChamferOf(object); }

  template <class Each>
  void forEachCut(Each each) const {
    forEachCutOf(context.document, object, each);
  }

  std::vector<PlateCut> profileCuts() const {
    std::vector<PlateCut> out;
    forEachCut([&](const json& source, const std::string& vid, double depth) {
      if (isThread(source)) return;
      Profile p = context.pipeline.resolve2D(context.document, vid);
      if (!p.isEmpty()) out.push_back({std::move(p), depth});
    });
    return out;
  }

  Solid withThreadedHoles(Solid solid, double limit, double z0, bool downwards) const {
    std::vector<Solid> tools;
    forEachCut([&](const json& source, const std::string&, double depth) {
      if (!isThread(source)) return;
      const double d = std::min(depth <= 0 ? limit : depth, limit);
      tools.push_back(threadTool(source, d, z0, innerChamfer(), downwards, segments));
    });
    return solid.difference(Solid::unionAll(tools));
  }
};

// The second set-up of a plate: its cuts go up into the underside of the plate below.
Solid onPlate(const PlateContext& pc, const json& base_object) {
  const std::string base_vid = read::text(base_object, "vid", "");
  const std::string base_shell = read::text(base_object, "outershell", "");
  const json* base_shell_object = findObjectByVid(pc.context.document, base_shell);
  if (base_shell_object && read::text(*base_shell_object, "type", "") == "plate") return Solid();  // one level only
  Solid solid = pc.context.pipeline.buildObject(pc.context.document, base_vid);
  if (solid.isEmpty()) return solid;
  const Profile outline = pc.context.pipeline.resolve2D(pc.context.document, base_shell);
  const kernel::Box3 box = solid.bounds();
  const double zmin = box.min.z, h = std::max(box.max.z - box.min.z, 0.0001);
  const Bevel bevel{pc.segments};
  const double c = std::min(h, pc.outerChamfer());
  if (c > 0 && !outline.isEmpty()) {
    // What the bevelled underside leaves of the band below the outline's edge.
    const Solid kept = bevel.down(outline, -c, c);
    const Solid band = Solid::extrude(outline.offset(1, Join::Round, 2, pc.segments), c);
    solid = solid.difference(band.difference(kept).translated({0, 0, zmin}));
  }
  std::vector<Solid> pockets;
  for (const PlateCut& cut : pc.profileCuts()) {
    const double d = cut.depth <= 0 ? h : std::min(cut.depth, h);
    pockets.push_back(bevel.down(cut.profile, std::clamp(pc.innerChamfer(), 0.0, d), d).translated({0, 0, zmin}));
  }
  solid = solid.difference(Solid::unionAll(pockets));
  return pc.withThreadedHoles(solid, h, zmin, false);
}

// Work on a turned part: the cuts go down into its top.
Solid onLathe(const PlateContext& pc, const json& lathe_object) {
  Solid solid = pc.context.pipeline.buildObject(pc.context.document, read::text(lathe_object, "vid", ""));
  if (solid.isEmpty()) return solid;
  const kernel::Box3 box = solid.bounds();
  const double zmax = box.max.z, H = std::max(box.max.z - box.min.z, 0.0001);
  const Bevel bevel{pc.segments};
  std::vector<Solid> pockets;
  for (const PlateCut& cut : pc.profileCuts()) {
    const double d = cut.depth <= 0 ? H : std::min(cut.depth, H);
    pockets.push_back(bevel.up(cut.profile, std::clamp(pc.innerChamfer(), 0.0, d), d).translated({0, 0, zmax - d}));
  }
  solid = solid.difference(Solid::unionAll(pockets));
  return pc.withThreadedHoles(solid, H, zmax, true);
}

}  // namespace

Solid buildPlate(BuildContext& context, const std::string& /*type*/, const json& object) {
  const PlateContext pc{context, object, plateSegments(context.pipeline.defaultCircularSegments())};
  const std::string shell = read::text(object, "outershell", "");
  if (const json* shell_object = findObjectByVid(context.document, shell)) {
    const std::string shell_type = read::text(*shell_object, "type", "");
    if (shell_type == "plate") return onPlate(pc, *shell_object);
    if (shell_type == "lathe") return onLathe(pc, *shell_object);
  }
  PlateParams params;
  params.outline = context.pipeline.resolve2D(context.document, shell);
  if (params.outline.isEmpty()) return Solid();
  const json& size = pc.size();
  params.thickness = read::number(size, "depth", 3, 0.0001);
  params.offset = read::number(size, "offset", 0);
  params.topOuterChamfer = pc.outerChamfer();
  params.topInnerChamfer = pc.innerChamfer();
  params.cuts = pc.profileCuts();
  const double t = params.thickness;
  return pc.withThreadedHoles(plate(params, pc.segments), t, t, true);
}

namespace {

// The plate's own work: its outline's prism with the through cuts as holes, the pockets cut from it (each a
// prism of its own), the bevel of every chamfered ring (a ring of its points and about a turn of segments
// more, its walls and caps), and a thread tool per threaded hole; with the solids its profiles are made of.
struct PlateWork {
  EstimateContext& context;
  const json& object;
  int segments;
  Cost cost{0, 1};

  void addProfile(const ProfileCost& p, bool bevelled) {
    cost.triangles += p.triangles + prismTriangles(p.points, p.rings);
    if (bevelled) cost.triangles += 6 * (p.points + segments * p.rings);
  }

  // The cuts into a thickness (limit) of the plate or the part it works on; a thread through a part of a
  // height not known here is left to its own bound.
  void addCuts(double limit) {
    const bool bevelled = innerChamferOf(object) > 0;
    forEachCutOf(context.document, object, [&](const json& source, const std::string& vid, double depth) {
      if (isThread(source)) {
        const double d = depth <= 0 ? limit : limit > 0 ? std::min(depth, limit) : depth;
        cost.triangles += threadToolTriangles(source, d, innerChamferOf(object), segments);
        return;
      }
      // Once among the holes of the prism, once as a pocket.
      const ProfileCost cut = context.profile(vid);
      addProfile(cut, bevelled);
      cost.triangles += prismTriangles(cut.points, cut.rings);
    });
  }
};

}  // namespace

Cost estimatePlate(EstimateContext& context, const std::string& /*type*/, const json& object) {
  PlateWork work{context, object, plateSegments(context.segments())};
  const json* shell = findObjectByVid(context.document, read::text(object, "outershell", ""));
  const std::string shell_type = shell ? read::text(*shell, "type", "") : "";
  if (shell_type == "plate" || shell_type == "lathe") {
    const std::string base_vid = read::text(*shell, "vid", "");
    if (shell_type == "plate") {
      const json* base_shell = findObjectByVid(context.document, read::text(*shell, "outershell", ""));
      if (base_shell && read::text(*base_shell, "type", "") == "plate") return {};  // one level only
    }
    const Cost base = context.solid(base_vid);
    if (base.triangles <= 0) return {};
    work.cost.triangles += base.triangles;
    double height = 0;  // of the part worked on, where its fields tell it
    if (shell_type == "plate") {
      const ProfileCost outline = context.profile(read::text(*shell, "outershell", ""));
      work.addProfile(outline, outerChamferOf(object) > 0);
      height = read::number(read::member(*shell, "size"), "depth", 3, 0.0001);
    } else {
      for (const std::string& vid : read::vidList(*shell, "outcut")) {
        const Box2 box = context.profile(vid).box;
        if (box.known) height = std::max(height, box.max_y - box.min_y);
      }
    }
    work.addCuts(height);
    return work.cost;
  }
  const ProfileCost outline = context.profile(read::text(object, "outershell", ""));
  if (outline.points <= 0) return {outline.triangles, 1};
  ProfileCost grown = outline;
  if (read::number(read::member(object, "size"), "offset", 0) != 0) grown.points += work.segments * outline.rings;
  work.addProfile(grown, outerChamferOf(object) > 0);
  work.addCuts(read::number(read::member(object, "size"), "depth", 3, 0.0001));
  return work.cost;
}

}  // namespace pipeline
