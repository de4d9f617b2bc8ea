// Errors of the resource compiler: where (file and line) and what.
//
// The parsers stop at the first error: a build step that goes on after a
// fault only buries it under follow-on messages.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace rc {

struct Diagnostic {
    std::string file;
    int line = 0;  // 0 when the fault concerns the whole file
    std::string message;

    // "file:line: message", the form editors and build logs jump to.
    std::string text() const;
};

// Thrown inside the parsers and caught at their entry points, which hand the
// diagnostic back as a value.
class CompileError : public std::runtime_error {
public:
    explicit CompileError(Diagnostic diagnostic);
    const Diagnostic& diagnostic() const { return diagnostic_; }

private:
    Diagnostic diagnostic_;
};

// A parse result: the value, or the first error met.
template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Diagnostic error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const T* operator->() const { return &value(); }
    const Diagnostic& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Diagnostic> state_;
};

}  // namespace rc
