// The contract's cases as Google Test cases, against the one backend this
// test program links (its adapter defines BackendUnderTest).
#include <gtest/gtest.h>

#include <string>

#include "contract_cases.h"

contract::Backend& BackendUnderTest();

namespace {

class Contract : public ::testing::TestWithParam<int> {};

TEST_P(Contract, Holds) {
  const contract::Case& c = contract::Cases()[static_cast<std::size_t>(GetParam())];
  contract::Backend& backend = BackendUnderTest();
  contract::Check check;
  backend.Open();
  c.run(backend, check);
  backend.Close();
  for (const std::string& failure : check.failures) ADD_FAILURE() << failure;
  if (!check.skipped.empty()) GTEST_SKIP() << check.skipped;
}

INSTANTIATE_TEST_SUITE_P(Cases, Contract,
                         ::testing::Range(0, static_cast<int>(contract::Cases().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(contract::Cases()[static_cast<std::size_t>(param.param)].name);
                         });

}  // namespace
