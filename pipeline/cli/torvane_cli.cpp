// torvane-cli OPERATION: reads the JSON payload from standard input and writes the JSON reply to standard
// output. Every diagnostic goes to standard error, with a non-zero exit code.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "answer_json.h"
#include "cli/large_pages.h"
#include "payload_json.h"
#include "protocol.h"

namespace {

// Standard input to its end, in large reads: a stream iterator takes a library call per character.
std::string readAll(std::FILE* in) {
  std::string bytes(1 << 20, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const std::size_t n = std::fread(bytes.data() + used, 1, bytes.size() - used, in);
    if (n == 0) break;
    used += n;
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  pipeline::useLargePages();
  if (argc != 2) {
    std::cerr << "torvane-cli: expected one operation (probe, build, build_xml, multi_xml, cross_section)\n";
    return 2;
  }
  // The argument is an operation name, never an option.
  const std::string operation = argv[1];
  if (!pipeline::isKnownOperation(operation)) {
    std::cerr << "torvane-cli: unknown operation: " << operation << "\n";
    return 2;
  }
  // Reading and parsing the payload can run out of memory too: that is a failure to report, not a signal.
  try {
    pipeline::json payload = pipeline::parsePayload(readAll(stdin));
    if (payload.is_discarded() || !payload.is_object()) {
      std::cerr << "torvane-cli: the payload is not a JSON object\n";
      return 1;
    }
    pipeline::writeAnswer(std::cout, pipeline::answer(operation, std::move(payload)));
    std::cout << "\n";
  } catch (const std::exception& e) {
    std::cerr << "torvane-cli: " << operation << " failed: " << e.what() << "\n";
    return 1;
  }
  return std::cout.flush() ? 0 : 1;
}
