#pragma once
// The component model: objects, persistent objects, components with owners, and string lists.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler: a bound callable taking the sender; empty when unassigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
 public:
  // Copies the value of Source; the base class refuses every source.
  virtual void Assign(const TPersistent& Source);
};

enum class TComponentStateFlag : std::uint8_t {
  csLoading = 1,     // the stored description of the owner is being applied
  csReading = 2,     // this component's own stored properties are being applied
  csDesigning = 4,   // edited in a form designer
  csDestroying = 8,  // being destroyed
  csUpdating = 16,   // being updated in a designer
};
using enum TComponentStateFlag;

class TComponentState {
 public:
  bool Contains(TComponentStateFlag f) const { return (FBits & static_cast<unsigned>(f)) != 0; }
  void Include(TComponentStateFlag f) { FBits |= static_cast<unsigned>(f); }
  void Exclude(TComponentStateFlag f) { FBits &= ~static_cast<unsigned>(f); }

 private:
  unsigned FBits = 0;
};

// A named object with an owner. The owner destroys what it owns, last created first.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);
  TComponent* Owner() const { return FOwner; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;

  const TComponentState& ComponentState() const { return FComponentState; }
  void SetComponentState(TComponentStateFlag Flag, bool On);

  // Called once the whole stored description of the owner has been applied.
  virtual void Loaded();

  // Runs before the destructor when an owner (or Free) destroys the component;
  // forms hide themselves here so that their hide notifications still see a whole form.
  virtual void BeforeDestruction() {}

  // Destroys the owned components, last created first.
  void DestroyComponents();

  // Calls BeforeDestruction, then destroys the component (which leaves its owner's list).
  static void Free(TComponent* Instance);

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

 private:
  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  TComponentState FComponentState;
};

// An ordered list of strings; widget-backed lists derive from it.
class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int Index) const = 0;
  virtual void Put(int Index, const std::string& S);
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  std::string operator[](int Index) const { return Get(Index); }
  int Add(const std::string& S);
  virtual int IndexOf(const std::string& S) const;
  void Assign(const TPersistent& Source) override;
  void AddStrings(const TStrings& Strings);
  // Adds the lines in order, as one run of changes; lists that can add many lines at once
  // more cheaply than one by one do so.
  virtual void AddStrings(const std::vector<std::string>& Lines);
  bool Equals(const TStrings& Strings) const;

  // Lines joined with line breaks, each line ended by one ("\n").
  virtual std::string Text() const;
  // Splits at "\r\n", "\n" or "\r"; a final line break adds no empty line.
  virtual void SetText(const std::string& Value);

  // Suspends per-change work (widget refreshes) for a run of changes.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Raise EFOpenError / EFCreateError naming the file when it cannot be read / written.
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName) const;

  virtual std::vector<std::string> ToVector() const;

 protected:
  virtual void SetUpdateState(bool /*Updating*/) {}
  [[noreturn]] static void Error(const char* Message, int Index);

 private:
  int FUpdateCount = 0;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(std::vector<std::string> Lines) : FList(std::move(Lines)) {}

  int Count() const override { return static_cast<int>(FList.size()); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

  // Runs after every change; owners use it to refresh what shows the list.
  std::function<void()> OnChange;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  void Changed();
  std::vector<std::string> FList;
};

// Reads and writes whole files; raise EFOpenError / EFCreateError naming the file.
std::string ReadFileBytes(const std::string& FileName);
void WriteFileBytes(const std::string& FileName, const std::string& Bytes);
