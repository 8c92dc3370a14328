// Long runs of text without a place to break a line, for every rich-text edit of the project.
#include <QTextBlock>
#include <QTextEdit>

#include "RichText_p.h"

namespace richtext {

namespace {
// Qt lays out a run of text without a place to break a line (no blank: a long number, base64,
// a word pasted a thousand times) by measuring, for every line of the widget's width, the whole
// rest of the run before it breaks it anywhere: quadratic in the run's length, minutes for a
// paragraph of 640 KB. Breaking anywhere from the start is linear; such a document gets it, and
// every other document keeps the breaks at word boundaries.
constexpr int kLongestWrappedRun = 4096;

bool HasLongRun(const QTextDocument& Document) {
  for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
    if (b.length() <= kLongestWrappedRun) continue;
    int run = 0;
    for (const QChar c : b.text()) {
      run = c.isSpace() ? 0 : run + 1;
      if (run > kLongestWrappedRun) return true;
    }
  }
  return false;
}

// Chooses the wrap mode after a change large enough to make or end such a run; typing does not
// come here.
void FitWrapMode(QTextEdit& Edit, int Removed, int Added) {
  if (Removed <= kLongestWrappedRun && Added <= kLongestWrappedRun) return;
  const QTextOption::WrapMode mode = HasLongRun(*Edit.document())
                                         ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere;
  if (Edit.wordWrapMode() != mode) Edit.setWordWrapMode(mode);
}

constexpr const char* kWatched = "_tenax_long_runs";
}  // namespace

void WrapLongRunsAnywhere(QTextEdit& Edit) {
  QTextDocument* document = Edit.document();
  if (document->property(kWatched).toBool()) return;
  document->setProperty(kWatched, true);
  // Before the layout sees the change: contentsChange comes first.
  QObject::connect(document, &QTextDocument::contentsChange, &Edit,
                   [&Edit](int, int Removed, int Added) { FitWrapMode(Edit, Removed, Added); });
}

}  // namespace richtext
