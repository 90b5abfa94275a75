#include <cmath>

#include "kernel.h"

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

Affine Affine::rotationXYZ(double x_deg, double y_deg, double z_deg) {
  const double ax = x_deg * kRadiansPerDegree, ay = y_deg * kRadiansPerDegree, az = z_deg * kRadiansPerDegree;
  const Matrix rx{{{1, 0, 0}, {0, std::cos(ax), -std::sin(ax)}, {0, std::sin(ax), std::cos(ax)}}};
  const Matrix ry{{{std::cos(ay), 0, std::sin(ay)}, {0, 1, 0}, {-std::sin(ay), 0, std::cos(ay)}}};
  const Matrix rz{{{std::cos(az), -std::sin(az), 0}, {std::sin(az), std::cos(az), 0}, {0, 0, 1}}};
  return fromLinear(multiply(rx, multiply(ry, rz)));
}

Affine Affine::mirror(Vec3 n) {
  const double len2 = n.x * n.x + n.y * n.y + n.z * n.z;
  const double u[3] = {n.x, n.y, n.z};
  Matrix m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = (r == c ? 1.0 : 0.0) - 2 * u[r] * u[c] / len2;
  return fromLinear(m);
}

Affine Affine::then(const Affine& next) const {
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
