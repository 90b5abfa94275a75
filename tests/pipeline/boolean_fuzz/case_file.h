#pragma once
// A failing boolean written out with its operand meshes, so that it can be replayed without the generator.
#include <cstdint>
#include <string>

#include "boolean_fuzz/cases.h"

namespace boolean_fuzz {

struct CaseFile {
  std::uint64_t seed = 0;
  std::string kind;         // the generator's kind of case
  std::string description;  // the whole case's tree
  Step step;                // the boolean and what it gave
};

// JSON with every coordinate written so that it reads back to the same double.
void writeCaseFile(const std::string& path, const CaseFile& file);
CaseFile readCaseFile(const std::string& path);

}  // namespace boolean_fuzz
