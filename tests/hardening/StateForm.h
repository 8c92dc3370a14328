#pragma once
// A form whose panel holds one control of each kind that keeps a value (and one more inside a
// group box), able to show a numbered "generation" of values in every control and to say which
// generation it shows. The hardening tests save and restore it under hostile conditions.
#include <string>
#include <vector>

#include "TenaxU.h"

class StateForm {
 public:
  // Design-time values are those of generation 0. The panel records failures (raiseExceptions
  // off) unless told otherwise; its files live in the layer's Windows directory.
  explicit StateForm(bool RaiseExceptions = false);
  ~StateForm();
  StateForm(const StateForm&) = delete;
  StateForm& operator=(const StateForm&) = delete;

  TForm& Form() { return *FForm; }
  TTenaxPanel& Panel() { return *FPanel; }

  // Every control shows generation G.
  void SetGeneration(int G);
  // The generation each control shows, in a fixed order (-1 where a control shows none).
  std::vector<int> Generations() const;
  // The generation all controls but the rich edit agree on, or -1.
  int Generation() const;
  // The generation of the rich edit alone (its side file is written before the state file).
  int RichGeneration() const;

  TEdit* Edit = nullptr;
  TCheckBox* Check = nullptr;
  TComboBox* Combo = nullptr;
  TMemo* Memo = nullptr;
  TStringGrid* Grid = nullptr;
  TListBox* Multi = nullptr;  // multi-select
  TListBox* Single = nullptr;
  TCheckListBox* Checks = nullptr;
  TRichEdit* Rich = nullptr;
  TGroupBox* Group = nullptr;
  TEdit* Inner = nullptr;  // inside the group box

 private:
  TForm* FForm = nullptr;
  TTenaxPanel* FPanel = nullptr;
};

// A panel restoring from any state file: writes Bytes as TenaxAll.INI into the layer's Windows
// directory, restores a fresh form from it with every flag on (panel and whole-form readers),
// saves, and restores again. "" when the save and the second restore failed nothing and left
// every control as the save had it; else what went wrong. The fuzz target and the test of its
// corpus both run it.
std::string RestoreSaveRestore(const std::string& Bytes);
// A panel's ErrorDetail less the notes of damaged files a save kept aside ("<file> was damaged:
// kept as <file>.damaged;   "), which a save that succeeded leaves.
std::string WithoutDamagedNotes(std::string Detail);

// A state file's text less the records of side-file names (sections "[...rtf]") and, with
// AlsoSaveFile, the SAVEFILE lines: each save writes its rich text under a name not in use, so
// these differ from save to save.
std::string WithoutSideFileNames(const std::string& Bytes, bool AlsoSaveFile);
