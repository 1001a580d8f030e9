// The exception family of the platform layer. Every failure of the engine and the
// wizard is one of these (or derives from Exception); EAbort unwinds silently.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Base of every exception the system raises; carries the text shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

#define PLATFORM_EXCEPTION_CLASS(Name, Base)                                       \
    class Name : public Base {                                                     \
    public:                                                                        \
        using Base::Base;                                                          \
        const char* ClassName() const noexcept override { return #Name; }          \
    }

// The silent abort: unwinds the running operation; nobody shows its text.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    const char* ClassName() const noexcept override { return "EAbort"; }
};

// Input/output failure with the system's error number: 2 reads "File not found",
// every other number "I/O error %d".
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return errorCode_; }
    const char* ClassName() const noexcept override { return "EInOutError"; }

private:
    int errorCode_;
};

PLATFORM_EXCEPTION_CLASS(EStreamError, Exception);
PLATFORM_EXCEPTION_CLASS(EFilerError, EStreamError);

// "Stream read error" / "Stream write error"
class EReadError : public EFilerError {
public:
    EReadError() : EFilerError("Stream read error") {}
    const char* ClassName() const noexcept override { return "EReadError"; }
};
class EWriteError : public EFilerError {
public:
    EWriteError() : EFilerError("Stream write error") {}
    // A write that the system refused, with the file and the system's reason.
    explicit EWriteError(const std::string& message) : EFilerError(message) {}
    const char* ClassName() const noexcept override { return "EWriteError"; }
};

// "Cannot open file %s" / "Cannot create file %s"
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName) : EStreamError("Cannot open file " + fileName) {}
    const char* ClassName() const noexcept override { return "EFOpenError"; }
};
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName) : EStreamError("Cannot create file " + fileName) {}
    const char* ClassName() const noexcept override { return "EFCreateError"; }
};

// "Cannot assign a %s to a %s" (source class name, destination class name; "nil"
// for a missing source).
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError CannotAssign(const std::string& source, const std::string& dest) {
        return EConvertError("Cannot assign a " + source + " to a " + dest);
    }
    const char* ClassName() const noexcept override { return "EConvertError"; }
};

// "List index out of bounds (%d)"
class EListError : public Exception {
public:
    explicit EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}
    const char* ClassName() const noexcept override { return "EListError"; }
};

// Calling an operation that a class leaves abstract.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
    const char* ClassName() const noexcept override { return "EAbstractError"; }
};

#undef PLATFORM_EXCEPTION_CLASS
