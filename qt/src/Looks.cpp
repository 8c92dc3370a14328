// How the widgets look, beside their values: captions, visibility, enabled state, colour, font.
#include "state/Looks.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "Kinds.h"
#include "graphics/GraphicsQt_p.h"

namespace Tenax::detail {

namespace {

// The caption of a widget that shows one; nothing for the others.
std::optional<QString> captionOf(QWidget* w) {
  // The order of the tests decides: a label, button or group box that is itself a window gives its
  // own text, and the window title is taken only from other windows. setCaption() tests in the
  // same order, so a caption goes back to where it was read.
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (w->isWindow()) return w->windowTitle();
  return std::nullopt;
}

void setCaption(QWidget* w, const QString& t) {
  if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(t);
  else if (w->isWindow())
    w->setWindowTitle(t);
}

}  // namespace

void saveLooks(TIniFile& ini, const std::string& section, QWidget* w, const Looks& l) {
  const Writer wr{ini, section};
  if (l.captions)
    if (const auto c = captionOf(w)) wr.text(st::CaptionKey, *c);
  // isHidden() and not isVisible(): a child of a window that is not shown is invisible without
  // having been hidden itself, and would be stored as hidden.
  if (l.visibility) ini.WriteBool(section, st::VisibleKey, !w->isHidden());
  if (l.enabled) ini.WriteBool(section, st::EnabledKey, !w->testAttribute(Qt::WA_Disabled));
  if (l.colors)
    ini.WriteInteger(section, st::ColorKey, FromQColor(w->palette().color(w->backgroundRole())));
  if (l.fonts) {
    TFont f;
    FromQFont(w->font(), f);
    f.SetColor(FromQColor(w->palette().color(w->foregroundRole())));
    WriteFontToIni(section, f, ini);
  }
}

// Read whole before anything is applied, as the values are.
Apply readLooks(TIniFile& ini, const std::string& section, QWidget* w, const Looks& l) {
  std::vector<Apply> steps;
  // A stored caption is left alone when the widget, as it is now, shows none.
  if (l.captions && captionOf(w))
    if (const auto c = st::ExactFormat().Read(ini, section, st::CaptionKey))
      steps.push_back([w, t = fromStd(*c)] { setCaption(w, t); });
  // Without its key a look stays as it is, so the default given to the read never counts.
  if (l.visibility && ini.ValueExists(section, st::VisibleKey))
    steps.push_back([w, v = ini.ReadBool(section, st::VisibleKey, true)] { w->setVisible(v); });
  if (l.enabled && ini.ValueExists(section, st::EnabledKey))
    steps.push_back([w, v = ini.ReadBool(section, st::EnabledKey, true)] { w->setEnabled(v); });
  if (l.colors && ini.ValueExists(section, st::ColorKey))
    steps.push_back([w, c = ToQColor(ini.ReadInteger(section, st::ColorKey, 0))] {
      // The palette is fetched when the step runs, not when it is read: the font step below
      // changes the same palette, and a copy taken earlier would undo the colour set here.
      QPalette p = w->palette();
      p.setColor(w->backgroundRole(), c);
      w->setPalette(p);
    });
  if (l.fonts && ini.SectionExists(section + "\\Font")) {
    TFont f;
    FromQFont(w->font(), f);
    ReadFontFromIni(section, f, ini);
    // A font that comes out named "Error" is dropped whole, its colour too.
    if (f.Name() != "Error")
      steps.push_back([w, q = ToQFont(f), c = ToQColor(f.Color())] {
        w->setFont(q);
        QPalette p = w->palette();
        p.setColor(w->foregroundRole(), c);
        w->setPalette(p);
      });
  }
  // An empty Apply tells the caller that there is nothing to run.
  if (steps.empty()) return {};
  return [steps] {
    for (const Apply& a : steps) a();
  };
}

}  // namespace Tenax::detail
