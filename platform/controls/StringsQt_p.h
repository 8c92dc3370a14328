#pragma once
// String lists whose lines live in a Qt widget: the lines of a text document, the items of a
// combo box or of a list widget.
#include <QComboBox>
#include <QListWidget>
#include <QTextCursor>
#include <QTextDocument>

#include "core/Classes.h"

// The lines of a text document. As in the editor it imitates, a final empty line does not
// count, so an empty document has no lines and "a\n" has one.
class TTextLines : public TStrings {
 public:
  // Plain: the document holds plain text only (a memo's), so its lines may be replaced whole
  // without keeping any format.
  explicit TTextLines(QTextDocument* Document, bool Plain = true)
      : FDocument(Document), FPlain(Plain) {}
  int Count() const override;
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  std::string Text() const override;
  void SetText(const std::string& Value) override;
  void AddStrings(const std::vector<std::string>& Lines) override;
  using TStrings::AddStrings;
  std::vector<std::string> ToVector() const override;

 protected:
  QTextDocument* Document() const { return FDocument; }
  void SetUpdateState(bool Updating) override;

 private:
  QTextDocument* FDocument;
  bool FPlain;
  QTextCursor FUpdateCursor;  // holds the document's edit block while updating
};

class TComboBoxStrings : public TStrings {
 public:
  explicit TComboBoxStrings(QComboBox* Combo) : FCombo(Combo) {}
  int Count() const override { return FCombo->count(); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

 private:
  QComboBox* FCombo;
};

class TListWidgetStrings : public TStrings {
 public:
  // Checkable lists give each new item a check mark, with three states while *UserTristate.
  TListWidgetStrings(QListWidget* List, bool Checkable, const bool* UserTristate = nullptr)
      : FList(List), FCheckable(Checkable), FUserTristate(UserTristate) {}
  int Count() const override { return FList->count(); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

 private:
  QListWidget* FList;
  bool FCheckable;
  const bool* FUserTristate;
};
