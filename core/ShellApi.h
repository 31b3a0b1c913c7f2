#pragma once

#include <QString>

#include <atomic>

// Small system services the shell components and the file-system layer share.

// The system's text for an error number of the system's error vocabulary,
// trimmed; empty for a number without a text.
QString FormatSystemErrorMessage(quint32 code);
QString GetSystemErrorMessage(quint32 code);

// The folder for temporary files ($TMPDIR, else /tmp), with trailing "/".
QString GetTempDirectory();

// True when the attribute word is not -1 and has the reparse-point bit 0x400
// (on Linux a symbolic link or a mount point carries it).
bool HasReparsePointAttribute(quint32 attributes);
constexpr quint32 FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr quint32 INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// 1-based position of the substring at or after the 1-based start, 0 when absent.
int FindSubstringFrom(const QString& substring, const QString& text, int start);

// File-system redirection of 32-bit processes does not exist here: the switch
// is kept so that callers can set it, and the guard does nothing.
extern std::atomic<bool> Wow64RedirectionOff;
bool DisableWow64Redirection();
void RevertWow64Redirection(bool previousState);
