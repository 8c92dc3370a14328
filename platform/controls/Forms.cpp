#include "controls/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "controls/ControlsQt_p.h"
#include "controls/Dialogs.h"
#include "controls/StdCtrls.h"
#include "graphics/GraphicsQt_p.h"

TApplication* Application = nullptr;

namespace {
// Outer size less client size of a sizeable window at 96 pixels per inch.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;
}  // namespace

// The window of a form: hands closing, activation and dialog keys to the form.
class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(TCustomForm* Form) : QWidget(nullptr), FForm(Form) {}

 protected:
  void closeEvent(QCloseEvent* Event) override {
    // The form decides: the main form ends the application, a modal form ends its loop.
    Event->ignore();
    if (!FForm->ComponentState().Contains(csDestroying)) GuardedCall([&] { FForm->Close(); });
  }
  void changeEvent(QEvent* Event) override {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange &&
        !FForm->ComponentState().Contains(csDestroying))
      GuardedCall([&] { FForm->WindowActivated(isActiveWindow()); });
  }
  void keyPressEvent(QKeyEvent* Event) override {
    const int key = Event->key();
    if (Event->modifiers() == Qt::NoModifier || Event->modifiers() == Qt::KeypadModifier) {
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        GuardedCall([&] { FForm->ClickDefaultButton(key == Qt::Key_Escape); });
        return;
      }
    }
    QWidget::keyPressEvent(Event);
  }

 private:
  TCustomForm* FForm;
};

// --- TCustomForm ---

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new TFormWidget(this);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->resize(320 - kFrameWidth, 240 - kFrameHeight);
  FClient = w;
  SetHandle(w);
}

TCustomForm::~TCustomForm() {
  BeforeDestruction();  // for forms deleted without Free
  if (Application) Application->FormDestroyed(this);
}

void TCustomForm::BeforeDestruction() {
  if (FDestroyDone) return;
  FDestroyDone = true;
  // A showing form is hidden first, so that its hide notification sees the whole form.
  if (Visible()) Hide();
  if (OnDestroy) GuardedCall([&] { OnDestroy(this); });
}

bool TCustomForm::Visible() const { return Handle()->isVisible(); }

void TCustomForm::SetVisible(bool Value) {
  if (Value == Visible()) return;
  if (Value) {
    // OnShow runs before the window reaches the screen; an exception leaving it is shown
    // and the show completes all the same.
    GuardedCall([&] { DoShow(); });
    switch (FWindowState) {
      case wsMaximized: Handle()->showMaximized(); break;
      case wsMinimized: Handle()->showMinimized(); break;
      default: Handle()->showNormal(); break;
    }
  } else {
    GuardedCall([&] { DoHide(); });
    Handle()->hide();
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Handle()->move(ALeft, ATop);
  Handle()->resize(std::max(0, AWidth - kFrameWidth), std::max(0, AHeight - kFrameHeight));
}

int TCustomForm::ClientWidth() const { return Handle()->width(); }
int TCustomForm::ClientHeight() const { return Handle()->height(); }

QWidget* TCustomForm::ClientWidget() const { return FClient; }

TWindowState TCustomForm::WindowState() const {
  if (!Visible()) return FWindowState;
  if (Handle()->isMinimized()) return wsMinimized;
  return Handle()->isMaximized() ? wsMaximized : wsNormal;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  FWindowState = Value;
  if (!Visible()) return;
  switch (Value) {
    case wsMaximized: Handle()->showMaximized(); break;
    case wsMinimized: Handle()->showMinimized(); break;
    default: Handle()->showNormal(); break;
  }
}

TWinControl* TCustomForm::ActiveControl() const {
  for (QWidget* w = Handle()->focusWidget(); w; w = w->parentWidget())
    if (auto* c = dynamic_cast<TWinControl*>(TControl::FromHandle(w)); c && c != this) return c;
  return nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control) Control->SetFocus();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();  // the main form stays on screen until teardown
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Hide();
    if (action == caFree) QTimer::singleShot(0, Handle(), [this] { TComponent::Free(this); });
  }
}

void TCustomForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (Value != mrNone && FModalLoop) FModalLoop->quit();
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || Modal()) throw EInvalidOperation("Cannot make a visible window modal");
  FModalResult = mrNone;
  if (TModalResponder* responder = ModalResponder()) {
    FRespondingModally = true;
    Show();
    try {
      const TModalResult r = responder->ShowModal(*this);
      if (FModalResult == mrNone) FModalResult = r;
    } catch (...) {
      FRespondingModally = false;
      Hide();
      throw;
    }
    FRespondingModally = false;
    Hide();
    return FModalResult;
  }

  Handle()->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  Show();
  for (;;) {
    if (FModalResult == mrNone && !(Application && Application->Terminated())) loop.exec();
    if (Application && Application->Terminated()) FModalResult = mrCancel;
    if (FModalResult == mrNone) continue;
    // As on any close, the form may refuse; then the loop goes on.
    TCloseAction action = caHide;
    if (!CloseQuery()) action = caNone;
    else if (OnClose) OnClose(this, action);
    if (action != caNone || (Application && Application->Terminated())) break;
    FModalResult = mrNone;
  }
  FModalLoop = nullptr;
  Hide();
  Handle()->setWindowModality(Qt::NonModal);
  return FModalResult;
}

void TCustomForm::WindowActivated(bool Active) {
  const TNotifyEvent& handler = Active ? OnActivate : OnDeactivate;
  if (handler) handler(this);
}

namespace {
TButton* FindButton(const TWinControl* Parent, bool Cancel) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c);
        b && (Cancel ? b->Cancel() : b->Default()) && b->Showing() && b->Enabled())
      return b;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TButton* found = FindButton(w, Cancel)) return found;
  }
  return nullptr;
}
}  // namespace

void TCustomForm::ClickDefaultButton(bool CancelKey) {
  // Enter on a focused button presses that button, as on the desktop it imitates.
  if (!CancelKey)
    if (auto* focused = dynamic_cast<TButton*>(ActiveControl())) {
      focused->Click();
      return;
    }
  if (TButton* b = FindButton(this, CancelKey)) b->Click();
  else if (CancelKey && Modal()) SetModalResult(mrCancel);
}

bool TCustomForm::WidgetEvent(QEvent* Event) {
  // Focus entry and exit of the window itself are no control's business.
  if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut) return false;
  return TWinControl::WidgetEvent(Event);
}

// --- TFormReader ---

TFormReader::TFormReader(TComponent& Root) : FRoot(Root) { FRoot.SetComponentState(csLoading, true); }

TFormReader::~TFormReader() {
  if (!FFinished) Finish();
}

void TFormReader::Begin(TComponent* Component, const std::string& Name) {
  Component->SetComponentState(csLoading, true);
  Component->SetComponentState(csReading, true);
  Component->SetName(Name);
  FRead.push_back(Component);
}

void TFormReader::End(TComponent* Component) { Component->SetComponentState(csReading, false); }

void TFormReader::Finish() {
  FFinished = true;
  for (TComponent* c : FRead) c->Loaded();
  FRoot.Loaded();
}

// --- TApplication ---

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
  if (!QApplication::instance()) {
    new QApplication(argc, argv);
    FOwnsQtApplication = true;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFontSubstitutes();
  Application = this;
}

TApplication::~TApplication() {
  Teardown();
  if (Application == this) Application = nullptr;
  if (FOwnsQtApplication) delete QApplication::instance();
}

void TApplication::Initialize() {}

void TApplication::FormCreated(TComponent* Form) {
  if (!FMainForm)
    if (auto* f = dynamic_cast<TCustomForm*>(Form)) FMainForm = f;
}

namespace {
int gStopPipe[2] = {-1, -1};
extern "C" void RequestStop(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(gStopPipe[1], &byte, 1);
}
}  // namespace

void TApplication::Run() {
  // A request to stop the process (Ctrl+C, logging out) ends the run like closing the main
  // window, so the teardown still hides the forms and their state is saved.
  std::unique_ptr<QSocketNotifier> stop;
  if (gStopPipe[0] >= 0 || pipe(gStopPipe) == 0) {
    stop = std::make_unique<QSocketNotifier>(gStopPipe[0], QSocketNotifier::Read);
    QObject::connect(stop.get(), &QSocketNotifier::activated, [this] {
      char byte;
      [[maybe_unused]] const ssize_t n = read(gStopPipe[0], &byte, 1);
      Terminate();
    });
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGHUP, RequestStop);
  }
  if (FMainForm && !FTerminated) FMainForm->Show();
  if (!FTerminated) QApplication::exec();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
}

void TApplication::ProcessMessages() { QApplication::processEvents(); }

void TApplication::Terminate() {
  FTerminated = true;
  QApplication::quit();
}

void TApplication::HandleException(const std::exception& E) { ShowException(E); }

void TApplication::ShowException(const std::exception& E) {
  const auto* e = dynamic_cast<const Exception*>(&E);
  const std::string text = e ? e->Detail() : std::string(E.what());
  // A process on its way out (a closed main window, "Finished", a stop signal from a session
  // manager) has no one left to click OK: a modal box there would keep it from ever exiting.
  if (Terminating()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  MessageDlg(text, mtError, {mbOK});
}

void TApplication::Teardown() {
  const bool outer = !FTearingDown;
  FTearingDown = true;
  try {
    DestroyComponents();
  } catch (...) {
    if (outer) FTearingDown = false;
    throw;
  }
  if (outer) FTearingDown = false;
}

void TApplication::FormDestroyed(TCustomForm* Form) {
  if (FMainForm == Form) FMainForm = nullptr;
}

[[noreturn]] void Halt(int ExitCode) {
  if (Application) Application->Teardown();
  std::fflush(nullptr);
  // Leave without unwinding: the caller may be a handler of a widget that no longer exists.
  std::_Exit(ExitCode);
}
