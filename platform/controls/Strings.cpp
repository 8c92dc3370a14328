#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include "controls/ControlsQt_p.h"
#include "controls/StringsQt_p.h"

// --- TTextLines ---

int TTextLines::Count() const {
  const int blocks = FDocument->blockCount();
  return FDocument->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
}

std::string TTextLines::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  return S(FDocument->findBlockByNumber(Index).text());
}

void TTextLines::Put(int Index, const std::string& Line) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  const QTextBlock block = FDocument->findBlockByNumber(Index);
  QTextCursor c(block);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(Q(Line));
}

void TTextLines::Insert(int Index, const std::string& Line) {
  const int count = Count();
  if (Index < 0 || Index > count) Error("List index out of bounds", Index);
  if (Index < count) {
    QTextCursor c(FDocument->findBlockByNumber(Index));
    c.insertText(Q(Line));
    c.insertBlock();
    return;
  }
  // Appending fills the final empty line, or opens a new one after the last line.
  QTextCursor c(FDocument);
  c.movePosition(QTextCursor::End);
  if (!FDocument->lastBlock().text().isEmpty()) c.insertBlock();
  c.insertText(Q(Line));
  // The final empty line never counts, so an empty line appended gets one after it: otherwise
  // the next line appended would fill it and the empty line would be lost.
  if (Line.empty()) c.insertBlock();
}

void TTextLines::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  const QTextBlock block = FDocument->findBlockByNumber(Index);
  QTextCursor c(block);
  if (block.next().isValid()) {
    c.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else {
    if (block.previous().isValid()) c.setPosition(block.previous().position() + block.previous().length() - 1);
    c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
}

void TTextLines::Clear() {
  // Plain text goes at once, as when a memo's whole text is set (its undo history with it):
  // removed as a selection, every block would be recorded for undo.
  if (FPlain) {
    FDocument->setPlainText(QString());
    return;
  }
  // In an edit block the cursor does not lay its block out to find its place on screen.
  QTextCursor c(FDocument);
  c.beginEditBlock();
  c.select(QTextCursor::Document);
  c.removeSelectedText();
  c.endEditBlock();
}

std::string TTextLines::Text() const {
  std::string text = S(FDocument->toPlainText());
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

void TTextLines::SetText(const std::string& Value) {
  // One document change for the whole text, whatever its line ends.
  QString text = Q(Value);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor c(FDocument);
  c.beginEditBlock();
  Clear();
  QTextCursor(FDocument).insertText(text);
  c.endEditBlock();
}

void TTextLines::AddStrings(const std::vector<std::string>& Lines) {
  // A line holding a line break adds more than one block: such lines go one by one.
  constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
  std::size_t size = 0;
  for (const std::string& line : Lines) {
    if (line.find_first_of("\r\n") != std::string::npos ||
        line.find(kParagraphSeparator) != std::string::npos)
      return TStrings::AddStrings(Lines);
    size += line.size() + 1;
  }
  if (Lines.empty()) return;
  // What Add does line by line, as one insertion: a block after the last non-empty line, the
  // lines joined by block breaks, and a block after a final empty line.
  std::string text;
  text.reserve(size + 1);
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += Lines[i];
  }
  if (Lines.back().empty()) text += '\n';
  // Into an empty plain text, the lines are its whole text: set without recording undo steps
  // and without laying out the block the cursor would move to.
  if (FPlain && FDocument->isEmpty()) {
    FDocument->setPlainText(Q(text));
    return;
  }
  QTextCursor c(FDocument);
  c.beginEditBlock();
  c.movePosition(QTextCursor::End);
  if (!FDocument->lastBlock().text().isEmpty()) c.insertBlock();
  c.insertText(Q(text));
  c.endEditBlock();
}

std::vector<std::string> TTextLines::ToVector() const {
  // Block by block, not by number: finding a block by its number searches the document.
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(FDocument->blockCount()));
  for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) lines.push_back(S(b.text()));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void TTextLines::SetUpdateState(bool Updating) {
  // A run of changes is one edit of the document: it is laid out and reports its change once,
  // at the end, instead of once per line.
  if (Updating) {
    FUpdateCursor = QTextCursor(FDocument);
    FUpdateCursor.beginEditBlock();
  } else {
    FUpdateCursor.endEditBlock();
    FUpdateCursor = QTextCursor();
  }
}

// --- TComboBoxStrings ---

namespace {
// Adding or removing items changes neither the text nor the choice of a combo box.
class ComboState {
 public:
  explicit ComboState(QComboBox* c) : FCombo(c), FBlocker(c), FIndex(c->currentIndex()), FText(c->currentText()) {}
  ~ComboState() {
    if (FIndex < 0 || FIndex >= FCombo->count()) FCombo->setCurrentIndex(-1);
    if (FCombo->isEditable()) FCombo->setEditText(FText);
  }
  void Shift(int by) { FIndex += by; }
  int Index() const { return FIndex; }

 private:
  QComboBox* FCombo;
  QSignalBlocker FBlocker;
  int FIndex;
  QString FText;
};
}  // namespace

std::string TComboBoxStrings::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  return S(FCombo->itemText(Index));
}

void TComboBoxStrings::Put(int Index, const std::string& Item) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  ComboState keep(FCombo);
  FCombo->setItemText(Index, Q(Item));
}

void TComboBoxStrings::Insert(int Index, const std::string& Item) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds", Index);
  ComboState keep(FCombo);
  FCombo->insertItem(Index, Q(Item));
  if (keep.Index() >= Index) keep.Shift(1);
  FCombo->setCurrentIndex(keep.Index());
}

void TComboBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  ComboState keep(FCombo);
  const int current = keep.Index();
  FCombo->removeItem(Index);
  if (current == Index) keep.Shift(-current - 1);  // the chosen item went: no choice
  else if (current > Index) keep.Shift(-1);
  FCombo->setCurrentIndex(keep.Index());
}

void TComboBoxStrings::Clear() {
  QSignalBlocker block(FCombo);
  FCombo->clear();
}

// --- TListWidgetStrings ---

std::string TListWidgetStrings::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  return S(FList->item(Index)->text());
}

void TListWidgetStrings::Put(int Index, const std::string& Item) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  FList->item(Index)->setText(Q(Item));
}

void TListWidgetStrings::Insert(int Index, const std::string& Item) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds", Index);
  QSignalBlocker block(FList);
  auto* item = new QListWidgetItem(Q(Item));
  if (FCheckable) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    if (FUserTristate && *FUserTristate) item->setFlags(item->flags() | Qt::ItemIsUserTristate);
    item->setCheckState(Qt::Unchecked);
  }
  FList->insertItem(Index, item);
}

void TListWidgetStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  QSignalBlocker block(FList);
  const bool current = FList->currentRow() == Index;
  delete FList->takeItem(Index);
  // The chosen item went: no other is chosen in its place (Qt would move on to a neighbour).
  if (current) {
    FList->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    if (FList->selectionMode() == QAbstractItemView::SingleSelection) FList->clearSelection();
  }
}

void TListWidgetStrings::Clear() {
  QSignalBlocker block(FList);
  FList->clear();
}
