#pragma once
/// \file
/// Forms and the application object.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "tenax/platform/controls/Controls.h"
#include "tenax/tenaxplatform_export.h"

class QEventLoop;

/// The result of a modal form or message box: which button closed it.
using TModalResult = int;
///@{
/// A modal result.
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
///@}

/// How a form's window shows.
enum class TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;

/// What closing a form does, as its OnClose handler may change it.
enum class TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;

/// Runs when a form closes; the handler may change Action.
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
/// Runs before a form closes; the handler may forbid it.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

/// A top-level window. OnShow runs before the window reaches the screen and OnHide before it
/// leaves; minimising and restoring fire neither. Destroying a showing form hides it first.
/// Width and Height are the window's outer size; controls are placed in its client area.
class TENAX_PLATFORM_EXPORT TCustomForm : public TWinControl {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  ///@{
  bool Visible() const override;
  void SetVisible(bool Value) override;
  ///@}
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  ///@{
  /// The size of the client area, where the controls are placed.
  int ClientWidth() const;
  int ClientHeight() const;
  ///@}

  /// Shows the form (not modally).
  void Show() { SetVisible(true); }
  /// Hides the form.
  void Hide() { SetVisible(false); }
  /// Runs OnCloseQuery and OnClose; the main form then ends the application, other forms hide.
  void Close();
  /// Shows the form modally (or hands it to the installed modal responder) and returns the
  /// modal result; closing the window gives mrCancel.
  virtual TModalResult ShowModal();
  ///@{
  /// The result set by a button or code; setting one ends a modal show.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  ///@}
  /// Whether the form is being shown modally.
  bool Modal() const { return FModalLoop != nullptr || FRespondingModally; }

  ///@{
  /// Normal, minimised or maximised.
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);
  ///@}
  ///@{
  /// The control that has, or gets, the focus within the form.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* Control);
  ///@}

  /// Runs once the form has been created and read.
  TNotifyEvent OnCreate;
  /// Runs before the form reaches the screen.
  TNotifyEvent OnShow;
  /// Runs before the form leaves the screen.
  TNotifyEvent OnHide;
  /// Runs when the form becomes the active window.
  TNotifyEvent OnActivate;
  /// Runs when it stops being the active window.
  TNotifyEvent OnDeactivate;
  /// Runs when the form is destroyed.
  TNotifyEvent OnDestroy;
  /// Runs when the form closes.
  TCloseEvent OnClose;
  /// Runs before it closes; may forbid it.
  TCloseQueryEvent OnCloseQuery;

  void BeforeDestruction() override;

 protected:
  /// Runs OnShow.
  virtual void DoShow();
  /// Runs OnHide.
  virtual void DoHide();
  /// Runs OnCloseQuery; true lets the form close.
  virtual bool CloseQuery();
  bool WidgetEvent(QEvent* Event) override;
  QWidget* ClientWidget() const override;

 private:
  friend class TFormWidget;
  void WindowActivated(bool Active);
  void ClickDefaultButton(bool CancelKey);

  QWidget* FClient = nullptr;
  QEventLoop* FModalLoop = nullptr;
  TModalResult FModalResult = mrNone;
  TWindowState FWindowState = wsNormal;
  bool FRespondingModally = false;
  bool FDestroyDone = false;
};

/// The TCustomForm as forms declare it.
class TENAX_PLATFORM_EXPORT TForm : public TCustomForm {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

/// Applies a stored form description built in code, in the order a form reader uses: the form's
/// own event handlers are assigned before the reader starts; each component is constructed, then
/// its stored properties are applied while it is in the reading state; Loaded runs for every
/// component once the whole description has been read.
class TENAX_PLATFORM_EXPORT TFormReader {
 public:
  /// Starts reading the stored description of Root.
  explicit TFormReader(TComponent& Root);
  ~TFormReader();  ///< finishes the read if Finish was not called
  TFormReader(const TFormReader&) = delete;
  TFormReader& operator=(const TFormReader&) = delete;

  /// Constructs a T owned by the root and placed on Parent (for controls), named Name, applies
  /// Properties in the reading state, and returns it.
  template <class T, class F>
  T* Add(TWinControl* Parent, const std::string& Name, F&& Properties) {
    T* c = new T(&FRoot);
    Begin(c, Name);
    if constexpr (std::is_base_of_v<TControl, T>) {
      if (Parent) c->SetParent(Parent);
    }
    Properties(*c);
    End(c);
    return c;
  }
  template <class T>
  /// Add with no properties to apply.
  T* Add(TWinControl* Parent, const std::string& Name) {
    return Add<T>(Parent, Name, [](T&) {});
  }
  /// Applies the root's own stored properties in the reading state.
  template <class F>
  void Root(F&& Properties) {
    FRoot.SetComponentState(csReading, true);
    Properties();
    FRoot.SetComponentState(csReading, false);
  }
  /// Ends the read: Loaded runs for every component read.
  void Finish();

 private:
  void Begin(TComponent* Component, const std::string& Name);
  void End(TComponent* Component);
  TComponent& FRoot;
  std::vector<TComponent*> FRead;
  bool FFinished = false;
};

/// The application object: creates forms, runs the message loop, shows unhandled exceptions.
class TENAX_PLATFORM_EXPORT TApplication : public TComponent {
 public:
  /// Creates the Qt application object unless one exists already.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  /// Prepares the application; kept for the usual start-up sequence.
  void Initialize();
  /// Creates a form owned by the application; the first form created becomes the main form
  /// once its construction has completed.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    FormCreated(Reference);
  }
  /// The main form: the first form created.
  TCustomForm* MainForm() const { return FMainForm; }
  /// Shows the main form (in its window state) and runs the message loop until Terminate.
  void Run();
  /// Handles the events that are waiting, then returns.
  void ProcessMessages();
  /// Ends Run's message loop.
  void Terminate();
  /// Whether Terminate was called.
  bool Terminated() const { return FTerminated; }
  /// Whether the application is on its way out: Terminate was called or the teardown runs.
  bool Terminating() const { return FTerminated || FTearingDown; }
  /// The standard exception display: a message box with the exception's text.
  void HandleException(const std::exception& E);
  /// Shows the exception's message in a message box; while Terminating, writes it to standard
  /// error instead, as a line, so that a process on its way out never waits for a person.
  void ShowException(const std::exception& E);
  /// Destroys the owned forms, last created first; a showing form hides first.
  void Teardown();

  /// The application's title.
  std::string Title;

 private:
  friend class TCustomForm;
  void FormCreated(TComponent* Form);
  void FormDestroyed(TCustomForm* Form);
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FTearingDown = false;
  bool FOwnsQtApplication = false;
};

/// The application object, made by the program's main.
TENAX_PLATFORM_EXPORT extern TApplication* Application;

/// Ends the process at once with ExitCode, after the application's teardown has run
/// (so that forms still showing are hidden, with their hide notifications).
[[noreturn]] TENAX_PLATFORM_EXPORT void Halt(int ExitCode = 0);
