// A test that runs on both paths of mac_core: once with its vector paths on,
// once with them off (MacVectorPaths_p.h), so that every vector path is
// checked against the same expectations as the plain path beside it. Use
// TEST_P on a class derived from MacVectorPathTest and
// INSTANTIATE_MAC_VECTOR_PATH_TEST(ThatClass).
#pragma once

#include "MacVectorPaths_p.h"

#include <gtest/gtest.h>

#include <string>

class MacVectorPathTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { mac::UseVectorPaths(GetParam()); }
  void TearDown() override { mac::UseVectorPaths(true); }
};

#define INSTANTIATE_MAC_VECTOR_PATH_TEST(Suite)                                                                    \
  INSTANTIATE_TEST_SUITE_P(Paths, Suite, ::testing::Bool(),                                                       \
                           [](const auto &row) { return std::string(row.param ? "Vector" : "Plain"); })
