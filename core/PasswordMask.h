#pragma once

#include <QString>

// Secrets never reach a log, a message or an export: every value that follows
// a "Password=" or "PWD=" key (any letter case, anywhere in the text, blanks
// allowed around "=") is replaced by the same fixed mask, so that neither the
// password nor its length shows. A value ends at ";" or at the end of the
// line; a value in quotes or braces ends at its closing quote or brace.
namespace PasswordMask {

// The mask that stands in for every hidden value.
inline constexpr const char* Mask = "********";

QString MaskPasswords(const QString& text);

} // namespace PasswordMask
