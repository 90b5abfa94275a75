#pragma once
// The model part ("3D/3dmodel.model") of a 3MF package, in one line, with colours as colour groups of the
// materials extension.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel.h"

namespace pipeline {

// One solid as object "name"; the empty text when it has no triangle.
std::string modelXml(const kernel::Solid& solid, const std::string& name);

// An object of a document to write: its id, its name and its colour text ("#rrggbb" or "").
struct XmlPart {
  std::string vid, name, colour;
};

// The parts of a request: entries [vid, name, colour]; entries that are not arrays, empty ones and those
// with an empty vid are skipped, missing items are empty texts, and an item that is not a text throws.
std::vector<XmlPart> xmlPartsOf(const nlohmann::json& parts);

// Each listed object built with colours (64 segments per circle) as a 3MF object of its own; objects that
// fail to build or are empty are left out. The empty text when nothing is left or the text is not JSON.
std::string multiObjectXml(const std::string& document_text, const std::vector<XmlPart>& parts);

}  // namespace pipeline
