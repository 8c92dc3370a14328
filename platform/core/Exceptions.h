#pragma once
/// \file
/// The layer's error classes. Every error the system raises derives from Exception;
/// guards that catch Exception let other exceptions (std::bad_alloc, ...) pass.
#include <exception>
#include <string>

#include "tenax/tenaxplatform_export.h"

/// The base of every error the system raises: a message for a person to read, and the system's
/// reason behind it when there is one ("No space left on device").
class TENAX_PLATFORM_EXPORT Exception : public std::exception {
 public:
  /// An error with the given message.
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  /// An error with its message and the system's reason, kept apart from the message.
  Exception(std::string message, std::string reason)
      : FMessage(std::move(message)), FReason(std::move(reason)) {}
  /// The message.
  const std::string& Message() const noexcept { return FMessage; }
  /// The system's reason; may be empty.
  const std::string& Reason() const noexcept { return FReason; }
  /// The message followed by the reason in parentheses, when there is one: what a person is
  /// shown ("Cannot open file /x/a.rtf (No such file or directory)").
  std::string Detail() const {
    return FReason.empty() ? FMessage : FMessage + " (" + FReason + ")";
  }
  /// The message, for std::exception's users.
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
  std::string FReason;
};

/// The system's text for an errno value ("" for 0).
TENAX_PLATFORM_EXPORT std::string SystemErrorText(int error);

/// Text that cannot be converted to the requested type.
class TENAX_PLATFORM_EXPORT EConvertError : public Exception {
  using Exception::Exception;
};

/// Floating-point value outside the range of the requested operation (Trunc of 1e20).
class TENAX_PLATFORM_EXPORT EInvalidOp : public Exception {
  using Exception::Exception;
};

/// Index out of range in a string list.
class TENAX_PLATFORM_EXPORT EStringListError : public Exception {
  using Exception::Exception;
};

/// An operation that the object's state does not allow.
class TENAX_PLATFORM_EXPORT EInvalidOperation : public Exception {
  using Exception::Exception;
};

/// A file that cannot be opened for reading: "Cannot open file %s".
class TENAX_PLATFORM_EXPORT EFOpenError : public Exception {
 public:
  /// The error for the file fileName, with the errno value behind it (0: none known).
  explicit EFOpenError(const std::string& fileName, int error = 0)
      : Exception("Cannot open file " + fileName, SystemErrorText(error)) {}
  /// The error for the file fileName, with the reason in words.
  EFOpenError(const std::string& fileName, std::string reason)
      : Exception("Cannot open file " + fileName, std::move(reason)) {}
};

/// A file that cannot be created or written: "Cannot create file %s".
class TENAX_PLATFORM_EXPORT EFCreateError : public Exception {
 public:
  /// The error for the file fileName, with the errno value behind it (0: none known).
  explicit EFCreateError(const std::string& fileName, int error = 0)
      : Exception("Cannot create file " + fileName, SystemErrorText(error)) {}
};
