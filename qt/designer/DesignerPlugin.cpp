/*
 * Builds the descriptions of two widgets, a state panel and a typed line edit, and hands them to
 * Qt Designer. The collection's constructor makes one plugin object per widget, each holding its
 * texts, form XML and two function pointers: a factory and an icon painter. Designer takes the
 * objects from the collection, calls initialize, then asks for widgets. What initialize learns
 * about its caller reaches the factory as the design-mode flag, so it has to run before
 * createWidget for a panel to know that it is being edited.
 */
#include "DesignerPlugin.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>

#include "tenax/StatePanel.h"
#include "tenax/TypedLineEdit.h"

// "QT_LOGGING_RULES=tenax.designer.info=true" shows which widgets Designer took.
Q_LOGGING_CATEGORY(lcTenaxDesigner, "tenax.designer", QtWarningMsg)

namespace {

// Icons are drawn, so that the plugin is one file.
QPixmap canvas() {
  // A new pixmap has undefined contents, so it is filled before anything is drawn; the parts no
  // painter touches stay transparent.
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QIcon panelIcon() {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 120), 1.5));
  p.setBrush(QColor(225, 235, 250));
  p.drawRoundedRect(QRectF(1.5, 3.5, 19, 15), 2, 2);
  // Two kept fields and a disk: a frame that remembers what is on it.
  p.setPen(QPen(QColor(120, 130, 150), 1));
  p.setBrush(Qt::white);
  // The half coordinates put a 1-pixel pen on whole pixels: a left edge at 4.5 covers 4 to 5,
  // which keeps the lines sharp under antialiasing.
  p.drawRect(QRectF(4.5, 6.5, 8, 3));
  p.drawRect(QRectF(4.5, 12.5, 8, 3));
  // Without a pen the rectangles fill just their own area: the body covers 14 to 19 across, the
  // white notch 15 to 18.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 110, 60));
  p.drawRect(QRectF(14, 9, 5, 6));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(15, 9, 3, 2));
  return QIcon(pixmap);
}

QIcon lineEditIcon() {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(0.5, 5.5, 21, 11));
  QFont font = p.font();
  // The size is in pixels, not points, so the digits fit the 22-pixel canvas whatever the screen's
  // resolution.
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(30, 80, 160));
  p.drawText(QRectF(1, 5, 20, 12), Qt::AlignCenter, QStringLiteral("123"));
  return QIcon(pixmap);
}

QWidget* createPanel(QWidget* parent, bool designMode) {
  auto* panel = new Tenax::StatePanel(parent);
  // Set before the panel is handed out, so whoever receives it never sees it in the wrong mode.
  panel->setDesignMode(designMode);
  return panel;
}

// The flag is ignored, but the parameter has to stay for the function to fit Description::create.
QWidget* createLineEdit(QWidget* parent, bool) {
  return new Tenax::TypedLineEdit(parent);
}

}  // namespace

namespace Tenax {

WidgetPlugin::WidgetPlugin(Description description, QObject* parent)
    : QObject(parent), m_d(std::move(description)) {}

QString WidgetPlugin::group() const {
  return QStringLiteral("Tenax");
}

QIcon WidgetPlugin::icon() const {
  return m_d.icon();
}

// Until initialize has run with a form editor, the flag passed here is false and a panel is made
// as for a running application.
QWidget* WidgetPlugin::createWidget(QWidget* parent) {
  return m_d.create(parent, m_inDesigner);
}

void WidgetPlugin::initialize(QDesignerFormEditorInterface* core) {
  // Only the first call counts: after one with a null core, a later call with a form editor leaves
  // m_inDesigner false.
  if (m_initialized) return;
  m_initialized = true;
  // Designer calls this with its form editor; a form loaded at run time (QUiLoader) never does,
  // and its panels keep their widgets' state.
  m_inDesigner = core != nullptr;
  qCInfo(lcTenaxDesigner, "registered %s in group %s", qPrintable(m_d.name), qPrintable(group()));
}

// Each plugin is a child of the collection and is deleted with it. The braced values fill
// Description by position, and the class named in the XML has to match the name given first.
DesignerPlugins::DesignerPlugins(QObject* parent) : QObject(parent) {
  m_widgets.append(new WidgetPlugin(
      {QStringLiteral("Tenax::StatePanel"), QStringLiteral("tenax/StatePanel.h"),
       tr("Keeps the state of the widgets on it across runs"),
       tr("A frame that keeps the state of the widgets placed on it, and only those, across "
          "runs and per user: the values of line edits, spin boxes, check boxes, lists, tables "
          "and the other widgets with an object name. It restores them before it is first "
          "shown and saves them when its window closes or the application quits. Set the "
          "state file and, for several users, the master file in the property editor."),
       QStringLiteral(R"(<ui language="c++" displayname="State Panel">
 <widget class="Tenax::StatePanel" name="statePanel">
  <property name="geometry">
   <rect><x>0</x><y>0</y><width>240</width><height>160</height></rect>
  </property>
 </widget>
 <customwidgets>
  <customwidget>
   <class>Tenax::StatePanel</class>
   <extends>QFrame</extends>
   <header location="global">tenax/StatePanel.h</header>
   <container>1</container>
   <propertyspecifications>
    <stringpropertyspecification name="stateFileName" notr="true" type="singleline"/>
    <stringpropertyspecification name="masterFileName" notr="true" type="singleline"/>
    <stringpropertyspecification name="userNameField" notr="true" type="objectname"/>
   </propertyspecifications>
  </customwidget>
 </customwidgets>
</ui>
)"),
       true, createPanel, panelIcon},
      this));
  // Not a container, so the flag is false and the XML has no container element; the line edit
  // starts with the value type Integer.
  m_widgets.append(new WidgetPlugin(
      {QStringLiteral("Tenax::TypedLineEdit"), QStringLiteral("tenax/TypedLineEdit.h"),
       tr("A line edit restricted to one type of value"),
       tr("A line edit that holds one type of value: an integer, a number, an amount of money, "
          "a date, a time, a yes or no word, or any text. Nothing is checked while the user "
          "types; when the focus leaves the field, a text that is no such value is replaced by "
          "the text the field held when the focus entered it. Turn on invalidTextFeedback to "
          "show the user why."),
       QStringLiteral(R"(<ui language="c++" displayname="Typed Line Edit">
 <widget class="Tenax::TypedLineEdit" name="typedLineEdit">
  <property name="valueType">
   <enum>Tenax::TypedLineEdit::Integer</enum>
  </property>
 </widget>
 <customwidgets>
  <customwidget>
   <class>Tenax::TypedLineEdit</class>
   <extends>QLineEdit</extends>
   <header location="global">tenax/TypedLineEdit.h</header>
  </customwidget>
 </customwidgets>
</ui>
)"),
       false, createLineEdit, lineEditIcon},
      this));
}

}  // namespace Tenax
