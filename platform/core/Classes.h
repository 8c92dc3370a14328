#pragma once
/// \file
/// The component model: objects, persistent objects, components with owners, and string lists.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tenax/platform/core/Exceptions.h"
#include "tenax/tenaxplatform_export.h"

/// The root of the class tree; objects are not copied.
class TENAX_PLATFORM_EXPORT TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

/// An event handler: a bound callable taking the sender; empty when unassigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// An object whose value can be copied from another by Assign.
class TENAX_PLATFORM_EXPORT TPersistent : public TObject {
 public:
  /// Copies the value of Source; the base class refuses every source.
  virtual void Assign(const TPersistent& Source);
};

/// What a component is going through.
enum class TComponentStateFlag : std::uint8_t {
  csLoading = 1,     ///< the stored description of the owner is being applied
  csReading = 2,     ///< this component's own stored properties are being applied
  csDesigning = 4,   ///< edited in a form designer
  csDestroying = 8,  ///< being destroyed
  csUpdating = 16,   ///< being updated in a designer
};
using enum TComponentStateFlag;

/// A set of TComponentStateFlag.
class TComponentState {
 public:
  /// Whether the flag is in the set.
  bool Contains(TComponentStateFlag f) const { return (FBits & static_cast<unsigned>(f)) != 0; }
  /// Adds the flag.
  void Include(TComponentStateFlag f) { FBits |= static_cast<unsigned>(f); }
  /// Removes the flag.
  void Exclude(TComponentStateFlag f) { FBits &= ~static_cast<unsigned>(f); }

 private:
  unsigned FBits = 0;
};

/// A named object with an owner. The owner destroys what it owns, last created first.
class TENAX_PLATFORM_EXPORT TComponent : public TPersistent {
 public:
  /// Creates it, owned by AOwner, which destroys it.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  ///@{
  /// The component's name, unique among those of its owner.
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);
  ///@}
  /// The component that destroys this one, or null.
  TComponent* Owner() const { return FOwner; }

  /// The number of components this one owns.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  /// The owned component at Index, in creation order.
  TComponent* Components(int Index) const;

  ///@{
  /// What the component is going through (loading, destroying, ...).
  const TComponentState& ComponentState() const { return FComponentState; }
  /// Sets or clears a flag of ComponentState.
  void SetComponentState(TComponentStateFlag Flag, bool On);
  ///@}

  /// Called once the whole stored description of the owner has been applied.
  virtual void Loaded();

  /// Runs before the destructor when an owner (or Free) destroys the component;
  /// forms hide themselves here so that their hide notifications still see a whole form.
  virtual void BeforeDestruction() {}

  /// Destroys the owned components, last created first.
  void DestroyComponents();

  /// Calls BeforeDestruction, then destroys the component (which leaves its owner's list).
  static void Free(TComponent* Instance);

  /// Makes this component the owner of AComponent.
  void InsertComponent(TComponent* AComponent);
  /// Gives up the ownership of AComponent.
  void RemoveComponent(TComponent* AComponent);

 private:
  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  TComponentState FComponentState;
};

/// An ordered list of strings; widget-backed lists derive from it.
class TENAX_PLATFORM_EXPORT TStrings : public TPersistent {
 public:
  /// The number of strings.
  virtual int Count() const = 0;
  /// The string at Index; EStringListError outside the list.
  virtual std::string Get(int Index) const = 0;
  /// Replaces the string at Index.
  virtual void Put(int Index, const std::string& S);
  /// Inserts S before Index (at Count: at the end).
  virtual void Insert(int Index, const std::string& S) = 0;
  /// Removes the string at Index.
  virtual void Delete(int Index) = 0;
  /// Removes every string.
  virtual void Clear() = 0;

  /// The string at Index.
  std::string operator[](int Index) const { return Get(Index); }
  /// Appends S; returns its index.
  int Add(const std::string& S);
  /// The index of the first string equal to S (ASCII case ignored), or -1.
  virtual int IndexOf(const std::string& S) const;
  void Assign(const TPersistent& Source) override;
  /// Appends every string of Strings.
  void AddStrings(const TStrings& Strings);
  /// Adds the lines in order, as one run of changes; lists that can add many lines at once
  /// more cheaply than one by one do so.
  virtual void AddStrings(const std::vector<std::string>& Lines);
  /// Whether both lists hold the same strings in the same order.
  bool Equals(const TStrings& Strings) const;

  /// Lines joined with line breaks, each line ended by one ("\n").
  virtual std::string Text() const;
  /// Splits at "\r\n", "\n" or "\r"; a final line break adds no empty line.
  virtual void SetText(const std::string& Value);

  /// Suspends per-change work (widget refreshes) for a run of changes.
  void BeginUpdate();
  /// Ends a BeginUpdate; the last one refreshes.
  void EndUpdate();
  /// How many BeginUpdate calls are open.
  int UpdateCount() const { return FUpdateCount; }

  /// Raise EFOpenError / EFCreateError naming the file when it cannot be read / written.
  virtual void LoadFromFile(const std::string& FileName);
  /// Writes the lines to FileName.
  virtual void SaveToFile(const std::string& FileName) const;

  /// The strings as a vector.
  virtual std::vector<std::string> ToVector() const;

 protected:
  /// Called when a run of updates starts (true) and ends (false).
  virtual void SetUpdateState(bool /*Updating*/) {}
  /// Raises EStringListError: Message followed by the index.
  [[noreturn]] static void Error(const char* Message, int Index);

 private:
  int FUpdateCount = 0;
};

/// A string list that holds its strings itself.
class TENAX_PLATFORM_EXPORT TStringList : public TStrings {
 public:
  TStringList() = default;
  /// A list holding Lines.
  explicit TStringList(std::vector<std::string> Lines) : FList(std::move(Lines)) {}

  int Count() const override { return static_cast<int>(FList.size()); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

  /// Runs after every change; owners use it to refresh what shows the list.
  std::function<void()> OnChange;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  void Changed();
  std::vector<std::string> FList;
};

///@{
/// Reads and writes whole files; raise EFOpenError / EFCreateError naming the file.
TENAX_PLATFORM_EXPORT std::string ReadFileBytes(const std::string& FileName);
TENAX_PLATFORM_EXPORT void WriteFileBytes(const std::string& FileName, const std::string& Bytes);
///@}
