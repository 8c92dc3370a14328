#pragma once
// The notes window of the example: built from NotesWindow.ui, its state kept by a Tenax::Keeper.
#include <QMainWindow>
#include <memory>

namespace Tenax {
class Keeper;
}
namespace Ui {
class NotesWindow;
}

class QLabel;

class NotesWindow : public QMainWindow {
 public:
  explicit NotesWindow(QWidget* parent = nullptr);
  ~NotesWindow() override;
  // The keeper behind File > Switch User; the status bar shows its user.
  void setKeeper(Tenax::Keeper* keeper);
  Ui::NotesWindow& ui() { return *ui_; }

 private:
  void showUser();
  std::unique_ptr<Ui::NotesWindow> ui_;
  Tenax::Keeper* keeper_ = nullptr;
  QLabel* userLabel_;
};
