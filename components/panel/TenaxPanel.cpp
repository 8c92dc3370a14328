#include "panel/TenaxPanel.h"

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "panel/SelectF.h"
#include "state/Users.h"

namespace {
constexpr int kOpenAttempts = 61;
constexpr auto kRetryPause = std::chrono::milliseconds(5);
// A list's lines replaced by the values, with one change notification.
void AssignLines(TStrings& List, const std::vector<std::string>& Values) {
  List.BeginUpdate();
  List.Clear();
  for (const std::string& v : Values) List.Add(v);
  List.EndUpdate();
}
constexpr const char* kDesignHint =
    "If you have already run the program,\r you should consider chanaging the masterfilename";
}  // namespace

// The panel behind the hooks it installed; cleared when the panel goes, so that a hook left on
// a form that outlives the panel passes the event straight on to the handler it found.
struct TTenaxPanel::THooks {
  TTenaxPanel* Panel;
};

TTenaxPanel::TTenaxPanel(TComponent* AOwner) : TPanel(AOwner) {
  if (ComponentState().Contains(csDesigning)) return;
  try {
    InstallHooks();
  } catch (const Exception& e) {
    if (Application) Application->HandleException(e);
  }
}

TTenaxPanel::~TTenaxPanel() {
  if (FHooks) FHooks->Panel = nullptr;
}

void TTenaxPanel::InstallHooks() {
  FHooks = std::make_shared<THooks>(THooks{this});
  auto hook = [hooks = FHooks](void (TTenaxPanel::*Method)(TObject*),
                               TNotifyEvent Previous) -> TNotifyEvent {
    return [hooks, Method, Previous](TObject* Sender) {
      if (hooks->Panel)
        (hooks->Panel->*Method)(Sender);
      else if (Previous)
        Previous(Sender);
    };
  };
  // While the application's first form is being built it is not yet the main form.
  if (Application && Application->MainForm()) {
    TCustomForm* main = Application->MainForm();
    FPrevActivate = main->OnActivate;
    main->OnActivate = hook(&TTenaxPanel::MainFormActivate, FPrevActivate);
  }
  auto* owner = dynamic_cast<TCustomForm*>(Owner());
  if (!owner) throw Exception("A TTenaxPanel must be owned by a form to save and restore it");
  FPrevShow = owner->OnShow;
  owner->OnShow = hook(&TTenaxPanel::OwnerFormShow, FPrevShow);
  FPrevHide = owner->OnHide;
  owner->OnHide = hook(&TTenaxPanel::OwnerFormHide, FPrevHide);
}

// --- hooks ---

namespace {
// A step's record that the steps after it must not wipe out: a failure, not the "Not Saved" of a
// first run.
bool FailureRecorded(bool Result, const std::string& Detail) {
  return !Result && !Detail.empty() && Detail.rfind("Not Saved", 0) != 0;
}
}  // namespace

// Each step of a sequence clears ErrorDetail for its own record; what an earlier step recorded
// of a failure is put back in front, so that the sequence's failures all stay visible.
void TTenaxPanel::LoadSequence(std::string Carried) {
  try {
    if (FSaveWholeFormSettings) {
      LoadFormConfig(FINIFileName, Owner(), false);
    } else {
      const bool loaded = LoadConfig();
      if (FDoDialogs) {
        if (FailureRecorded(loaded, FErrorDetail)) Carried += FErrorDetail;
        LoadFormConfig(FINIFileName, Owner(), true);
      }
    }
  } catch (...) {
    FErrorDetail = Carried + FErrorDetail;
    throw;
  }
  FErrorDetail = Carried + FErrorDetail;
}

void TTenaxPanel::SaveSequence() {
  TWaitBudget budget(*this);
  // A master file that cannot be written (one an administrator locked) must not cost the user
  // the state of the form: the state is saved, and the master's failure raised afterwards.
  std::exception_ptr masterFailure;
  FErrorDetail.clear();
  try {
    SaveMaster();
  } catch (const Exception&) {
    masterFailure = std::current_exception();
  }
  std::string carried = FErrorDetail;
  try {
    if (FSaveWholeFormSettings) {
      SaveFormConfig(FINIFileName, Owner(), false);
    } else {
      SaveConfig();
      if (FDoDialogs) {
        // A save records failures and notes (a damaged file kept aside) alike: all stay.
        carried += FErrorDetail;
        SaveDialogsConfig(true);
      }
    }
  } catch (...) {
    FErrorDetail = carried + FErrorDetail;
    throw;
  }
  FErrorDetail = carried + FErrorDetail;
  if (masterFailure) std::rethrow_exception(masterFailure);
}

void TTenaxPanel::MainFormActivate(TObject* Sender) {
  if (FirstShow && FAutoSave) {
    TWaitBudget budget(*this);
    FErrorDetail.clear();
    LoadMaster();
    FirstShow = false;
    LoadSequence(FErrorDetail);
  }
  if (FPrevActivate) FPrevActivate(Sender);
}

void TTenaxPanel::OwnerFormShow(TObject* Sender) {
  {
    TWaitBudget budget(*this);
    FErrorDetail.clear();
    LoadMaster();
    if (FAutoSave) LoadSequence(FErrorDetail);
  }
  if (FPrevShow) FPrevShow(Sender);
}

void TTenaxPanel::OwnerFormHide(TObject* Sender) {
  if (FAutoSave) SaveSequence();
  if (FPrevHide) FPrevHide(Sender);
}

void TTenaxPanel::OwnerFormDestroy(TObject* Sender) {
  if (FAutoSave) SaveSequence();
  if (FPrevDestroy) FPrevDestroy(Sender);
}

// --- setters ---

void TTenaxPanel::ShowDesignHint() {
  MessageDlg(kDesignHint, mtInformation, {mbOK});
}

void TTenaxPanel::SetINIFileName(const std::string& Value) {
  if (Value.empty() || Value == FINIFileName) return;
  const TComponentState& state = ComponentState();
  if (state.Contains(csDesigning) && !state.Contains(csReading) && !state.Contains(csUpdating))
    ShowDesignHint();
  FINIFileName = Value;
  if (Value.find('.') == std::string::npos) FINIFileName += ".INI";
}

void TTenaxPanel::SetExcludeComponents(const std::string& Value) {
  FExcludeComponents = Value;
  std::replace(FExcludeComponents.begin(), FExcludeComponents.end(), ' ', ';');
}

void TTenaxPanel::SetUserINIFileNames(const TStrings& Value) {
  FUserINIFileNames.Assign(Value);
  if (FUserIndex >= 0 && FUserIndex < FUserINIFileNames.Count()) {
    const std::string entry = FUserINIFileNames.Get(FUserIndex);
    if (!entry.empty()) FINIFileName = entry;
  }
}

void TTenaxPanel::SetUserNames(const TStrings& Value) {
  if (FUserNames.Equals(Value)) return;
  FUserNames.Assign(Value);
  if (ComponentState().Contains(csDesigning)) ShowDesignHint();
}

void TTenaxPanel::SetUserIndex(int Value) {
  if (Value >= -1 && Value <= FUserINIFileNames.Count() - 1) FUserIndex = Value;
  if (FUserIndex >= 0 && FUserIndex < FUserINIFileNames.Count()) {
    FINIFileName = FUserINIFileNames.Get(FUserIndex);
    if (TPanel* names = UserNamePanel(); names && FUserIndex < FUserNames.Count())
      names->SetCaption(FUserNames.Get(FUserIndex));
  }
}

TPanel* TTenaxPanel::UserNamePanel() const {
  TComponent* form = Owner();
  if (!form) return nullptr;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (TComponent* c = form->Components(i); c->Name() == "TenaxUserName")
      return dynamic_cast<TPanel*>(c);
  return nullptr;
}

bool TTenaxPanel::AddUser(const std::string& Name, const std::string& FileName) {
  if (FileName.empty()) {
    MessageDlg("Can't add.. No Ini File Name", mtInformation, {mbOK});
    return false;
  }
  // Refused where entered: such a user would not read back from the master file.
  if (const std::string problem = Tenax::state::UserEntryProblem(Name, FileName);
      !problem.empty()) {
    MessageDlg("Can't add the user. " + problem, mtError, {mbOK});
    return false;
  }
  // The master file holds the list: a user's saves into it would wipe the list out.
  if (!FMasterFileName.empty() && Tenax::state::SameStateFile(FileName, FMasterFileName)) {
    MessageDlg("Can't add the user. \"" + FileName + "\" is the file that lists the users.",
               mtError, {mbOK});
    return false;
  }
  // A name the file system refuses would fail every save of that user.
  if (const std::string problem = Tenax::state::FileNameLengthProblem(FileName); !problem.empty()) {
    MessageDlg("Can't add the user. " + problem, mtError, {mbOK});
    return false;
  }
  std::vector<std::string> names = FUserNames.ToVector(), files = FUserINIFileNames.ToVector();
  Tenax::state::AppendUser(names, files, Name, FileName);
  AssignLines(FUserNames, names);
  AssignLines(FUserINIFileNames, files);
  return true;
}

// --- opening and closing the INI file of an operation ---

namespace {
// A failure that waiting does not mend: no permission, a folder or a FIFO in the file's place,
// a folder that cannot be made. Another process holding the folder, or the system short of a
// resource for a moment, may be over a little later.
bool LastingFailure(int Error) {
  switch (Error) {
    case 0:  // no system error behind it: retried, as before
    case EBUSY:
    case EAGAIN:
    case EINTR:
    case ETXTBSY:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      return false;
    default:
      return true;
  }
}
}  // namespace

Tenax::state::TDeadline TTenaxPanel::Deadline() const {
  return FDeadline ? *FDeadline : Tenax::state::TDeadline();
}

bool TTenaxPanel::RestoreFromOneSave(const std::string& FileName,
                                     const std::function<bool()>& Once) {
  TWaitBudget budget(*this);
  // A restore nested in another (from a control's event) has attempts of its own.
  struct TAttemptScope {
    TTenaxPanel& Panel;
    Tenax::state::TRestoreAttempt* Outer = Panel.FAttempt;
    ~TAttemptScope() { Panel.FAttempt = Outer; }
  } scope{*this};
  return Tenax::state::RestoreFromOneSave(FileName, Deadline(),
                                          [&](Tenax::state::TRestoreAttempt& Attempt) {
                                            FAttempt = &Attempt;
                                            return Once();
                                          });
}

bool TTenaxPanel::OpenIniFile(const std::string& FileName, int& Errors,
                              const std::function<std::string(const Exception&)>& Failure,
                              bool Writing, const std::function<void(TIniFile&)>& Prepare) {
  for (;;) {
    FIniOpened = true;
    std::optional<EIniFileDamaged> damaged;
    try {
      // Only a save of the state file (it has a Prepare) keeps its accessor between saves.
      FIniFile = Writing && Prepare ? SaveAccessor(FileName) : std::make_unique<TIniFile>(FileName);
      FIniFile->SetLockWait(Deadline().LeftMs());
      try {
        FIniFile->Open();
      } catch (const EIniFileDamaged& e) {
        // A file too large to be ours: a writer replaces it whole; a reader finds nothing in it.
        if (!Writing) damaged = e;
      }
      if (!damaged) {
        if (Prepare) Prepare(*FIniFile);
        return true;
      }
    } catch (const Exception& e) {
      const int error = FIniFile ? FIniFile->LastError() : 0;
      DiscardIniFile();
      ++Errors;
      FIniOpened = false;
      // Retried while it may go away, within the operation's time for waiting.
      if (Errors >= kOpenAttempts || LastingFailure(error) || Deadline().LeftMs() == 0) {
        FErrorDetail = "Error Opening File: " + Failure(e);
        if (FRaiseExceptions) throw;
        return false;
      }
    }
    if (damaged) {
      // Waiting does not mend it: one failed attempt, reported as a file that cannot be opened.
      DiscardIniFile();
      ++Errors;
      FIniOpened = false;
      FErrorDetail = "Error Opening File: " + Failure(*damaged);
      if (FRaiseExceptions) throw *damaged;
      return false;
    }
    // A file held for a moment (another process committing) can be had a little later.
    const auto until = std::chrono::steady_clock::now() + kRetryPause;
    do {
      if (Application) Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
  }
}

std::unique_ptr<TIniFile> TTenaxPanel::SaveAccessor(const std::string& FileName) {
  const std::string path = ExpandIniFileName(FileName);
  if (FSavedIni && FSavedIniPath == path) {
    std::unique_ptr<TIniFile> ini = std::move(FSavedIni);
    // Another process's commit, an editor or a deleted file since: read as it is now.
    ini->Refresh();
    return ini;
  }
  FSavedIni.reset();
  return std::make_unique<TIniFile>(FileName);
}

void TTenaxPanel::DiscardIniFile() {
  FinishSave(false);
  if (!FIniFile) return;
  FIniFile->Discard();
  FIniFile.reset();
}

void TTenaxPanel::CloseIniFile(bool& Result, int& Errors) {
  if (!FIniFile) return;
  std::unique_ptr<TIniFile> ini = std::move(FIniFile);
  try {
    if (FSave) {
      FSave->Commit(*ini, Deadline());
    } else {
      ini->SetLockWait(Deadline().LeftMs());
      ini->UpdateFile();
    }
  } catch (const Exception& e) {
    // Reported here; the accessor must not retry behind the report when it goes.
    ini->Discard();
    FinishSave(false);
    ControlFailed(e, Result, Errors);
    return;
  }
  FinishSave(true);
  NoteDamagedCopy(*ini);
  // Kept for the next save.
  FSavedIniPath = ExpandIniFileName(ini->FileName());
  FSavedIni = std::move(ini);
}

void TTenaxPanel::NoteDamagedCopy(TIniFile& Ini) {
  // The save succeeded; the user learns where the damaged file they had went.
  if (const std::string copy = Ini.DamagedCopy(); !copy.empty())
    FErrorDetail += Ini.FileName() + " was damaged: kept as " + copy + ";   ";
}

void TTenaxPanel::ControlFailed(const Exception& E, bool& Result, int& Errors) {
  Result = false;
  if (FRaiseExceptions) throw;
  FErrorDetail += "Exception: " + E.Detail() + ";   ";
  ++Errors;
}

void TTenaxPanel::AppendErrorCount(bool Result, int Errors) {
  if (!Result) FErrorDetail += "No. Errors : " + std::to_string(Errors) + ".  ";
}

bool TTenaxPanel::Excluded(const std::string& ExcludeList, const std::string& Name) const {
  return !ExcludeList.empty() && ExcludeList.find(";" + Name + ";") != std::string::npos;
}

// --- the master file ---

void TTenaxPanel::SaveMaster() {
  // No master file is named: there is nothing to keep the users in.
  if (FMasterFileName.empty()) return;
  TIniScope scope(*this);
  int errors = 0;
  if (!OpenIniFile(
          FMasterFileName, errors, [this](const Exception&) { return FMasterFileName; }, true))
    return;
  std::unique_ptr<TIniFile> ini = std::move(FIniFile);
  // Made as private as the state file it lists users for.
  ini->SetModeLike(FINIFileName);
  const std::string p = (Parent() ? Parent()->Name() : std::string()) + "\\" + Name();
  Tenax::state::WriteMaster(
      *ini, p, {FINIFileName, FUserIndex, FUserINIFileNames.ToVector(), FUserNames.ToVector()});
  try {
    ini->UpdateFile();
  } catch (const Exception&) {
    ini->Discard();
    throw;
  }
  NoteDamagedCopy(*ini);
}

void TTenaxPanel::LoadMaster() {
  if (FMasterFileName.empty()) return;
  TIniScope scope(*this);
  int errors = 0;
  if (!OpenIniFile(
          FMasterFileName, errors, [this](const Exception&) { return FMasterFileName; }, false))
    return;
  std::unique_ptr<TIniFile> ini = std::move(FIniFile);
  const std::string p = (Parent() ? Parent()->Name() : std::string()) + "\\" + Name();
  Tenax::state::TMasterRecord r;
  if (!Tenax::state::ReadMaster(*ini, p, r)) return;
  FINIFileName = r.IniFileName;
  FUserIndex = r.UserIndex;
  AssignLines(FUserINIFileNames, r.FileNames);
  AssignLines(FUserNames, r.Names);
  if (FAutoSave && FUserIndex >= 0 && FUserIndex < FUserNames.Count())
    if (TPanel* names = UserNamePanel()) names->SetCaption(FUserNames.Get(FUserIndex));
}
