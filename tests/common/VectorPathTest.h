// A test that runs on both paths of the support library's text code: once
// with its vector paths on, once with them off (platform/VectorPaths.h), so
// that every vector path is checked against the same oracle as the plain
// path beside it. Use TEST_P on a class derived from VectorPathTest and
// INSTANTIATE_VECTOR_PATH_TEST(ThatClass).
#pragma once

#include "platform/VectorPaths.h"

#include <gtest/gtest.h>

#include <string>

class VectorPathTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { platform::UseVectorPaths(GetParam()); }
  void TearDown() override { platform::UseVectorPaths(true); }
};

#define INSTANTIATE_VECTOR_PATH_TEST(Suite)                                                                        \
  INSTANTIATE_TEST_SUITE_P(Paths, Suite, ::testing::Bool(),                                                       \
                           [](const auto &row) { return std::string(row.param ? "Vector" : "Plain"); })
