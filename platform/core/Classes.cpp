/*
 * Keeps trees of components in which an owner deletes what it owns, builds the general string-list
 * operations, and moves whole files through POSIX calls. TStrings works through Count, Get,
 * Insert, Delete and Clear, so a derived list supplies these and may override the bulk operations
 * where it has a quicker way. BeginUpdate and EndUpdate bracket a run of changes and must be
 * paired; TStringList uses them to report a run once through OnChange. Loading reads the whole
 * file before SetText splits it into lines, and saving writes what Text returns. Failures surface
 * as exceptions derived from Exception.
 */
#include "core/Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

void TPersistent::Assign(const TPersistent& /*Source*/) {
  throw EConvertError("Cannot assign to this object");
}

// --- TComponent ---

TComponent::TComponent(TComponent* AOwner) {
  if (!AOwner) return;
  // The designing flag is copied here, at construction; a later InsertComponent changes the owner
  // but not the state.
  AOwner->InsertComponent(this);
  // What a form designer edits, it edits whole.
  if (AOwner->ComponentState().Contains(csDesigning)) FComponentState.Include(csDesigning);
}

TComponent::~TComponent() {
  FComponentState.Include(csDestroying);
  // Owned components go while this one is still in its owner's list; it leaves that list last.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& Value) { FName = Value; }

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EInvalidOperation("Component index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<size_t>(Index)];
}

void TComponent::SetComponentState(TComponentStateFlag Flag, bool On) {
  if (On)
    FComponentState.Include(Flag);
  else
    FComponentState.Exclude(Flag);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::DestroyComponents() {
  // Each destroyed component removes itself from FComponents.
  while (!FComponents.empty()) Free(FComponents.back());
}

void TComponent::Free(TComponent* Instance) {
  if (!Instance) return;
  Instance->FComponentState.Include(csDestroying);
  // Called before delete because a virtual call from the base destructor would no longer reach the
  // derived class.
  Instance->BeforeDestruction();
  delete Instance;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // Leaving the old owner first keeps the component in one list, so two owners do not both delete
  // it. Inserting it again into the same owner moves it to the end, which makes it the first to be
  // destroyed.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) FComponents.erase(it);
  AComponent->FOwner = nullptr;
}

// --- TStrings ---

void TStrings::Error(const char* Message, int Index) {
  throw EStringListError(std::string(Message) + " (" + std::to_string(Index) + ")");
}

// Replaces by deleting and inserting at the same index. With three strings, Put(2) deletes the
// last, leaving two, and Insert(2) then appends.
void TStrings::Put(int Index, const std::string& S) {
  BeginUpdate();
  Delete(Index);
  Insert(Index, S);
  EndUpdate();
}

int TStrings::Add(const std::string& S) {
  const int index = Count();
  Insert(index, S);
  return index;
}

int TStrings::IndexOf(const std::string& S) const {
  // String lists compare without regard to ASCII letter case.
  auto lower = [](std::string s) {
    // Bytes outside A to Z stay as they are, so UTF-8 letters beyond ASCII must match exactly.
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string key = lower(S);
  for (int i = 0, n = Count(); i < n; ++i)
    if (lower(Get(i)) == key) return i;
  return -1;
}

void TStrings::Assign(const TPersistent& Source) {
  if (&Source == this) return;
  if (auto* src = dynamic_cast<const TStrings*>(&Source)) {
    // The lines are copied before Clear, since the source may be another list over the same widget
    // and would be emptied with this one.
    const std::vector<std::string> lines = src->ToVector();
    BeginUpdate();
    Clear();
    AddStrings(lines);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// Works from a copy, so a list can be added to itself without growing under the loop.
void TStrings::AddStrings(const TStrings& Strings) { AddStrings(Strings.ToVector()); }

void TStrings::AddStrings(const std::vector<std::string>& Lines) {
  BeginUpdate();
  for (const auto& s : Lines) Add(s);
  EndUpdate();
}

// Compares exactly, so "A" and "a" differ here although IndexOf treats them as equal.
bool TStrings::Equals(const TStrings& Strings) const {
  const int n = Count();
  if (n != Strings.Count()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != Strings.Get(i)) return false;
  return true;
}

std::string TStrings::Text() const {
  std::string result;
  for (int i = 0, n = Count(); i < n; ++i) {
    result += Get(i);
    result += '\n';
  }
  return result;
}

void TStrings::SetText(const std::string& Value) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  const size_t n = Value.size();
  // "a\r\n\nb" gives "a", an empty line and "b"; for "a\n" start reaches n after the first line,
  // so nothing follows it.
  while (start < n) {
    size_t end = Value.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(Value.substr(start));
      break;
    }
    Add(Value.substr(start, end - start));
    start = end + ((Value[end] == '\r' && end + 1 < n && Value[end + 1] == '\n') ? 2 : 1);
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // The count is back at 0 before SetUpdateState(false) runs, which lets TStringList::Changed pass
  // its own check. An EndUpdate with no open run does nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(const std::string& FileName) { SetText(ReadFileBytes(FileName)); }

void TStrings::SaveToFile(const std::string& FileName) const { WriteFileBytes(FileName, Text()); }

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> v;
  const int n = Count();
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(Get(i));
  return v;
}

// --- TStringList ---

std::string TStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  return FList[static_cast<size_t>(Index)];
}

void TStringList::Put(int Index, const std::string& S) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  FList[static_cast<size_t>(Index)] = S;
  Changed();
}

void TStringList::Insert(int Index, const std::string& S) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds", Index);
  FList.insert(FList.begin() + Index, S);
  Changed();
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds", Index);
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  Changed();
}

void TStringList::SetUpdateState(bool Updating) {
  // The end of a run calls OnChange once, even if nothing changed within it.
  if (!Updating) Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange();
}

// --- files ---

std::string SystemErrorText(int error) {
  // An empty reason makes Exception::Detail leave out the parentheses.
  return error ? std::strerror(error) : std::string();
}

std::string ReadFileBytes(const std::string& FileName) {
  // Only a regular file: a folder cannot be read, and a device (/dev/zero) or a pipe would hang
  // the reader or never end (opened without blocking, so that a FIFO does not wait for a writer).
  const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw EFOpenError(FileName, errno);
  struct stat st {};
  // The check uses the open descriptor, so it describes the very file that is read, even if the
  // name is changed meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    if (folder) throw EFOpenError(FileName, EISDIR);
    throw EFOpenError(FileName, std::string("Not a regular file"));
  }
  std::string bytes;
  // The size is just a hint for the allocation; the loop reads until read returns 0, so a file
  // that grows or shrinks meanwhile is still handled.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      close(fd);
      throw EFOpenError(FileName, error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

void WriteFileBytes(const std::string& FileName, const std::string& Bytes) {
  const int fd = open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFCreateError(FileName, errno);
  for (std::size_t done = 0; done < Bytes.size();) {
    const ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      throw EFCreateError(FileName, error);
    }
    // write may take fewer bytes than asked, so the next pass continues after those already
    // written.
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write as late as close, so its result counts as well.
  if (close(fd) != 0) throw EFCreateError(FileName, errno);
}
