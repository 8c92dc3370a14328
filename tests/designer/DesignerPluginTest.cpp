// The Designer plugin: loaded as Designer loads it, a form with both widgets loaded at run time
// as an application loads it, and Designer itself taking the plugin. This program links none of
// Tenax; every Tenax widget here comes from the plugin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QProcess>
#include <QSpinBox>
#include <QUiLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "TestSupport.h"

namespace {

// The loader is static, so the collection and its widget interfaces stay available across calls.
// The result is null if the plugin doesn't load or its root object isn't a collection.
QDesignerCustomWidgetCollectionInterface* Collection() {
  static QPluginLoader Loader(TENAX_DESIGNER_PLUGIN);
  return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(Loader.instance());
}

// Property name to type name, of the properties a class declares itself.
std::map<std::string, std::string> OwnProperties(const QMetaObject* Meta) {
  std::map<std::string, std::string> Properties;
  // Starting at the offset leaves out the properties inherited from QFrame, QLineEdit and their
  // bases.
  for (int I = Meta->propertyOffset(); I < Meta->propertyCount(); ++I)
    Properties[Meta->property(I).name()] = Meta->property(I).typeName();
  return Properties;
}

TEST(DesignerPluginTest, ListsBothWidgetsWithGroupIncludeAndProperties) {
  // A loader of its own, so that a failure to load is reported with Qt's reason before
  // Collection() would just give null.
  QPluginLoader Loader(TENAX_DESIGNER_PLUGIN);
  ASSERT_TRUE(Loader.load()) << Loader.errorString().toStdString();
  auto* Widgets = Collection();
  ASSERT_TRUE(Widgets);

  struct Expected {
    const char* Include;
    const char* Base;
    bool Container;
    std::map<std::string, std::string> Properties;
  };
  // Keyed by class name. The property maps are compared whole, so a property added to a widget,
  // dropped or given another type has to be changed here as well.
  const std::map<QString, Expected> Wanted = {
      {"Tenax::StatePanel",
       {"tenax/StatePanel.h",
        "QFrame",
        true,
        {{"stateFileName", "QString"},
         {"masterFileName", "QString"},
         {"autoSave", "bool"},
         {"keepCaptions", "bool"},
         {"keepVisibility", "bool"},
         {"keepEnabled", "bool"},
         {"keepColors", "bool"},
         {"keepFonts", "bool"},
         {"excludedNames", "QStringList"},
         {"raiseErrors", "bool"},
         {"userNameField", "QString"},
         {"errorDetail", "QString"}}}},
      {"Tenax::TypedLineEdit",
       {"tenax/TypedLineEdit.h",
        "QLineEdit",
        false,
        {{"valueType", "Tenax::TypedLineEdit::ValueType"},
         {"displayValues", "QString"},
         {"emptyTextOK", "bool"},
         {"invalidTextFeedback", "bool"}}}},
  };
  ASSERT_EQ(Widgets->customWidgets().size(), 2);
  for (QDesignerCustomWidgetInterface* W : Widgets->customWidgets()) {
    SCOPED_TRACE(W->name().toStdString());
    // Asserted first, because at() below would throw for a name not in the map.
    ASSERT_TRUE(Wanted.count(W->name()));
    const Expected& E = Wanted.at(W->name());
    EXPECT_EQ(W->group(), "Tenax");
    EXPECT_EQ(W->includeFile(), E.Include);
    EXPECT_EQ(W->isContainer(), E.Container);
    EXPECT_FALSE(W->toolTip().isEmpty());
    EXPECT_GT(W->whatsThis().size(), W->toolTip().size());
    EXPECT_FALSE(W->icon().isNull());

    // The default snippet: the widget, and its class as uic and Designer need it.
    QDomDocument Dom;
    // The snippet is what Designer inserts when the widget is dropped on a form. Its class, base
    // and header have to agree with what the interface itself reports, or generated code would not
    // match the widget.
    ASSERT_TRUE(Dom.setContent(W->domXml()));
    EXPECT_EQ(Dom.documentElement().firstChildElement("widget").attribute("class"), W->name());
    const QDomElement Custom =
        Dom.documentElement().firstChildElement("customwidgets").firstChildElement("customwidget");
    EXPECT_EQ(Custom.firstChildElement("class").text(), W->name());
    EXPECT_EQ(Custom.firstChildElement("extends").text(), E.Base);
    EXPECT_EQ(Custom.firstChildElement("header").text(), E.Include);
    EXPECT_EQ(Custom.firstChildElement("header").attribute("location"), "global");

    // Made without a parent, so the pointer owns it.
    std::unique_ptr<QWidget> Widget(W->createWidget(nullptr));
    ASSERT_TRUE(Widget);
    // The class name includes the namespace, and the direct base has to be the one the snippet
    // says the class extends.
    EXPECT_STREQ(Widget->metaObject()->className(), qPrintable(W->name()));
    EXPECT_STREQ(Widget->metaObject()->superClass()->className(), E.Base);
    EXPECT_EQ(OwnProperties(Widget->metaObject()), E.Properties);
  }
}

// Gives null both when the file can't be opened and when the loader can't build the form. The
// caller owns the form and asserts on it before use.
std::unique_ptr<QWidget> LoadForm(QUiLoader& Loader) {
  QFile Form(TENAX_TEST_FORM);
  if (!Form.open(QIODevice::ReadOnly)) return nullptr;
  return std::unique_ptr<QWidget>(Loader.load(&Form));
}

TEST(DesignerFormTest, LoadsWithEveryPropertyAsSet) {
  QUiLoader Loader;
  // The default paths are dropped, so the widgets can come only from the plugin folder added next.
  Loader.clearPluginPaths();
  Loader.addPluginPath(TENAX_PLUGIN_PATH "/designer");
  // Asked before loading, so that a plugin that isn't found fails here and not as a missing child
  // later.
  ASSERT_TRUE(Loader.availableWidgets().contains("Tenax::StatePanel"));
  ASSERT_TRUE(Loader.availableWidgets().contains("Tenax::TypedLineEdit"));
  const auto Form = LoadForm(Loader);
  ASSERT_TRUE(Form) << Loader.errorString().toStdString();

  // Found as a plain QWidget, since this program has no Tenax class to cast to. The class is
  // checked by name and the values are read through the property system.
  QWidget* Panel = Form->findChild<QWidget*>("statePanel");
  ASSERT_TRUE(Panel);
  EXPECT_STREQ(Panel->metaObject()->className(), "Tenax::StatePanel");
  // Used only to walk through the pairs: with const char* keys the map orders by address, not by
  // text.
  const std::map<const char*, QVariant> PanelWants = {
      {"stateFileName", "NotesState.ini"},
      {"masterFileName", ""},
      {"autoSave", true},
      {"keepCaptions", true},
      {"keepVisibility", true},
      {"keepEnabled", true},
      {"keepColors", true},
      {"keepFonts", true},
      {"excludedNames", QStringList{"scratch", "notKept"}},
      {"raiseErrors", true},
      {"userNameField", "userName"},
  };
  for (const auto& [Name, Value] : PanelWants) EXPECT_EQ(Panel->property(Name), Value) << Name;

  QWidget* Amount = Form->findChild<QWidget*>("amount");
  QWidget* Answer = Form->findChild<QWidget*>("answer");
  ASSERT_TRUE(Amount && Answer);
  EXPECT_STREQ(Amount->metaObject()->className(), "Tenax::TypedLineEdit");
  // The field sits directly on the panel, which shows that the loader treated the panel as a
  // container.
  EXPECT_EQ(Amount->parentWidget(), Panel);
  // The enum type isn't known to this program, so its value is compared as a number.
  EXPECT_EQ(Amount->property("valueType").toInt(), 6);  // Currency
  EXPECT_FALSE(Amount->property("emptyTextOK").toBool());
  EXPECT_TRUE(Amount->property("invalidTextFeedback").toBool());
  EXPECT_EQ(Answer->property("valueType").toInt(), 4);  // Boolean
  EXPECT_EQ(Answer->property("displayValues").toString(), "Ja;Nein");
  EXPECT_TRUE(Answer->property("emptyTextOK").toBool());
  EXPECT_FALSE(Answer->property("invalidTextFeedback").toBool());
}

TEST(DesignerFormTest, LoadedTypedFieldRevertsOnLeaving) {
  QUiLoader Loader;
  Loader.clearPluginPaths();
  Loader.addPluginPath(TENAX_PLUGIN_PATH "/designer");
  const auto Form = LoadForm(Loader);
  ASSERT_TRUE(Form);
  // A typed field is a QLineEdit underneath, so this cast works without its header.
  auto* Answer = Form->findChild<QLineEdit*>("answer");
  auto* Urgent = Form->findChild<QWidget*>("urgent");
  ASSERT_TRUE(Answer && Urgent);
  Form->show();
  QApplication::processEvents();
  // "Nein" is one of the two display values of this field, "Ja;Nein", and is in place before the
  // field gets the focus. "vielleicht" is neither, so leaving the field brings "Nein" back.
  Answer->setText("Nein");
  Answer->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  Answer->setText("vielleicht");
  Urgent->setFocus(Qt::TabFocusReason);
  // The focus change has to be handled before the text is read.
  QApplication::processEvents();
  EXPECT_EQ(Answer->text(), "Nein");
}

// The state folder for the panels of this process, and the variable that hands it to a child.
constexpr const char* ConfigVariable = "TENAX_DESIGNER_CHILD_CONFIG";

// A form made in Designer keeps what is on its panel, and only that, across a close and a new
// process. The panel comes from the plugin, as in any application that loads forms at run time.
TEST(DesignerFormTest, PanelKeepsItsWidgetsAcrossACloseAndANewProcess) {
  TempDir Config;
  // Kept to be put back at the end, since the environment is shared by the tests of this process.
  const std::string Saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  // Set before the form is loaded, so that the panel keeps its state under the temporary folder.
  setenv("XDG_CONFIG_HOME", Config.Path().c_str(), 1);
  {
    QUiLoader Loader;
    Loader.clearPluginPaths();
    Loader.addPluginPath(TENAX_PLUGIN_PATH "/designer");
    const auto Form = LoadForm(Loader);
    ASSERT_TRUE(Form);
    Form->show();
    QApplication::processEvents();
    Form->findChild<QLineEdit*>("amount")->setText("$1,234.50");
    // Blanks at both ends, an equals sign and quotes have a meaning in INI files, so they show
    // whether the text is escaped on the way out and back.
    Form->findChild<QLineEdit*>("answer")->setText(" Ja = \"ja\" ");
    Form->findChild<QCheckBox*>("urgent")->setChecked(true);
    Form->findChild<QSpinBox*>("copies")->setValue(3);
    // This field and the next must not be kept: one is in the panel's excludedNames, the other
    // isn't on the panel. The child finds both empty.
    Form->findChild<QLineEdit*>("scratch")->setText("excluded by the panel");
    Form->findChild<QLineEdit*>("outside")->setText("not on the panel");
    // The form is closed here and destroyed at the end of the block, both before the state file is
    // looked for.
    ASSERT_TRUE(Form->close());
  }
  // In the application's own folder under the configuration folder.
  bool saved = false;
  // Searched at any depth, so the test doesn't depend on the name of the application's folder.
  for (const auto& e : std::filesystem::recursive_directory_iterator(Config.Path()))
    saved = saved || e.path().filename() == "NotesState.ini";
  EXPECT_TRUE(saved);
  // A new process has nothing in memory from this one, so what it finds came from the file. The
  // folder's path goes to it in the variable.
  EXPECT_EQ(RunChildTest("DesignerFormChild.FindsThePanelsWidgetsBack", ConfigVariable,
                         Config.Path().string()),
            0);
  // An unset variable was stored as an empty text, so empty means to unset it again.
  if (Saved.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
}

TEST(DesignerFormChild, FindsThePanelsWidgetsBack) {
  const char* Config = getenv(ConfigVariable);
  if (!Config) GTEST_SKIP() << "started by PanelKeepsItsWidgetsAcrossACloseAndANewProcess";
  // Points the child at the folder its parent filled, before the form is loaded.
  setenv("XDG_CONFIG_HOME", Config, 1);
  QUiLoader Loader;
  Loader.clearPluginPaths();
  Loader.addPluginPath(TENAX_PLUGIN_PATH "/designer");
  const auto Form = LoadForm(Loader);
  ASSERT_TRUE(Form);
  Form->show();  // the panel restores before it is first shown
  // The form is asked right after show, without processing events, so the values have to be back
  // by then.
  EXPECT_EQ(Form->findChild<QLineEdit*>("amount")->text(), "$1,234.50");
  EXPECT_EQ(Form->findChild<QLineEdit*>("answer")->text(), " Ja = \"ja\" ");
  EXPECT_TRUE(Form->findChild<QCheckBox*>("urgent")->isChecked());
  EXPECT_EQ(Form->findChild<QSpinBox*>("copies")->value(), 3);
  EXPECT_EQ(Form->findChild<QLineEdit*>("scratch")->text(), "");
  EXPECT_EQ(Form->findChild<QLineEdit*>("outside")->text(), "");
}

// Designer on the offscreen platform, with the build's plugin folder on its path, says which
// Tenax widgets it took into its widget box (the plugin logs each one Designer initializes).
TEST(DesignerAppTest, DesignerTakesThePlugin) {
  ASSERT_TRUE(QFile::exists(TENAX_DESIGNER_EXECUTABLE)) << "Qt Designer is missing";
  TempDir Home;
  QProcess Designer;
  // Starts from this process's environment and replaces single values, so that Designer still
  // finds its libraries and other settings.
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("QT_QPA_PLATFORM", "offscreen");
  Env.insert("QT_PLUGIN_PATH", TENAX_PLUGIN_PATH);
  // Turns on the info messages of the plugin's log category, which the test waits for below.
  Env.insert("QT_LOGGING_RULES", "tenax.designer.info=true");
  // Home and configuration both lie in the temporary folder, so Designer neither reads nor changes
  // the user's settings.
  Env.insert("HOME", QString::fromStdString(Home.Path().string()));
  Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Home.File("config")));
  Designer.setProcessEnvironment(Env);
  // Standard output passes through to this program's own, while standard error, where the log
  // messages go, stays readable here.
  Designer.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  Designer.setReadChannel(QProcess::StandardError);
  Designer.start(TENAX_DESIGNER_EXECUTABLE, {});
  // Times are in milliseconds: two minutes to start, and up to four for each wait below.
  ASSERT_TRUE(Designer.waitForStarted(120000)) << Designer.errorString().toStdString();

  // Read what it logs until both widgets are in, or until it ends without them.
  QByteArray Log;
  // Looks through all that was read so far, so a line that arrives in two pieces is still found.
  const auto Has = [&](const char* Line) { return Log.contains(Line); };
  while (!(Has("registered Tenax::StatePanel in group Tenax") &&
           Has("registered Tenax::TypedLineEdit in group Tenax"))) {
    // False when the time is up or the process has ended; the expectations below then decide on
    // what was read.
    if (!Designer.waitForReadyRead(240000)) break;
    Log += Designer.readAllStandardError();
  }
  // Takes what is still in the buffer after the loop, such as the last words of a process that
  // ended early.
  Log += Designer.readAllStandardError();
  // Designer would go on running with its window open, so it is ended by force. Waiting for it
  // lets it be gone before its home folder is removed.
  Designer.kill();
  Designer.waitForFinished(120000);
  // Checked again because the loop can also end without the lines; on failure the whole log is
  // printed.
  EXPECT_TRUE(Has("registered Tenax::StatePanel in group Tenax")) << Log.toStdString();
  EXPECT_TRUE(Has("registered Tenax::TypedLineEdit in group Tenax")) << Log.toStdString();
}

}  // namespace
