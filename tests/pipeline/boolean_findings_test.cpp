// Every fuzz case whose booleans once failed a check (the generator's seeds the fuzz found failing, in any
// range it ran), run again with the fuzz's checks. The cases still pending fail as noted; one that passes must
// be taken off that list.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "boolean_fuzz/cases.h"

namespace {

using namespace boolean_fuzz;

const std::uint64_t kFound[] = {
    7,     36,    65,    66,    78,    97,    103,   108,   111,   128,   129,   146,   167,   190,   192,   200,
    201,   255,   273,   288,   308,   319,   322,   330,   354,   365,   384,   385,   394,   397,   410,   429,
    469,   491,   513,   551,   566,   580,   587,   593,   615,   653,   658,   665,   692,   693,   698,   715,
    730,   734,   740,   744,   755,   762,   763,   779,   802,   811,   813,   814,   816,   866,   909,   933,
    952,   958,   1040,  1050,  1064,  1069,  1072,  1076,  1079,  1080,  1158,  1163,  1178,  1242,  1247,  1267,
    1281,  1293,  1306,  1316,  1352,  1365,  1366,  1373,  1376,  1383,  1386,  1390,  1391,  1392,  1393,  1394,
    1397,  1401,  1408,  1409,  1420,  1428,  1454,  1457,  1460,  1462,  1468,  1471,  1476,  1478,  1496,  1524,
    1561,  1581,  1588,  1598,  1599,  1620,  1623,  1626,  1673,  1682,  1691,  1705,  1714,  1723,  1729,  1742,
    1764,  1772,  1797,  1802,  1822,  1827,  1835,  1836,  1841,  1859,  1869,  1870,  1873,  1916,  1933,  1943,
    1954,  1996,  2004,  2443,  2549,  2616,  3308,  3573,  4327,  4469,  4679,  5070,  5077,  5292,  5571,  5666,
    5757,  5793,  6523,  6544,  6562,  6930,  6963,  6965,  7603,  7632,  8182,  8305,  8379,  8496,  8526,  9079,
    9282,  9612,  9628,  11682, 12200, 13019, 17124, 17498, 17623, 19258, 19502, 23519, 23994, 23999, 24017, 24904,
    24978, 28838, 30275, 30953, 31078, 34673, 36447, 48307, 53405, 54083, 55946, 56756, 61616, 63039, 65157, 70129,
    103554, 108380, 109058, 711113, 717183, 718608, 730905, 730908, 737669, 748442, 753825, 757794};

// Seeds that still fail, with the fault classes their first failing boolean shows (as faultsOf gives them): a
// pending seed that fails in another way has turned worse.
const std::map<std::uint64_t, std::string> kPending = {
    {53405, "zero-area"},
    {109058, "open-or-non-manifold"},
    {718608, "open-or-non-manifold"},
};

// The fault classes of a case's first failing boolean, space separated; empty when every check passed.
std::string faultsOf(std::uint64_t seed) {
  Outcome outcome;
  try {
    outcome = evaluate(generate(seed));
  } catch (const std::exception& e) {
    return std::string(kError) + ": " + e.what();
  }
  std::string faults;
  if (!outcome.failed) return faults;
  for (const Finding& f : outcome.failing.findings) {
    if (isFault(f.kind)) faults += (faults.empty() ? "" : " ") + f.kind;
  }
  return faults;
}

class BooleanFuzzFinding : public testing::TestWithParam<std::uint64_t> {};

TEST_P(BooleanFuzzFinding, PassesEveryCheckOrFailsAsNoted) {
  const std::uint64_t seed = GetParam();
  const std::string faults = faultsOf(seed);
  if (const auto pending = kPending.find(seed); pending != kPending.end()) {
    if (faults.empty()) {
      ADD_FAILURE() << "seed " << seed << " passes now: take it off the pending list";
    } else {
      EXPECT_EQ(faults, pending->second) << "seed " << seed << " fails in another way now";
    }
  } else {
    EXPECT_EQ(faults, "") << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BooleanFuzzFinding, testing::ValuesIn(kFound),
                         [](const testing::TestParamInfo<std::uint64_t>& info) { return std::to_string(info.param); });

}  // namespace
