/*
 * Formats a diagnostic as one line, which also becomes the what() text of the exception carrying
 * it.
 */
#include "diagnostic.h"

namespace rc {

std::string Diagnostic::text() const {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

CompileError::CompileError(Diagnostic diagnostic)
    : std::runtime_error(diagnostic.text()), diagnostic_(std::move(diagnostic)) {}

}  // namespace rc
