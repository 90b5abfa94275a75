/*
 * Turns the colour text of an object into the kernel's channel values and paints solids with it. A
 * colour of the object's own replaces what the solid carries; otherwise the solid keeps its
 * colours, and one without colours becomes green.
 */
#include <cctype>
#include <optional>

#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

// "#rgb", "#rrggbb" or "#rrggbbaa", the "#" optional; a colour counts when its alpha is above 0.
std::optional<kernel::Rgb> parseColour(std::string text) {
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  if (text.size() == 3) text = {text[0], text[0], text[1], text[1], text[2], text[2]};
  if (text.size() == 6) text += "ff";
  if (text.size() != 8) return std::nullopt;
  int channel[4];
  for (int i = 0; i < 4; ++i) {
    const char hi = text[2 * i], lo = text[2 * i + 1];
    // Without this check stoi would stop at the bad digit and read "1g" as 1.
    if (!std::isxdigit(static_cast<unsigned char>(hi)) || !std::isxdigit(static_cast<unsigned char>(lo))) {
      return std::nullopt;
    }
    channel[i] = std::stoi(text.substr(2 * i, 2), nullptr, 16);
  }
  // Alpha only decides whether there is a colour; its value is not passed on.
  if (channel[3] == 0) return std::nullopt;
  return kernel::Rgb{channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f};
}

}  // namespace

std::optional<kernel::Rgb> ownColour(const json& object) {
  return parseColour(read::text(read::member(object, "color"), "color", ""));
}

kernel::Solid applyColorProps(const kernel::Solid& solid, const json& object) {
  if (solid.isEmpty()) return solid;
  if (const auto colour = ownColour(object)) return solid.withColor(*colour);
  return solid.hasColors() ? solid : solid.withColor({0, 1, 0});
}

}  // namespace pipeline
