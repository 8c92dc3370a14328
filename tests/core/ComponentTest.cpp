/*
 * Checks ownership between components and the flags they carry. Probes write their names to a
 * shared log as they are destroyed, so the order of destruction can be compared as a list. Freeing
 * an owner takes its components with it, and freeing a component takes it off its owner's list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"

namespace {

// Records its destruction in a shared log.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), FLog(log) {
    SetName(std::move(name));
  }
  // The name belongs to the base class, which is still intact while this body runs.
  ~Probe() override { FLog.push_back(Name()); }

 private:
  std::vector<std::string>& FLog;
};

}  // namespace

TEST(Component, OwnerDestroysWhatItOwnsLastCreatedFirst) {
  std::vector<std::string> log;
  {
    Probe root(nullptr, "root", log);
    new Probe(&root, "a", log);
    auto* b = new Probe(&root, "b", log);
    new Probe(b, "b1", log);
    new Probe(&root, "c", log);
    EXPECT_EQ(root.ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), &root);
  }
  // A destructor body runs before its owned components go, so each owner logs first.
  EXPECT_EQ(log, (std::vector<std::string>{"root", "c", "b", "b1", "a"}));
}

TEST(Component, DestroyedComponentLeavesItsOwnersList) {
  std::vector<std::string> log;
  Probe root(nullptr, "root", log);
  auto* a = new Probe(&root, "a", log);
  new Probe(&root, "b", log);
  TComponent::Free(a);
  // The remaining component moves up to index 0, and index 1 throws.
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0)->Name(), "b");
  EXPECT_THROW(root.Components(1), Exception);
}

TEST(Component, StateFlagsAreIndependent) {
  TComponent c(nullptr);
  c.SetComponentState(csReading, true);
  c.SetComponentState(csLoading, true);
  c.SetComponentState(csReading, false);
  EXPECT_FALSE(c.ComponentState().Contains(csReading));
  EXPECT_TRUE(c.ComponentState().Contains(csLoading));
  // Loaded ends the loading state by itself, without a call to SetComponentState.
  c.Loaded();
  EXPECT_FALSE(c.ComponentState().Contains(csLoading));
}
