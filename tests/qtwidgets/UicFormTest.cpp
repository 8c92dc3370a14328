// A Designer form compiled by uic into an application that links the widgets: the generated
// code finds the headers and sets the properties as the form holds them.
#include <gtest/gtest.h>

#include <QWidget>

#include "ui_NotesForm.h"

namespace {

TEST(UicFormTest, GeneratedCodeBuildsTheTenaxWidgets) {
  QWidget Form;
  Ui::NotesForm Ui;
  Ui.setupUi(&Form);
  EXPECT_EQ(Ui.statePanel->stateFileName(), "NotesState.ini");
  EXPECT_EQ(Ui.statePanel->excludedNames(), (QStringList{"scratch", "notKept"}));
  EXPECT_TRUE(Ui.statePanel->keepFonts());
  EXPECT_EQ(Ui.statePanel->userNameField(), "userName");
  EXPECT_EQ(Ui.amount->parentWidget(), Ui.statePanel);
  EXPECT_EQ(Ui.amount->valueType(), Tenax::TypedLineEdit::Currency);
  EXPECT_FALSE(Ui.amount->emptyTextOK());
  EXPECT_TRUE(Ui.amount->invalidTextFeedback());
  EXPECT_EQ(Ui.answer->valueType(), Tenax::TypedLineEdit::Boolean);
  EXPECT_EQ(Ui.answer->displayValues(), "Ja;Nein");
}

}  // namespace
