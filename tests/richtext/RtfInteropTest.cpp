// Interoperability with a real word processor: LibreOffice opens our files with the same text and
// formatting, and we open the files it writes. Skipped where soffice is not installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <map>

#include "RichTextDocuments.h"
#include "RichTextTestSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using rtftest::BlockAt;
using rtftest::Describe;
using rtftest::FormatAt;
using rtftest::Text;

namespace {

// soffice takes seconds to start, so every conversion of a test is one run over all its files,
// with a profile folder of the test's own. A first run on a fresh machine may abort while it
// makes its profile: a run that fails to start, dies or makes no output at all is tried once
// more with a fresh profile before the outputs are judged.
class LibreOffice {
 public:
  explicit LibreOffice(const TempDir& Dir) : FDir(Dir) {}
  static QString Program() { return QStandardPaths::findExecutable("soffice"); }

  // Converts the files into OutDir; true when soffice ran and every output exists.
  bool Convert(const std::vector<fs::path>& Files, const QString& Format, const fs::path& OutDir,
               const QString& InFilter = {}) {
    const std::string extension = "." + Format.section(':', 0, 0).toStdString();
    auto output = [&](const fs::path& f) {
      return OutDir / fs::path(f.filename()).replace_extension(extension);
    };
    std::string log;
    for (int attempt = 1;; ++attempt) {
      const bool ran = Run(Files, Format, OutDir, InFilter, log);
      const bool any = std::any_of(Files.begin(), Files.end(),
                                   [&](const fs::path& f) { return fs::exists(output(f)); });
      if ((ran && any) || attempt == 2) break;
      ++FProfile;  // a profile half made by a run that died is not trusted again
    }
    // soffice exits with 0 even when a conversion fails: the outputs tell.
    bool all = true;
    for (const auto& f : Files) {
      if (!fs::exists(output(f))) {
        ADD_FAILURE() << "soffice made no " << output(f) << ": " << log;
        all = false;
      }
    }
    return all;
  }

 private:
  // One run of soffice; true when it started and exited normally with 0. Its output goes to Log.
  bool Run(const std::vector<fs::path>& Files, const QString& Format, const fs::path& OutDir,
           const QString& InFilter, std::string& Log) {
    const fs::path profile = FDir.Path() / ("profile" + std::to_string(FProfile));
    QStringList args{"-env:UserInstallation=file://" + QString::fromStdString(profile.string()),
                     "--headless", "--norestore"};
    if (!InFilter.isEmpty()) args << "--infilter=" + InFilter;
    args << "--convert-to" << Format << "--outdir" << QString::fromStdString(OutDir.string());
    for (const auto& f : Files) args << QString::fromStdString(f.string());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program(), args);
    // Only a safety net: soffice either ends or the test program's own time limit ends it.
    const bool finished = process.waitForFinished(140000);
    if (!finished) {
      process.kill();
      process.waitForFinished();
    }
    Log += process.readAll().toStdString();
    if (!finished) Log += "[soffice did not finish]\n";
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  const TempDir& FDir;
  int FProfile = 1;
};

#define SKIP_WITHOUT_SOFFICE() \
  if (LibreOffice::Program().isEmpty()) GTEST_SKIP() << "soffice is not installed"

// A paragraph of a flat ODF text document, with each run's effective text properties.
struct OdfRun {
  QString Text;
  std::map<QString, QString> Props;
};
struct OdfParagraph {
  QString Text;
  std::map<QString, QString> Props;  // paragraph properties
  std::vector<OdfRun> Runs;
};

struct OdfStyle {
  QString Parent;
  std::map<QString, QString> Text, Para;
};

// Reads the paragraphs of a .fodt file, resolving span, paragraph, parent and default styles.
std::vector<OdfParagraph> ReadFodt(const fs::path& File) {
  QFile file(QString::fromStdString(File.string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  std::map<QString, OdfStyle> styles;  // by family + name
  std::map<QString, QString> fonts;    // font face name -> family
  OdfStyle defaults;
  OdfStyle* style = nullptr;
  std::vector<OdfParagraph> paragraphs;
  std::vector<QString> spans;  // open span style names
  QString paraStyle;
  bool inPara = false;

  const auto attr = [&](const char* name) { return xml.attributes().value(name).toString(); };
  const auto effective = [&](const QString& key, const QString& spanStyle) {
    for (QString name = spanStyle; !name.isEmpty();) {
      const OdfStyle& s = styles["text/" + name];
      if (s.Text.count(key)) return s.Text.at(key);
      name = s.Parent;
    }
    for (QString name = paraStyle; !name.isEmpty();) {
      const OdfStyle& s = styles["paragraph/" + name];
      if (s.Text.count(key)) return s.Text.at(key);
      name = s.Parent;
    }
    return defaults.Text.count(key) ? defaults.Text.at(key) : QString();
  };
  const auto append = [&](const QString& text) {
    OdfParagraph& p = paragraphs.back();
    p.Text += text;
    const QString span = spans.empty() ? QString() : spans.back();
    std::map<QString, QString> props;
    for (const char* key :
         {"style:font-name", "fo:font-size", "fo:font-weight", "fo:font-style",
          "style:text-underline-style", "style:text-line-through-style", "fo:color"})
      props[key] = effective(key, span);
    props["style:font-name"] = fonts[props["style:font-name"]];
    if (p.Runs.empty() || p.Runs.back().Props != props) p.Runs.push_back({{}, props});
    p.Runs.back().Text += text;
  };

  while (!xml.atEnd()) {
    xml.readNext();
    const QString name = xml.qualifiedName().toString();
    if (xml.isStartElement()) {
      if (name == "style:font-face") {
        fonts[attr("style:name")] = attr("svg:font-family").remove('\'');
      } else if (name == "style:style") {
        style = &styles[attr("style:family") + "/" + attr("style:name")];
        style->Parent = attr("style:parent-style-name");
      } else if (name == "style:default-style" && attr("style:family") == "paragraph") {
        style = &defaults;
      } else if (style &&
                 (name == "style:text-properties" || name == "style:paragraph-properties")) {
        auto& target = name == "style:text-properties" ? style->Text : style->Para;
        for (const auto& a : xml.attributes())
          target[a.qualifiedName().toString()] = a.value().toString();
      } else if (name == "text:p" || name == "text:h") {
        inPara = true;
        paraStyle = attr("text:style-name");
        paragraphs.emplace_back();
        for (QString n = paraStyle; !n.isEmpty(); n = styles["paragraph/" + n].Parent)
          for (const auto& [k, v] : styles["paragraph/" + n].Para)
            paragraphs.back().Props.insert({k, v});
      } else if (inPara && name == "text:span") {
        spans.push_back(attr("text:style-name"));
      } else if (inPara && name == "text:tab") {
        append("\t");
      } else if (inPara && name == "text:line-break") {
        append(QString(QChar::LineSeparator));
      } else if (inPara && name == "text:s") {
        append(QString(std::max(1, attr("text:c").toInt()), ' '));
      }
    } else if (xml.isEndElement()) {
      if (name == "style:style" || name == "style:default-style") style = nullptr;
      if (name == "text:p" || name == "text:h") inPara = false;
      if (inPara && name == "text:span") spans.pop_back();
    } else if (xml.isCharacters() && inPara) {
      append(xml.text().toString());
    }
  }
  return paragraphs;
}

// The run that holds Needle, described like Describe() does for our documents.
std::string DescribeOdf(const std::vector<OdfParagraph>& Paragraphs, const QString& Needle) {
  for (const auto& p : Paragraphs)
    for (const auto& r : p.Runs)
      if (r.Text.contains(Needle)) {
        auto get = [&](const char* k) { return r.Props.at(k); };
        QString s = get("style:font-name") + " " + QString(get("fo:font-size")).remove("pt");
        if (get("fo:font-weight") == "bold") s += " b";
        if (get("fo:font-style") == "italic") s += " i";
        if (!get("style:text-underline-style").isEmpty() &&
            get("style:text-underline-style") != "none")
          s += " u-" + get("style:text-underline-style");
        if (!get("style:text-line-through-style").isEmpty() &&
            get("style:text-line-through-style") != "none")
          s += " s";
        if (!get("fo:color").isEmpty() && get("fo:color") != "#000000") s += " " + get("fo:color");
        return s.toStdString();
      }
  return "(not found: " + Needle.toStdString() + ")";
}

QString ParagraphProp(const std::vector<OdfParagraph>& Paragraphs, const QString& Needle,
                      const char* Key) {
  for (const auto& p : Paragraphs)
    if (p.Text.contains(Needle)) return p.Props.count(Key) ? p.Props.at(Key) : QString();
  return "(not found)";
}

void Write(const fs::path& File, const std::string& Bytes) {
  WriteAll(File, Bytes);
}

// The document that LibreOffice converts to RTF for the tests below (the committed fixture
// tests/richtext/corpus/libreoffice-7.4.rtf was made from it the same way).
constexpr const char* SampleHtml = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<p><span style="font-family:'DejaVu Sans'; font-size:10pt">Plain <b>bold</b> <i>italic</i> <u>underlined</u> <s>struck</s> <span style="color:#c00000">dark red</span></span></p>
<p align="center"><span style="font-family:'Liberation Serif'; font-size:18pt">Centred serif</span></p>
<p align="right"><span style="font-family:'DejaVu Sans Mono'; font-size:8pt; color:#0000ff">Right mono blue</span></p>
<p align="justify">Justified paragraph</p>
<ul><li>First bullet</li><li>Second bullet</li></ul>
<ol><li>First number</li><li>Second number</li></ol>
<p>Ελληνικά Русский</p>
<p>日本語 中文 한국어</p>
<p>עברית العربية</p>
<p>हिन्दी 😀</p>
<p>Link: <a href="http://example.com/">example</a>, line<br>break</p>
</body></html>
)";

// What the RTF that LibreOffice makes of SampleHtml must read as.
void ExpectLibreOfficeSample(const QTextDocument& d) {
  EXPECT_EQ(Text(d),
            "Plain bold italic underlined struck dark red\n"
            "Centred serif\n"
            "Right mono blue\n"
            "Justified paragraph\n"
            "•\tFirst bullet\n"
            "•\tSecond bullet\n"
            " 1.\tFirst number\n"
            " 2.\tSecond number\n"
            "Ελληνικά Русский\n"
            "日本語 中文 한국어\n"
            "עברית العربية\n"
            "हिन्दी 😀\n"
            "Link: example, line\u2028break");
  const QFont def = d.defaultFont();
  struct Case {
    const char* Needle;
    const char* Format;
  };
  const Case cases[] = {
      {"Plain", "DejaVu Sans 10"},
      {"bold", "DejaVu Sans 10 b"},
      {"italic", "DejaVu Sans 10 i"},
      {"underlined", "DejaVu Sans 10 u1"},
      {"struck", "DejaVu Sans 10 s"},
      {"dark red", "DejaVu Sans 10 #c00000"},
      {"Centred", "Liberation Serif 18"},
      {"Right mono", "DejaVu Sans Mono 8 #0000ff"},
      {"Justified", "Liberation Serif 12"},
      {"Русский", "Liberation Serif 12"},
      {"example", "Liberation Serif 12 u1 #000080"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(FormatAt(d, c.Needle), def), c.Format) << c.Needle;
  struct Para {
    const char* Needle;
    Qt::Alignment Align;
  };
  const Para paras[] = {{"Plain", Qt::AlignLeft},
                        {"Centred", Qt::AlignHCenter},
                        {"Right mono", Qt::AlignRight},
                        {"Justified", Qt::AlignJustify},
                        {"First bullet", Qt::AlignLeft}};
  for (const auto& p : paras)
    EXPECT_EQ(BlockAt(d, p.Needle).alignment() & Qt::AlignHorizontal_Mask, p.Align) << p.Needle;
  EXPECT_NEAR(BlockAt(d, "First bullet").leftMargin(), 47.3, 0.1);   // \li709
  EXPECT_NEAR(BlockAt(d, "First bullet").textIndent(), -18.9, 0.1);  // \fi-283
}

}  // namespace

TEST(RtfInterop, CommittedLibreOfficeFileReads) {
  QTextDocument d;
  richtext::ReadRtf(ReadAll(fs::path(RICHTEXT_CORPUS_DIR) / "libreoffice-7.4.rtf"), d);
  ExpectLibreOfficeSample(d);
}

TEST(RtfInterop, LibreOfficeFilesOpenInUs) {
  SKIP_WITHOUT_SOFFICE();
  TempDir dir;
  const fs::path html = dir.Path() / "sample.html";
  Write(html, SampleHtml);
  LibreOffice office(dir);
  ASSERT_TRUE(office.Convert({html}, "rtf", dir.Path(), "HTML (StarWriter)"));
  QTextDocument d;
  richtext::ReadRtf(ReadAll(dir.Path() / "sample.rtf"), d);
  ExpectLibreOfficeSample(d);
}

TEST(RtfInterop, OurFilesOpenInLibreOffice) {
  SKIP_WITHOUT_SOFFICE();
  TempDir dir;
  std::vector<fs::path> files;
  std::map<std::string, std::string> texts;
  for (const auto& [name, make] : rtftest::Documents()) {
    QTextDocument d;
    make(d);
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '-');
    files.push_back(dir.Path() / (file + ".rtf"));
    Write(files.back(), richtext::WriteRtf(d));
    // LibreOffice's text export ends every paragraph with a line end, line breaks included.
    std::string text;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
      text += QString(b.text()).replace(QChar::LineSeparator, '\n').toStdString() + "\n";
    texts[file] = text;
  }
  LibreOffice office(dir);
  const fs::path out = dir.Path() / "out";
  ASSERT_TRUE(office.Convert(files, "txt:Text (encoded):UTF8", out));
  ASSERT_TRUE(office.Convert(files, "fodt", out));

  for (const auto& [file, text] : texts) {
    std::string got = ReadAll(out / (file + ".txt"));
    if (got.rfind("\xef\xbb\xbf", 0) == 0) got.erase(0, 3);
    EXPECT_EQ(got, text) << file;
  }

  const auto paragraphs = ReadFodt(out / "mixed.fodt");
  ASSERT_FALSE(paragraphs.empty());
  struct Case {
    const char* Needle;
    const char* Format;
  };
  const Case cases[] = {
      {"Plain", "DejaVu Sans 10"},
      {"bold", "DejaVu Sans 10 b"},
      {"italic", "DejaVu Sans 10 i"},
      {"underlined", "DejaVu Sans 10 u-solid"},
      {"struck", "DejaVu Sans 10 s"},
      {"all", "DejaVu Sans 10 b i u-solid s #008000"},
      {"Centred red", "Liberation Serif 18 #ff0000"},
      {"Right mono", "DejaVu Sans Mono 7.5 #0000ff"},
      {"Justified", "Liberation Sans 11"},
      {"Indented", "DejaVu Sans 10"},
      {"123", "DejaVu Sans 10 b"},
      {"-5", "DejaVu Sans 14 u-dotted"},
      {"wavy", "DejaVu Sans 14 u-wave"},
      {"café", "DejaVu Sans 10"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DescribeOdf(paragraphs, QString::fromUtf8(c.Needle)), c.Format) << c.Needle;
  struct Para {
    const char* Needle;
    const char* Key;
    const char* Value;
  };
  const Para paras[] = {
      {"Centred", "fo:text-align", "center"},    {"Right mono", "fo:text-align", "end"},
      {"Justified", "fo:text-align", "justify"}, {"Indented", "fo:margin-left", "0.5in"},
      {"Indented", "fo:margin-right", "0.25in"}, {"Indented", "fo:text-indent", "-0.25in"},
  };
  for (const auto& p : paras)
    EXPECT_EQ(ParagraphProp(paragraphs, p.Needle, p.Key), p.Value) << p.Needle << " " << p.Key;
  // Tabs, line breaks, spaces and every script come through as they were.
  bool found = false;
  for (const auto& p : paragraphs) {
    if (p.Text.startsWith("Indented")) {
      found = true;
      EXPECT_EQ(p.Text, QString("Indented\tafter a tab") + QChar::LineSeparator + "second line");
    }
  }
  EXPECT_TRUE(found);
}
