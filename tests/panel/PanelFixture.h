#pragma once
// A form with a panel, built in a few lines, and a private folder for its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TenaxU.h"
#include "TestSupport.h"

struct PanelFixture : ::testing::Test {
  TempDir dir;
  TForm* form = nullptr;
  TTenaxPanel* panel = nullptr;

  PanelFixture() {
    SetWindowsDirectory(dir.Path().string());
    FirstShow = true;
    form = new TForm(nullptr);
    form->SetName("Form1");
    panel = Add<TTenaxPanel>(form, "TenaxPanel1");
  }
  ~PanelFixture() override {
    TComponent::Free(form);
    SetWindowsDirectory("");
    FirstShow = true;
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
  bool StateFileExists(const std::string& name = "TenaxAll.INI") const {
    return std::filesystem::exists(dir.Path() / name);
  }
  void SetStateFile(const std::string& bytes, const std::string& name = "TenaxAll.INI") const {
    WriteAll(dir.Path() / name, bytes);
  }
  // One value of the state file, as a reader gets it ("<none>" when missing).
  std::string Key(const std::string& section, const std::string& key,
                  const std::string& name = "TenaxAll.INI") const {
    TIniFile ini(dir.File(name));
    return ini.ReadString(section, key, "<none>");
  }
  // The lines of one section of the state file, in file order ("key=value").
  std::vector<std::string> Section(const std::string& section,
                                   const std::string& name = "TenaxAll.INI") const {
    return SectionLines(StateFile(name), section);
  }
  static std::vector<std::string> SectionLines(const std::string& bytes,
                                               const std::string& section) {
    std::vector<std::string> lines;
    const std::string head = "[" + section + "]\n";
    size_t at = bytes.find(head);
    if (at == std::string::npos) return {"<no section>"};
    for (at += head.size(); at < bytes.size() && bytes[at] != '[';) {
      size_t end = bytes.find('\n', at);
      lines.push_back(bytes.substr(at, end - at));
      at = end == std::string::npos ? bytes.size() : end + 1;
    }
    return lines;
  }
  // The side file that the rich edit Control of form Root gets first: the base number of the
  // two names' first and last characters.
  static int BaseNumber(const std::string& Root, const std::string& Control) {
    auto f = [](const std::string& s) { return static_cast<unsigned char>(s.front()); };
    auto l = [](const std::string& s) { return static_cast<unsigned char>(s.back()); };
    return (7 * l(Root) + 2 * f(Root) + f(Control) + 11 * l(Control)) % 1000;
  }
  // Every side-file name the rich edit Name of Form1 could get is taken (by files that another
  // state file with the same stem could own), so that its save fails; the ErrorDetail entry.
  std::string BlockSideFile(const std::string& Name) const {
    const int base = BaseNumber("Form1", Name);
    for (int n = base; n < base + 1000; ++n)
      WriteAll(GetWindowsDir() + "Tenax" + std::to_string(n) + ".rtf", "");
    return "Exception: No free side file for " + Name + ": " + GetWindowsDir() + "Tenax" +
           std::to_string(base) + ".rtf and the 999 names after it are taken;   ";
  }
};
