/*
 * Builds affine maps and composes them by matrix product. Rotations take their cosines and sines
 * from directionAt, which reduces the angle before any trigonometry, so quarter turns give exact
 * matrices. No state is kept; each function returns a new value.
 */
#include <cmath>

#include "kernel.h"
#include "kernel/portable_math.h"

namespace kernel {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
  return m;
}

Affine fromLinear(const Matrix& m) {
  Affine a;
  a.linear = m;
  return a;
}

}  // namespace

Affine Affine::translation(Vec3 v) {
  Affine a;
  a.offset = v;
  return a;
}

Affine Affine::scaling(Vec3 f) { return fromLinear({{{f.x, 0, 0}, {0, f.y, 0}, {0, 0, f.z}}}); }

Vec2 directionAt(double degrees) {
  // Reduced to [0, 45] in degrees, where whole turns and quarter turns cancel exactly, and mapped back by
  // the symmetries: a turn by 360 is no turn, and one value serves cos 30 and sin 60 alike.
  if (!std::isfinite(degrees)) return {degrees - degrees, degrees - degrees};
  double d = std::fmod(degrees, 360);
  // fmod keeps the sign of the angle, so -90 becomes 270 here; a tiny negative angle can round up
  // to 360 itself.
  if (d < 0) d += 360;
  const int quarter = static_cast<int>(d / 90);
  d -= quarter * 90;
  const bool upper = d > 45;
  const double a = (upper ? 90 - d : d) * kRadiansPerDegree;
  const double c = portable::cosOfReduced(a), s = portable::sinOfReduced(a);
  Vec2 v = upper ? Vec2{s, c} : Vec2{c, s};
  // The modulo covers d having rounded to 360, where quarter is 4. For 240 degrees, quarter is 2
  // and 60 remain, so v starts as (sin 30, cos 30) = (0.5, 0.866) and ends as (-0.5, -0.866).
  for (int q = 0; q < quarter % 4; ++q) v = {-v.y, v.x};
  return v;
}

Affine Affine::rotationXYZ(double x_deg, double y_deg, double z_deg) {
  const Vec2 x = directionAt(x_deg), y = directionAt(y_deg), z = directionAt(z_deg);
  const Matrix rx{{{1, 0, 0}, {0, x.x, -x.y}, {0, x.y, x.x}}};
  const Matrix ry{{{y.x, 0, y.y}, {0, 1, 0}, {-y.y, 0, y.x}}};
  const Matrix rz{{{z.x, -z.y, 0}, {z.y, z.x, 0}, {0, 0, 1}}};
  return fromLinear(multiply(rx, multiply(ry, rz)));
}

Affine Affine::mirror(Vec3 n) {
  const double len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  const double u[3] = {n.x, n.y, n.z};
  Matrix m{};
  // Dividing by the squared length allows a normal of any length but zero: (0, 0, 2) gives 1 - 2 *
  // 4 / 4 = -1 for z.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = (r == c ? 1.0 : 0.0) - 2 * u[r] * u[c] / len2;
  return fromLinear(m);
}

Affine Affine::then(const Affine& next) const {
  // This map acts first, so its matrix stands on the right and its offset passes through next as a
  // point.
  Affine a = fromLinear(multiply(next.linear, linear));
  a.offset = next.apply(offset);
  return a;
}

Vec3 Affine::apply(Vec3 p) const {
  const auto row = [&](int r) { return linear[r][0] * p.x + linear[r][1] * p.y + linear[r][2] * p.z; };
  return {row(0) + offset.x, row(1) + offset.y, row(2) + offset.z};
}

double Affine::determinant() const {
  const Matrix& m = linear;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace kernel
