// A window's placements per arrangement of screens, in the window's own section.
#include "Placements.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <tuple>

#include "Kinds.h"

namespace Tenax::detail {

namespace {

std::function<Display()>& displayForTesting() {
  static std::function<Display()> f;
  return f;
}

// A screen's name as part of a value: no separator of ours, no blank, ASCII.
QString encodedName(const QString& name) {
  // "HDMI 1" becomes "HDMI%201", and a '|', ',', ';' or '@' in a name is escaped too, so the
  // values can be split at these characters without looking at the names.
  return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString decodedName(std::string_view v) {
  return QUrl::fromPercentEncoding(QByteArray(v.data(), static_cast<qsizetype>(v.size())));
}

// A value is at most 1023 characters: an arrangement of very many screens is named by a digest.
constexpr qsizetype kLongestArrangement = 600;

// Any other state, minimized included, is stored as Normal.
const char* stateWord(Qt::WindowState s) {
  return s == Qt::WindowFullScreen  ? "FullScreen"
         : s == Qt::WindowMaximized ? "Maximized"
                                    : "Normal";
}

Qt::WindowState parseState(const std::string& key, const std::string& v) {
  if (v == "Maximized") return Qt::WindowMaximized;
  if (v == "FullScreen") return Qt::WindowFullScreen;
  // An empty word counts as Normal, since a missing WINDOWSTATE reads as empty.
  if (v != "Normal" && !v.empty()) bad(key, v, "none of Normal, Maximized, FullScreen");
  return Qt::WindowNoState;
}

// Empty parts are kept: "a||b" gives three parts and an empty text gives one, which is how
// decode() sees a frame left out. The parts point into the text of v, which must outlive them.
std::vector<std::string_view> split(std::string_view v, char at) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t e = v.find(at);
    out.push_back(v.substr(0, e));
    if (e == std::string_view::npos) return out;
    v.remove_prefix(e + 1);
  }
}

std::optional<QList<int>> parseInts(std::string_view v) {
  QList<int> out;
  for (std::string_view part : split(v, ',')) {
    int n;
    // One part that does not read refuses the whole list, and so does an empty text.
    if (!parseInt(part, n)) return std::nullopt;
    out.push_back(n);
  }
  return out;
}

QRect parseGeometry(const std::string& key, std::string_view v) {
  // Only the size must be positive; x and y may be negative, as on a screen left of the primary
  // one. bad() throws, so g holds four numbers below.
  const auto g = parseInts(v);
  if (!g || g->size() != 4 || (*g)[2] <= 0 || (*g)[3] <= 0)
    bad(key, std::string(v), "no x,y,width,height");
  return QRect((*g)[0], (*g)[1], (*g)[2], (*g)[3]);
}

QMargins parseFrame(const std::string& key, std::string_view v) {
  const auto f = parseInts(v);
  if (!f || f->size() != 4 ||
      std::any_of(f->begin(), f->end(), [](int n) { return n < 0 || n > 1000; }))
    bad(key, std::string(v), "no four frame margins");
  return QMargins((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
}

std::string ints(std::initializer_list<int> v) {
  std::string out;
  for (int n : v) {
    if (!out.empty()) out += ',';
    out += std::to_string(n);
  }
  return out;
}

std::string slotKey(std::size_t i) {
  return "PLACEMENT" + std::to_string(i);
}

// PLACEMENTn: arrangement|x,y,width,height|state|screen|frame, and |unplaced when only the size
// is known.
std::string encode(const Placement& p) {
  // For example "DP-1@0,0,1920x1080|100,50,800,600|Maximized|DP-1|0,30,0,0". The '|' before the
  // frame is written even without one, so that "unplaced" is always the sixth field and never
  // taken for a frame.
  const QRect& g = p.geometry;
  std::string out = p.arrangement.toStdString();
  out += '|' + ints({g.x(), g.y(), g.width(), g.height()});
  out += '|';
  out += stateWord(p.state);
  out += '|' + encodedName(p.screen).toStdString() + '|';
  if (p.frame) out += ints({p.frame->left(), p.frame->top(), p.frame->right(), p.frame->bottom()});
  if (!p.placed) out += "|unplaced";
  return out;
}

Placement decode(const std::string& key, const std::string& v) {
  const auto f = split(v, '|');
  if (f.size() != 5 && !(f.size() == 6 && f[5] == "unplaced"))
    bad(key, v, "no arrangement|geometry|state|screen|frame");
  // An empty arrangement means not known, which only the latest placement may have: the others are
  // told apart by it.
  if (f[0].empty()) bad(key, v, "of no arrangement");
  Placement p;
  p.arrangement = QString::fromLatin1(f[0].data(), static_cast<qsizetype>(f[0].size()));
  p.geometry = parseGeometry(key, f[1]);
  p.state = parseState(key, std::string(f[2]));
  p.screen = decodedName(f[3]);
  if (!f[4].empty()) p.frame = parseFrame(key, f[4]);
  p.placed = f.size() == 5;
  return p;
}

// Only GEOMETRY is required. A missing WINDOWSTATE reads as normal, a missing FRAME as none, a
// missing SCREENS as an unknown arrangement and a missing PLACED as placed. SCREEN stands alone in
// its key, so its name is not percent-encoded as in the slots.
Placement readLatest(TIniFile& ini, const std::string& section) {
  const Reader r{ini, section};
  Placement p;
  p.geometry = parseGeometry("GEOMETRY", r.word("GEOMETRY"));
  p.state = parseState("WINDOWSTATE", r.word("WINDOWSTATE"));
  p.screen = r.text("SCREEN").value_or(QString());
  if (const std::string f = r.word("FRAME"); !f.empty()) p.frame = parseFrame("FRAME", f);
  p.arrangement = QString::fromLatin1(r.word("SCREENS"));
  p.placed = r.word("PLACED") != "0";
  return p;
}

}  // namespace

bool canPlaceWindows(const QString& platformName) {
  return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

void setDisplayForTesting(std::function<Display()> display) {
  displayForTesting() = std::move(display);
}

Display Display::current() {
  if (displayForTesting()) return displayForTesting()();
  Display d;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* s : screens) {
    // Taken before the screen is added, when the size of the list is the index this screen will
    // get.
    if (s == QGuiApplication::primaryScreen()) d.primary = static_cast<int>(d.screens.size());
    d.screens.push_back({s->name(), s->geometry(), s->availableGeometry()});
  }
  d.canPlace = canPlaceWindows(QGuiApplication::platformName());
  return d;
}

QString Display::arrangement() const {
  QList<Screen> sorted = screens;
  // Geometry first, then the name, which settles the order of screens that mirror each other. Two
  // screens give for example "DP-1@0,0,1920x1080;HDMI-1@1920,0,1280x1024", whichever the platform
  // lists first.
  std::sort(sorted.begin(), sorted.end(), [](const Screen& a, const Screen& b) {
    return std::make_tuple(a.geometry.x(), a.geometry.y(), a.geometry.width(), a.geometry.height(),
                           a.name) < std::make_tuple(b.geometry.x(), b.geometry.y(),
                                                     b.geometry.width(), b.geometry.height(),
                                                     b.name);
  });
  QString out;
  for (const Screen& s : sorted) {
    if (!out.isEmpty()) out += u';';
    const QRect& g = s.geometry;
    out += encodedName(s.name) + u'@' + QString::number(g.x()) + u',' + QString::number(g.y()) +
           u',' + QString::number(g.width()) + u'x' + QString::number(g.height());
  }
  // The digest takes 41 characters, '#' and 40 hex digits. No encoded name starts with '#', so it
  // cannot equal an arrangement spelled out.
  if (out.size() > kLongestArrangement)
    out = u'#' + QString::fromLatin1(
                     QCryptographicHash::hash(out.toUtf8(), QCryptographicHash::Sha1).toHex());
  return out;
}

// The pointer leads into this object and holds only until its placements change.
const Placement* Placements::in(const QString& arrangement) const {
  if (latest && latest->arrangement == arrangement) return &*latest;
  for (const Placement& p : others)
    if (p.arrangement == arrangement) return &p;
  return nullptr;
}

Placements readPlacements(TIniFile& ini, const std::string& section, const QString& window,
                          QList<Diagnostic>* report) {
  const auto skip = [&](const std::string& why) {
    if (report) report->push_back({QString(), window, NotKept::Unparsable, fromStd(why)});
  };
  Placements out;
  // A latest placement that is missing or damaged does not keep the slots below from being read.
  if (ini.ValueExists(section, "GEOMETRY")) {
    try {
      out.latest = readLatest(ini, section);
    } catch (const st::EStateValue& e) {
      skip(e.Message());
    }
  }
  std::size_t i = 1;
  // Slots 1 to 7 are read, the latest being the eighth arrangement. The first missing key ends the
  // loop; an empty slot does not.
  for (; i < kMaxArrangements && ini.ValueExists(section, slotKey(i)); ++i) {
    const std::string key = slotKey(i), v = ini.ReadString(section, key, "");
    if (v.empty()) continue;  // a slot emptied by a save
    try {
      Placement p = decode(key, v);
      // The latest is read first and the slots run from the most recent on, so of two placements
      // for one arrangement the newer stays.
      if (out.in(p.arrangement)) {
        skip(key + ": the arrangement of a more recent placement again");
        continue;
      }
      out.others.push_back(std::move(p));
    } catch (const st::EStateValue& e) {
      skip(e.Message());
    }
  }
  std::size_t beyond = 0;
  // Goes on where the loop above stopped: at a missing key it ends at once, at slot 8 it counts
  // the filled slots that are left.
  for (; ini.ValueExists(section, slotKey(i)); ++i)
    if (!ini.ReadString(section, slotKey(i), "").empty()) ++beyond;
  if (beyond)
    skip(std::to_string(beyond) + " placements past the " + std::to_string(kMaxArrangements) +
         " arrangements kept");
  return out;
}

void writePlacements(TIniFile& ini, const std::string& section, const Placements& p) {
  // Without a latest placement its keys are left as they stand, and only the slots are written.
  if (p.latest) {
    const Placement& l = *p.latest;
    const Writer w{ini, section};
    const QRect& g = l.geometry;
    w.word("GEOMETRY", ints({g.x(), g.y(), g.width(), g.height()}));
    w.word("WINDOWSTATE", stateWord(l.state));
    w.text("SCREEN", l.screen);
    // A file written over may hold a frame and a PLACED of before.
    if (l.frame)
      w.word("FRAME", ints({l.frame->left(), l.frame->top(), l.frame->right(), l.frame->bottom()}));
    else if (ini.ValueExists(section, "FRAME"))
      w.word("FRAME", "");
    w.word("SCREENS", l.arrangement.toStdString());
    // A missing PLACED already reads as placed, so "1" is written only over a value that is there.
    if (!l.placed || ini.ValueExists(section, "PLACED")) w.word("PLACED", l.placed ? "1" : "0");
  }
  std::size_t i = 1;
  // Numbers the slots in the order given, most recent first, without a bound of its own:
  // readPlacements() takes up seven at most.
  for (const Placement& o : p.others) ini.WriteString(section, slotKey(i++), encode(o));
  // Slots of placements no more kept (in a file written over rather than anew) read as empty.
  for (; ini.ValueExists(section, slotKey(i)); ++i)
    if (!ini.ReadString(section, slotKey(i), "").empty()) ini.WriteString(section, slotKey(i), "");
}

}  // namespace Tenax::detail
