#pragma once
// A form with a panel, built in a few lines, and a private folder for its files.
#include <gtest/gtest.h>

#include <string>

#include "TenaxU.h"
#include "TestSupport.h"

struct PanelFixture : ::testing::Test {
  TempDir dir;
  TForm* form = nullptr;
  TTenaxPanel* panel = nullptr;

  PanelFixture() {
    SetWindowsDirectory(dir.Path().string());
    form = new TForm(nullptr);
    form->SetName("Form1");
    panel = Add<TTenaxPanel>(form, "TenaxPanel1");
  }
  ~PanelFixture() override {
    TComponent::Free(form);
    SetWindowsDirectory("");
  }

  // A component owned by the form, placed on Parent when it is a control.
  template <class T>
  T* Add(TWinControl* Parent, const std::string& Name) {
    auto* c = new T(form);
    c->SetName(Name);
    if constexpr (std::is_base_of_v<TControl, T>) c->SetParent(Parent);
    return c;
  }
  // The state file's bytes, or "" when there is none.
  std::string StateFile(const std::string& name = "TenaxAll.INI") const {
    return ReadAll(dir.Path() / name);
  }
};
