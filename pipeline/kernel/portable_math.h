#pragma once
// Sines, arc tangents and lengths made of +, -, *, / and the square root alone, which IEEE 754 rounds the same
// on every machine. The C libraries of the native tool and of the WebAssembly build round std::sin, std::atan2
// and std::hypot apart in the last bit, and a last bit decides which side of a face a point lies on: with these
// the two builds give the same triangles. Within a few units in the last place of the library functions.

namespace kernel::portable {

// Angles in radians.
double sin(double radians);
double cos(double radians);
double atan2(double y, double x);

double hypot(double x, double y);
double hypot(double x, double y, double z);

// sin and cos of an angle between -pi/4 and pi/4.
double sinOfReduced(double radians);
double cosOfReduced(double radians);

}  // namespace kernel::portable
