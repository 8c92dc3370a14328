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
std::optional<QString> CaptionOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (w->isWindow()) return w->windowTitle();
  return std::nullopt;
}

void SetCaption(QWidget* w, const QString& t) {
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

void SaveLooks(TIniFile& Ini, const std::string& Section, QWidget* w, const Looks& L) {
  const Writer wr{Ini, Section};
  if (L.captions)
    if (const auto c = CaptionOf(w)) wr.text(st::CaptionKey, *c);
  if (L.visibility) Ini.WriteBool(Section, st::VisibleKey, !w->isHidden());
  if (L.enabled) Ini.WriteBool(Section, st::EnabledKey, !w->testAttribute(Qt::WA_Disabled));
  if (L.colors)
    Ini.WriteInteger(Section, st::ColorKey, FromQColor(w->palette().color(w->backgroundRole())));
  if (L.fonts) {
    TFont f;
    FromQFont(w->font(), f);
    f.SetColor(FromQColor(w->palette().color(w->foregroundRole())));
    WriteFontToIni(Section, f, Ini);
  }
}

// Read whole before anything is applied, as the values are.
Apply ReadLooks(TIniFile& Ini, const std::string& Section, QWidget* w, const Looks& L) {
  std::vector<Apply> steps;
  if (L.captions && CaptionOf(w))
    if (const auto c = st::ExactFormat().Read(Ini, Section, st::CaptionKey))
      steps.push_back([w, t = QString::fromStdString(*c)] { SetCaption(w, t); });
  if (L.visibility && Ini.ValueExists(Section, st::VisibleKey))
    steps.push_back([w, v = Ini.ReadBool(Section, st::VisibleKey, true)] { w->setVisible(v); });
  if (L.enabled && Ini.ValueExists(Section, st::EnabledKey))
    steps.push_back([w, v = Ini.ReadBool(Section, st::EnabledKey, true)] { w->setEnabled(v); });
  if (L.colors && Ini.ValueExists(Section, st::ColorKey))
    steps.push_back([w, c = ToQColor(Ini.ReadInteger(Section, st::ColorKey, 0))] {
      QPalette p = w->palette();
      p.setColor(w->backgroundRole(), c);
      w->setPalette(p);
    });
  if (L.fonts && Ini.SectionExists(Section + "\\Font")) {
    TFont f;
    FromQFont(w->font(), f);
    ReadFontFromIni(Section, f, Ini);
    if (f.Name() != "Error")
      steps.push_back([w, q = ToQFont(f), c = ToQColor(f.Color())] {
        w->setFont(q);
        QPalette p = w->palette();
        p.setColor(w->foregroundRole(), c);
        w->setPalette(p);
      });
  }
  if (steps.empty()) return {};
  return [steps] {
    for (const Apply& a : steps) a();
  };
}

}  // namespace Tenax::detail
