#pragma once
/// \file
/// The layer's error classes. Every error the system raises derives from Exception;
/// guards that catch Exception let other exceptions (std::bad_alloc, ...) pass.
#include <exception>
#include <string>

/// The base of every error the system raises: a message for a person to read.
class Exception : public std::exception {
 public:
  /// An error with the given message.
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  /// The message.
  const std::string& Message() const noexcept { return FMessage; }
  /// The message, for std::exception's users.
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

/// Text that cannot be converted to the requested type.
class EConvertError : public Exception {
  using Exception::Exception;
};

/// Floating-point value outside the range of the requested operation (Trunc of 1e20).
class EInvalidOp : public Exception {
  using Exception::Exception;
};

/// Index out of range in a string list.
class EStringListError : public Exception {
  using Exception::Exception;
};

/// An operation that the object's state does not allow.
class EInvalidOperation : public Exception {
  using Exception::Exception;
};

/// A file that cannot be opened for reading: "Cannot open file %s".
class EFOpenError : public Exception {
 public:
  /// The error for the file fileName.
  explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

/// A file that cannot be created or written: "Cannot create file %s".
class EFCreateError : public Exception {
 public:
  /// The error for the file fileName.
  explicit EFCreateError(const std::string& fileName)
      : Exception("Cannot create file " + fileName) {}
};
