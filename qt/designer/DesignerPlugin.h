/*
 * Declares the adapter between Designer's plugin interfaces and the widgets. One generic class
 * answers Designer's questions from a stored description, so a further widget needs only another
 * description in the collection's constructor, not a new class. The collection is the object Qt's
 * plugin loader creates, and it owns the adapters it lists.
 */
#pragma once
// The Qt Designer plugin: Tenax's widgets in a "Tenax" group of the widget box.
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace Tenax {

// What Designer needs to know of one widget; the widget's own properties come from its class.
class WidgetPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  // An aggregate filled by position: reordering the fields means reordering the initializers too.
  struct Description {
    QString name;
    QString includeFile;
    QString toolTip;
    QString whatsThis;
    QString domXml;
    bool container = false;
    // Called without a null check, as is icon, so a description has to set both.
    QWidget* (*create)(QWidget* parent, bool designMode) = nullptr;
    QIcon (*icon)() = nullptr;
  };

  WidgetPlugin(Description description, QObject* parent);

  QString name() const override { return m_d.name; }
  QString group() const override;
  QString toolTip() const override { return m_d.toolTip; }
  QString whatsThis() const override { return m_d.whatsThis; }
  QString includeFile() const override { return m_d.includeFile; }
  QIcon icon() const override;
  bool isContainer() const override { return m_d.container; }
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return m_initialized; }
  void initialize(QDesignerFormEditorInterface* core) override;
  QString domXml() const override { return m_d.domXml; }

 private:
  Description m_d;
  bool m_initialized = false;
  // Stays false when initialize is never called or gets a null core.
  bool m_inDesigner = false;
};

class DesignerPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit DesignerPlugins(QObject* parent = nullptr);
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return m_widgets; }

 private:
  // The list holds plain pointers; the objects are freed as children of the collection.
  QList<QDesignerCustomWidgetInterface*> m_widgets;
};

}  // namespace Tenax
