#include "kernel/portable_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kernel::portable {
namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts, the first two of 33 bits, so that k times each is exact for the k of any angle below
// about 2^20 turns (Cody and Waite's reduction).
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
// tan(pi/8): above it an arc tangent is taken from pi/4.
constexpr double kTanEighthPi = 0x1.a827999fcef32p-2;

// (-1)^k / (2k + first)! for k = 0 .. count - 1: the Taylor coefficients of sin (first 1) and cos (first 0).
template <int count>
struct Taylor {
  double c[count]{};
  constexpr explicit Taylor(int first) {
    double term = 1;
    for (int n = 2; n <= first; ++n) term /= n;
    for (int k = 0; k < count; ++k) {
      c[k] = term;
      term = -term / ((2 * k + first + 1) * (2 * k + first + 2));
    }
  }
};

// Terms up to r^19 and r^18: the next ones stay below 1e-19 for |r| <= pi/4.
constexpr Taylor<10> kSin(1);
constexpr Taylor<10> kCos(0);

template <int count>
double series(const Taylor<count>& t, double z) {
  double sum = t.c[count - 1];
  for (int k = count - 2; k >= 0; --k) sum = sum * z + t.c[k];
  return sum;
}

// atan(u) for |u| <= 0.21 by its series up to u^25.
double atanOfSmall(double u) {
  const double z = u * u;
  double sum = 1.0 / 25;
  for (int n = 23; n >= 1; n -= 2) sum = (n % 4 == 1 ? 1.0 : -1.0) / n + z * sum;
  return u * sum;
}

// atan(u) for |u| <= tan(pi/8), from the half angle: atan(u) = 2 atan(u / (1 + sqrt(1 + u^2))).
double atanOfReduced(double u) { return 2 * atanOfSmall(u / (1 + std::sqrt(1 + u * u))); }

// atan(t) for 0 <= t <= 1.
double atanOfUnit(double t) {
  return t > kTanEighthPi ? kQuarterPi + atanOfReduced((t - 1) / (t + 1)) : atanOfReduced(t);
}

// The quarter turn q (0 to 3) and the rest r, |r| <= pi/4 or a hair more, of an angle x = q pi/2 + r.
double reduced(double x, int& quarter) {
  const double k = std::nearbyint(x * kTwoOverPi);
  quarter = static_cast<int>(static_cast<std::int64_t>(std::fmod(k, 4)) & 3);
  return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// The length of (ax, ay, az), all at least 0, scaled by a power of two (exactly) where their squares would
// overflow or underflow.
double scaledLength(double ax, double ay, double az) {
  if (std::isinf(ax) || std::isinf(ay) || std::isinf(az)) return INFINITY;
  if (std::isnan(ax) || std::isnan(ay) || std::isnan(az)) return NAN;
  const double most = std::max({ax, ay, az});
  if (most == 0) return 0;
  if (most > 0x1p-500 && most < 0x1p500) return std::sqrt(ax * ax + ay * ay + az * az);
  const int e = std::ilogb(most);
  ax = std::ldexp(ax, -e), ay = std::ldexp(ay, -e), az = std::ldexp(az, -e);
  return std::ldexp(std::sqrt(ax * ax + ay * ay + az * az), e);
}

}  // namespace

double sinOfReduced(double r) { return r * series(kSin, r * r); }
double cosOfReduced(double r) { return series(kCos, r * r); }

namespace {

// sin(x + quarters pi/2): cos is the sine a quarter turn on.
double sineTurnedBy(double x, int quarters) {
  if (!std::isfinite(x)) return x - x;
  int quarter = 0;
  const double r = reduced(x, quarter);
  switch ((quarter + quarters) & 3) {
    case 0:
      return sinOfReduced(r);
    case 1:
      return cosOfReduced(r);
    case 2:
      return -sinOfReduced(r);
    default:
      return -cosOfReduced(r);
  }
}

}  // namespace

double sin(double radians) { return sineTurnedBy(radians, 0); }
double cos(double radians) { return sineTurnedBy(radians, 1); }

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  // Infinities give multiples of pi/4, which every library rounds alike.
  if (std::isinf(x) || std::isinf(y)) return std::atan2(y, x);
  if (y == 0) return std::signbit(x) ? std::copysign(kPi, y) : y;
  if (x == 0) return std::copysign(kHalfPi, y);
  const double ax = std::abs(x), ay = std::abs(y);
  double a = ay > ax ? kHalfPi - atanOfUnit(ax / ay) : atanOfUnit(ay / ax);
  if (x < 0) a = kPi - a;
  return std::signbit(y) ? -a : a;
}

double hypot(double x, double y) { return scaledLength(std::abs(x), std::abs(y), 0); }
double hypot(double x, double y, double z) { return scaledLength(std::abs(x), std::abs(y), std::abs(z)); }

}  // namespace kernel::portable
