// Every test of this runner starts with an empty LoadedScene: what a test
// loads (objects, their particles, catalogue entries) is freed when it ends,
// so no test sees another's objects or particle budget.
#include <gtest/gtest.h>

#include "scene/Scene.h"

namespace {

class FreshScene : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { LoadedScene = {}; }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshScene);
  return true;
}();

} // namespace
