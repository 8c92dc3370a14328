// Rich texts (in side files) and plain texts (as lines).
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "Kinds.h"
#include "richtext/RichText_p.h"
#include "state/SaveProtocol.h"

namespace Tenax::detail {

void saveRichText(const Writer& w, QObject* o) {
  auto* e = static_cast<QTextEdit*>(o);
  SaveJob& job = *w.job;
  if (job.keepPrevious.count(w.s) && !e->document()->isModified() &&
      !job.protocol.Previous(w.s).empty()) {
    job.protocol.KeepSideFile(w.ini, w.s);
    return;
  }
  job.richTexts.push_back({w.s, std::string(w.path),
                           QString::fromLatin1(o->metaObject()->className()),
                           richtext::WriteRtf(*e->document())});
}

void writeRichTexts(TIniFile& ini, SaveJob& job, const st::TDeadline& wait) {
  for (const SaveJob::RichText& t : job.richTexts) {
    try {
      job.protocol.WriteSideFile(
          ini, t.section, t.path,
          [&t](const std::string& path) { richtext::WriteSideFile(path, t.bytes); }, wait);
    } catch (const Exception& e) {
      job.ok = false;
      job.report.push_back({fromStd(t.path), t.className, NotKept::Failed, fromStd(e.Detail())});
    }
  }
}

Apply readRichText(const Reader& r, QObject* o) {
  auto* e = static_cast<QTextEdit*>(o);
  const std::string path = st::SideFileToRead(r.ini, r.s);
  if (path.empty()) return {};
  auto bytes = std::make_shared<std::string>();
  st::ReadSideFile(path, r.attempt,
                   [&bytes](const std::string& p) { *bytes = richtext::ReadSideFile(p); });
  return [e, bytes] {
    richtext::WrapLongRunsAnywhere(*e);
    // The reader refuses a text before it touches the document.
    if (richtext::LooksLikeRtf(*bytes))
      richtext::ReadRtf(*bytes, *e->document());
    else
      e->setPlainText(fromStd(*bytes));
  };
}

namespace {

// The text of a plain text edit, with its paragraphs as lines; no-break spaces kept.
QString plainText(QPlainTextEdit* e) {
  QString t = e->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, u'\n');
  return t;
}

}  // namespace

namespace {
// The state file's limit, less room for everything else a window keeps.
constexpr std::size_t kLargeValuesBytes = MaxIniFileBytes / 4 * 3;
}  // namespace

void savePlainText(const Writer& w, QObject* o) {
  // Converted once and handed out line by line, cut at the line ends (which UTF-8 keeps as they
  // are): no string per line, so that a text of millions of lines is not copied over again.
  std::string all;
  {
    const QString text = plainText(static_cast<QPlainTextEdit*>(o));
    appendStd(all, text);
  }
  const int count =
      all.empty() ? 0 : static_cast<int>(std::count(all.begin(), all.end(), '\n')) + 1;
  // About what it takes in the file: the lines, their keys, quotes and escapes of a few.
  const std::size_t bytes = all.size() + all.size() / 8 + static_cast<std::size_t>(count) * 16;
  if (w.job) {
    if (w.job->largeBytes + bytes > kLargeValuesBytes)
      throw st::EStateValue("a text of " + std::to_string(all.size() >> 20) +
                            " MiB is more than the state file can hold beside the rest (" +
                            std::to_string(kLargeValuesBytes >> 20) + " MiB in all)");
    w.job->largeBytes += bytes;
  }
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

Apply readPlainText(const Reader& r, QObject* o) {
  auto* e = static_cast<QPlainTextEdit*>(o);
  st::TReadLines lines;
  try {
    lines = st::ReadLines(r.ini, r.s, st::ExactFormat());
  } catch (const st::EStateValue& x) {
    throw st::EStateValue("a line: " + x.Message());
  }
  if (lines.DamagedCount) bad(st::CountKey, std::to_string(lines.Count), "out of range");
  QString text;
  for (size_t i = 0; i < lines.Lines.size(); ++i) {
    if (i) text += u'\n';
    text += fromStd(lines.Lines[i]);
  }
  return [e, text] {
    if (plainText(e) != text) e->setPlainText(text);
  };
}

}  // namespace Tenax::detail
