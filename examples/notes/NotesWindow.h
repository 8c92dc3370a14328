#pragma once
// The notes window of the example: built from NotesWindow.ui, its state kept by a Tenax::Keeper.
// Beside it, made in code: a settings dialog with a keeper of its own (values kept on OK only)
// and a contacts window of its own, made when first opened, whose search field has no name and
// is kept under a key.
#include <QMainWindow>
#include <memory>

namespace Tenax {
class Keeper;
}
namespace Ui {
class NotesWindow;
}

class QLabel;
class QLineEdit;

class NotesWindow : public QMainWindow {
 public:
  explicit NotesWindow(QWidget* parent = nullptr);
  ~NotesWindow() override;
  // The keeper behind File > Switch User; the status bar shows its user.
  void setKeeper(Tenax::Keeper* keeper);
  Ui::NotesWindow& ui() { return *ui_; }
  // The contacts window, made when first asked for.
  QWidget* contacts();
  QLineEdit* contactSearch() const { return contactSearch_; }
  // Runs the settings dialog, made anew each time as most dialogs are.
  void editSettings();

 private:
  void showUser();
  std::unique_ptr<Ui::NotesWindow> ui_;
  Tenax::Keeper* keeper_ = nullptr;
  QLabel* userLabel_;
  QWidget* contacts_ = nullptr;
  QLineEdit* contactSearch_ = nullptr;
};
