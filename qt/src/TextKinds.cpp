// Rich texts (in side files) and plain texts (as lines).
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "Kinds.h"
#include "richtext/RichText_p.h"
#include "state/SideFiles.h"

namespace Tenax::detail {

namespace {

// The side file of one rich text: a save is one unit with its side files, so the text goes to a
// new file under a claimed name, and the one the state file named before goes once the state
// file is committed.
void WriteRichText(TIniFile& ini, const std::string& section, const std::string& path,
                   const std::string& previous, const std::string& bytes, SaveContext& ctx) {
  const std::size_t replaced = ctx.replaced.size();
  st::RecordReplacedSideFile(ini, ctx.stateFile, ctx.root, previous, ctx.replaced);
  try {
    const std::string file =
        st::ClaimSideFile(ini, ctx.stateFile, ctx.root, path, previous, ctx.waitLeftMs());
    ctx.claimed.push_back(st::SideFilePath(file));
    // A file that cannot be written stays claimed, with its record, until the next save.
    richtext::WriteSideFile(st::SideFilePath(file), bytes);
    ini.WriteString(section, st::SaveFileKey, file);
    st::RecordWrittenSideFile(ini, ctx.root, file);
    ctx.written[section] = file;
  } catch (const Exception&) {
    // Never worse than the last save (a full disk takes the new text only): the widget keeps
    // the side file it had, named as before, and it is not removed.
    if (!previous.empty()) {
      if (ctx.replaced.size() > replaced) {
        ctx.replaced.resize(replaced);
        st::RecordWrittenSideFile(ini, ctx.root, previous);
      }
      ini.WriteString(section, st::SaveFileKey, previous);
    }
    throw;
  }
}

}  // namespace

void SaveRichText(const Writer& w, QObject* o, SaveContext& ctx, const Kept& k) {
  auto* e = static_cast<QTextEdit*>(o);
  const auto before = ctx.previousSideFiles.find(k.section);
  const std::string previous =
      before == ctx.previousSideFiles.end() ? std::string() : before->second;
  if (!previous.empty() && ctx.keepPrevious.count(k.section) && !e->document()->isModified()) {
    w.word(st::SaveFileKey, previous);
    st::RecordWrittenSideFile(w.ini, ctx.root, previous);
    return;
  }
  std::string bytes = richtext::WriteRtf(*e->document());
  if (ctx.deferRichTexts) {
    ctx.richTexts.push_back({k.section, previous, std::string(k.path()),
                             QString::fromLatin1(o->metaObject()->className()), std::move(bytes)});
    return;
  }
  WriteRichText(w.ini, k.section, std::string(k.path()), previous, bytes, ctx);
}

bool CommitRichTexts(TIniFile& Ini, SaveContext& Context, QList<Diagnostic>& Report) {
  bool ok = true;
  for (const SaveContext::RichText& t : Context.richTexts) {
    try {
      WriteRichText(Ini, t.section, t.path, t.previous, t.bytes, Context);
    } catch (const Exception& e) {
      ok = false;
      Report.push_back({QString::fromStdString(t.path), t.className, NotKept::Failed,
                        QString::fromStdString(e.Detail())});
    }
  }
  return ok;
}

Apply ReadRichText(const Reader& r, QObject* o) {
  auto* e = static_cast<QTextEdit*>(o);
  const std::string file = st::ReadSaveFile(r.ini, r.s, r.ini.FileName());
  if (file.empty()) return {};
  // A state file names side files in its own folder only; any other file (an edited state
  // file naming /etc/passwd or ../x) is never read.
  if (!st::InSideFileFolder(file, r.ini.FileName()))
    throw st::EStateValue("Side file refused: " + file + " is not in the folder of " +
                          r.ini.FileName());
  auto bytes = std::make_shared<std::string>(richtext::ReadSideFile(st::SideFilePath(file)));
  return [e, bytes] {
    // The reader refuses a text before it touches the document.
    if (richtext::LooksLikeRtf(*bytes))
      richtext::ReadRtf(*bytes, *e->document());
    else
      e->setPlainText(QString::fromStdString(*bytes));
  };
}

namespace {

// The text of a plain text edit, with its paragraphs as lines; no-break spaces kept.
QString PlainText(QPlainTextEdit* e) {
  QString t = e->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, u'\n');
  return t;
}

}  // namespace

void SavePlainText(const Writer& w, QObject* o) {
  // Converted once and handed out line by line, cut at the line ends (which UTF-8 keeps as they
  // are): no string per line, so that a text of millions of lines is not copied over again.
  std::string all;
  {
    const QString text = PlainText(static_cast<QPlainTextEdit*>(o));
    AppendUtf8(all, text);
  }
  const int count =
      all.empty() ? 0 : static_cast<int>(std::count(all.begin(), all.end(), '\n')) + 1;
  std::size_t begin = 0;
  st::WriteLines(
      w.ini, w.s, count,
      [&](int) {
        const std::size_t end = std::min(all.find('\n', begin), all.size());
        const std::string_view line(all.data() + begin, end - begin);
        begin = end + 1;
        return line;
      },
      st::ExactFormat(), false);
}

Apply ReadPlainText(const Reader& r, QObject* o) {
  auto* e = static_cast<QPlainTextEdit*>(o);
  st::TReadLines lines;
  try {
    lines = st::ReadLines(r.ini, r.s, st::ExactFormat());
  } catch (const st::EStateValue& x) {
    throw st::EStateValue("a line: " + x.Message());
  }
  if (lines.DamagedCount) Bad(st::CountKey, std::to_string(lines.Count), "out of range");
  QString text;
  for (size_t i = 0; i < lines.Lines.size(); ++i) {
    if (i) text += u'\n';
    text += QString::fromStdString(lines.Lines[i]);
  }
  return [e, text] {
    if (PlainText(e) != text) e->setPlainText(text);
  };
}

}  // namespace Tenax::detail
