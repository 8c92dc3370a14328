#pragma once
/// \file
/// The state-keeping panel: it saves the state of the controls placed on it (or of its whole
/// form) to an INI state file when its form is hidden, and restores it when the form is shown,
/// per user, with a master file that keeps the user list.
///
/// Stored form descriptions record only properties that differ from their declared defaults
/// (the ...Default constants below). raiseExceptions is declared False but starts True, so a
/// description that leaves it out, as one made with it False does, loads it as True.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tenax/platform/Platform.h"
#include "tenax/platform/ini/IniFiles.h"
#include "tenax/state/Looks.h"
#include "tenax/state/SaveProtocol.h"
#include "tenax/tenax_export.h"

class TSelectF;

/// True from start-up until a main-form activation hook has run its first load. Exported: one flag
/// for the process, not one in each library and program that reads it.
TENAX_EXPORT inline bool FirstShow = true;

/// The state-keeping panel. Place controls on it (or set SaveWholeFormSettings) and it restores
/// their state when its form is shown and saves it when the form is hidden, in the state file of
/// the current user.
class TENAX_EXPORT TTenaxPanel : public TPanel {
 public:
  ///@{
  /// The declared defaults that stored form descriptions leave out.
  static constexpr bool AutoSaveDefault = true;
  static constexpr bool SaveDialogsDefault = true;
  static constexpr bool raiseExceptionsDefault = false;
  static constexpr bool AllowUserSelectModsDefault = true;
  static constexpr int UserIndexDefault = -1;
  ///@}

  /// Creates it, owned by AOwner, which destroys it.
  explicit TTenaxPanel(TComponent* AOwner);
  ~TTenaxPanel() override;

  ///@{
  /// --- settings ---
  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value) { FAutoSave = Value; }
  ///@}
  ///@{
  /// Restoring applies the stored captions.
  bool SaveCaptions() const { return FSaveCaptions; }
  void SetSaveCaptions(bool Value) { FSaveCaptions = Value; }
  ///@}
  ///@{
  /// Restoring applies the stored enabled state.
  bool SaveEnabled() const { return FSaveEnabled; }
  void SetSaveEnabled(bool Value) { FSaveEnabled = Value; }
  ///@}
  ///@{
  /// Restoring applies the stored visibility.
  bool SaveVisible() const { return FSaveVisible; }
  void SetSaveVisible(bool Value) { FSaveVisible = Value; }
  ///@}
  ///@{
  /// Restoring applies the stored fonts.
  bool SaveFonts() const { return FSaveFonts; }
  void SetSaveFonts(bool Value) { FSaveFonts = Value; }
  ///@}
  ///@{
  /// Restoring applies the stored colours.
  bool SaveColors() const { return FSaveColors; }
  void SetSaveColors(bool Value) { FSaveColors = Value; }
  ///@}
  ///@{
  /// Restoring applies the stored settings of the form's colour and font dialogs.
  bool SaveDialogs() const { return FSaveDialogs; }
  void SetSaveDialogs(bool Value) { FSaveDialogs = Value; }
  ///@}
  ///@{
  /// In panel mode, the show and hide hooks also restore and save the form's dialogs.
  bool DoDialogs() const { return FDoDialogs; }
  void SetDoDialogs(bool Value) { FDoDialogs = Value; }
  ///@}
  ///@{
  /// Whole-form mode: the hooks keep every component the form owns, not only the panel's controls.
  bool SaveWholeFormSettings() const { return FSaveWholeFormSettings; }
  void SetSaveWholeFormSettings(bool Value) { FSaveWholeFormSettings = Value; }
  ///@}
  ///@{
  /// Whether the first failure of an operation is raised to its caller; otherwise it is recorded in
  /// ErrorDetail and the operation goes on.
  bool raiseExceptions() const { return FRaiseExceptions; }
  void SetraiseExceptions(bool Value) { FRaiseExceptions = Value; }
  ///@}
  ///@{
  /// A save keeps the state file's other sections (controls that are gone, other panels') instead
  /// of starting the file afresh.
  bool LongMemory() const { return FLongMemory; }
  void SetLongMemory(bool Value) { FLongMemory = Value; }
  ///@}
  ///@{
  /// Kept for stored descriptions; it has no effect.
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value) { FExclusive = Value; }
  ///@}
  ///@{
  /// Whether the user selection dialog offers adding and deleting users.
  bool AllowUserSelectMods() const { return FAllowUserSelectMods; }
  void SetAllowUserSelectMods(bool Value) { FAllowUserSelectMods = Value; }
  ///@}

  /// --- users and files ---
  const std::string& INIFileName() const { return FINIFileName; }
  /// Ignores "" and the current name; a name without "." gets ".INI".
  void SetINIFileName(const std::string& Value);
  /// The master file that lists the users; empty: none.
  const std::string& MasterFileName() const { return FMasterFileName; }
  /// Used as given. An empty name means no master file: none is read or written.
  void SetMasterFileName(const std::string& Value) { FMasterFileName = Value; }
  ///@{
  /// The state file of each user, by user index.
  TStrings& UserINIFileNames() { return FUserINIFileNames; }
  void SetUserINIFileNames(const TStrings& Value);
  ///@}
  ///@{
  /// The name shown for each user, by user index.
  TStrings& UserNames() { return FUserNames; }
  void SetUserNames(const TStrings& Value);
  ///@}
  ///@{
  /// The current user's index into UserNames; -1 for none. Setting it switches INIFileName.
  int UserIndex() const { return FUserIndex; }
  void SetUserIndex(int Value);
  ///@}
  /// Names of components left alone at restore, separated by ";".
  const std::string& ExcludeComponents() const { return FExcludeComponents; }
  /// Blanks become ";".
  void SetExcludeComponents(const std::string& Value);
  /// What the last save or restore could not do.
  const std::string& ErrorDetail() const { return FErrorDetail; }

  /// Appends a user with the name shown and its state file, padding the shorter of the two lists.
  /// False, with a message, for an entry that cannot be stored, a file name too long for its
  /// folder, or the master file itself.
  bool AddUser(const std::string& Name, const std::string& FileName);

  /// --- operations (results are informative; ErrorDetail tells what failed) ---
  bool SaveConfig();
  /// Restores the panel's controls from the current state file.
  bool LoadConfig();
  /// Writes ParentControl's controls; TopLevel starts a save (ErrorDetail cleared, the file
  /// opened).
  bool SaveControls(TWinControl* ParentControl, bool TopLevel);
  /// Reads Parent's controls back; TopLevel starts a restore.
  bool LoadControls(TWinControl* Parent, bool TopLevel);
  /// Whole-form save of every component Form owns (or only its dialogs) into FileName.
  bool SaveFormConfig(const std::string& FileName, TComponent* Form, bool DialogsOnly);
  /// Saves the owner form's colour and font dialogs into the current state file.
  bool SaveDialogsConfig(bool DialogsOnly);
  /// Whole-form restore of every component Form owns (or only its dialogs) from FileName.
  bool LoadFormConfig(const std::string& FileName, TComponent* Form, bool DialogsOnly);
  /// Writes the current user, state file name and user lists to the master file.
  void SaveMaster();
  /// Reads them back; may change INIFileName, UserIndex and the user lists.
  void LoadMaster();
  /// Saves the controls, shows the user selection dialog and, on OK, restores the chosen user's.
  void SelectUser();
  /// The side file of the rich edit ControlName on form Root, reserved in the state file. Within
  /// a save it is a name not in use: neither reserved, nor the one the state file names now, nor
  /// a file that exists (another state file with the same stem has it); the file is created
  /// empty to claim it, and the claim is recorded in the state file at once, so that a save cut
  /// short leaves nothing behind that the next save does not remove. Outside a save it reserves
  /// a free name in the state file directly. No free name raises.
  std::string MakeRichEditFileName(const std::string& Root, const std::string& ControlName);

  /// --- form-event hooks ---
  void MainFormActivate(TObject* Sender);
  /// The owner form's OnShow: reads the master file, then restores (with AutoSave).
  void OwnerFormShow(TObject* Sender);
  /// The owner form's OnHide: writes the master file and saves (with AutoSave).
  void OwnerFormHide(TObject* Sender);
  /// The owner form's OnDestroy: saves (with AutoSave) before the form goes.
  void OwnerFormDestroy(TObject* Sender);

  /// The selection dialog: the name typed fills in the file name.
  void UserNameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  /// The selection dialog: a file name typed shows the Add button.
  void FileNameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  /// The selection dialog's Add button.
  void AddUserClick(TObject* Sender);
  /// The selection dialog's Delete button.
  void DeleteUserClick(TObject* Sender);
  /// The selection dialog's OK button.
  void OKClick(TObject* Sender);
  /// A double click in the selection dialog's list: OK for that user.
  void SelListDblClick(TObject* Sender);

 private:
  enum class TKindOrder { UpDownAfterTrackBar, UpDownAfterDrive };
  struct THooks;

  // What an operation, or a whole show or hide sequence, may spend waiting for files that other
  // processes hold: one wait budget, so that a held folder never freezes the window.
  class TWaitBudget {
   public:
    explicit TWaitBudget(TTenaxPanel& Panel) : FPanel(Panel), FOwn(!Panel.FDeadline) {
      if (FOwn) FPanel.FDeadline.emplace();
    }
    ~TWaitBudget() {
      if (FOwn) FPanel.FDeadline.reset();
    }
    TWaitBudget(const TWaitBudget&) = delete;
    TWaitBudget& operator=(const TWaitBudget&) = delete;

   private:
    TTenaxPanel& FPanel;
    bool FOwn;
  };
  // The running budget's end (a whole budget from now when none runs).
  Tenax::state::TDeadline Deadline() const;

  // Held by every operation that opens a file. An operation started while another runs on this
  // panel (by a control's event during a restore, or by messages processed in an open loop)
  // gets a file object and a save of its own; the running one gets its own back when the nested
  // one ends.
  class TIniScope {
   public:
    explicit TIniScope(TTenaxPanel& Panel)
        : FPanel(Panel),
          FOuter(std::move(Panel.FIniFile)),
          FOuterSave(std::move(Panel.FSave)),
          FBudget(Panel) {}
    ~TIniScope() {
      if (FPanel.FIniFile) FPanel.FIniFile->Discard();
      if (FPanel.FSave) FPanel.FinishSave(false);
      FPanel.FIniFile = std::move(FOuter);
      FPanel.FSave = std::move(FOuterSave);
    }
    TIniScope(const TIniScope&) = delete;
    TIniScope& operator=(const TIniScope&) = delete;

   private:
    TTenaxPanel& FPanel;
    std::unique_ptr<TIniFile> FOuter;
    std::unique_ptr<Tenax::state::TStateSave> FOuterSave;
    TWaitBudget FBudget;
  };

  void InstallHooks();
  void LoadSequence(std::string Carried);
  void SaveSequence();
  TPanel* UserNamePanel() const;
  void ShowDesignHint();

  // The open loop: up to 61 attempts, each failure counted in Errors, with a short pause that
  // processes messages between them. An attempt makes FIniFile and reads the file (a file that
  // is there but cannot be read fails); a save's Prepare then readies it for writing, so that a
  // file that cannot be written fails here too, before anything is written. After the last
  // failure ErrorDetail holds "Error Opening File: " + Failure(e); then false, or the failure
  // raised when raiseExceptions is set.
  // A file too large to be read (EIniFileDamaged) fails a reader at once, without retries; a
  // Writing operation goes on and replaces it whole.
  bool OpenIniFile(const std::string& FileName, int& Errors,
                   const std::function<std::string(const Exception&)>& Failure, bool Writing,
                   const std::function<void(TIniFile&)>& Prepare = {});
  // Commits and frees FIniFile. A failing commit is one more failure of the operation. Then
  // the side files: those this save replaced are removed once it is committed, those it
  // created are removed when it is not.
  void CloseIniFile(bool& Result, int& Errors);
  // The accessor for a save of FileName: the one this panel's last save committed when it is
  // for the same file (read again only when the file is no longer the one it wrote), otherwise
  // a new one.
  std::unique_ptr<TIniFile> SaveAccessor(const std::string& FileName);
  void NoteDamagedCopy(TIniFile& Ini);
  void CheckSideFilesCurrent(bool& Result, int& Errors);
  // Frees FIniFile without writing anything of what it holds; its save ends cut short.
  void DiscardIniFile();
  // Begins the save (FSave) of the state file under Root in Ini, opened for it: what the rich
  // edits' sections named before, and the side files of saves cut short, which go with it; the
  // file is emptied unless Keep.
  void BeginSave(TIniFile& Ini, const std::string& Root, bool Keep,
                 const std::function<void()>& RememberSideFiles);
  void FinishSave(bool Committed);
  std::string OwnSideFileKey(const std::string& Section) const;
  void WriteSideFile(const std::string& Section, TRichEdit& Edit);
  void ReadSideFile(const std::string& Section, TRichEdit& Edit);
  void AppendErrorCount(bool Result, int Errors);
  // Called in the handler of one control's failure: raised again with raiseExceptions,
  // otherwise recorded in ErrorDetail and counted.
  void ControlFailed(const Exception& E, bool& Result, int& Errors);
  bool Excluded(const std::string& ExcludeList, const std::string& Name) const;

  // The keys of one control or component; shared by the panel and whole-form walks.
  void WriteControlKeys(const std::string& Section, TControl& Control);
  void WriteKindKeys(const std::string& Section, TComponent& C, TKindOrder Order, bool NameLines);
  void ReadControlKeys(const std::string& Section, TControl& Control);
  void ReadKindKeys(const std::string& Section, TComponent& C, int TrackBarDefault);
  void ReadFontDialog(const std::string& Section, TFontDialog& Dialog);
  void ReleaseSideFile(const std::string& Root, const std::string& Section, TComponent& C);
  // Notes the side file a rich edit's section names before a save changes the state file, or,
  // when it names none (another panel's save emptied the file), the one this panel last wrote
  // for it: the file this save replaces.
  void RememberSideFile(TIniFile& Ini, const std::string& Section);
  void RememberSideFiles(TIniFile& Ini, const std::string& Root, TWinControl& Parent);
  // Runs a restore (Once) until it gets one save whole (Tenax::state::RestoreFromOneSave), with
  // FAttempt the attempt under way.
  bool RestoreFromOneSave(const std::string& FileName, const std::function<bool()>& Once);
  bool LoadControlsOnce(TWinControl* Parent, bool TopLevel);
  bool LoadFormConfigOnce(const std::string& FileName, TComponent* Form, bool DialogsOnly);
  bool SaveComponents(const std::string& FileName, TComponent* Form, bool DialogsOnly,
                      bool DeleteFirst, bool ApplyExclusion, TKindOrder Order);

  bool FAutoSave = true;
  bool FSaveCaptions = false;
  bool FSaveEnabled = false;
  bool FSaveVisible = false;
  bool FSaveFonts = false;
  bool FSaveColors = false;
  bool FSaveDialogs = true;
  bool FDoDialogs = false;
  bool FSaveWholeFormSettings = false;
  bool FRaiseExceptions = true;
  bool FLongMemory = false;
  bool FExclusive = false;
  bool FAllowUserSelectMods = true;
  std::string FINIFileName = "TenaxAll.INI";
  std::string FMasterFileName;
  TStringList FUserINIFileNames;
  TStringList FUserNames;
  int FUserIndex = -1;
  std::string FErrorDetail;
  std::string FExcludeComponents;

  // Working state of the running operation.
  std::unique_ptr<TIniFile> FIniFile;
  bool FIniOpened = false;
  TFont FScratchFont;
  std::string FSectionName;
  std::unique_ptr<Tenax::state::TStateSave> FSave;  // of the running save
  // The side file this panel last wrote for each state file and section: kept across saves of
  // other panels that empty a shared state file.
  std::map<std::string, std::string> FOwnSideFiles;
  // The accessor of the last save that committed, and its file after the file-name rule: the
  // next save over that file starts from what it wrote rather than parsing the file again.
  std::unique_ptr<TIniFile> FSavedIni;
  std::string FSavedIniPath;
  Tenax::state::TRestoreAttempt* FAttempt = nullptr;  // of the running restore
  std::optional<Tenax::state::TDeadline> FDeadline;   // of the running wait budget
  TSelectF* FSelectDialog = nullptr;

  // The handlers found on the form events when the hooks went in.
  TNotifyEvent FPrevActivate, FPrevShow, FPrevHide, FPrevDestroy;
  std::shared_ptr<THooks> FHooks;
};

/// The state-file layout's shared operations.
TENAX_EXPORT std::string GetWindowsDir();
