/*
 * Maps system error numbers to text and supplies small path, attribute and search helpers, while
 * the redirection pair at the end changes no state.
 */
#include "ShellApi.h"

#include "SysErrors.h"

std::atomic<bool> Wow64RedirectionOff{false};

QString FormatSystemErrorMessage(quint32 code)
{
    const QString text = SysErrorMessage(code);
    // The vocabulary answers unknown numbers with a generic text; the system's
    // message table has nothing for them.
    if (text == QStringLiteral("System Error.  Code: %1.").arg(code))
        return QString();
    return text.trimmed();
}

QString GetSystemErrorMessage(quint32 code)
{
    return FormatSystemErrorMessage(code);
}

QString GetTempDirectory()
{
    QString dir = qEnvironmentVariable("TMPDIR");
    // A relative or unset TMPDIR is rejected here, so the result is absolute.
    if (!dir.startsWith(u'/'))
        dir = QStringLiteral("/tmp");
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

bool HasReparsePointAttribute(quint32 attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Qt counts from 0, so the start is shifted down and the result up: "b" in "abcb" from 3 searches
// at index 2, finds index 3 and answers 4.
int FindSubstringFrom(const QString& substring, const QString& text, int start)
{
    if (substring.isEmpty() || start < 1 || start > text.size())
        return 0;
    const qsizetype pos = text.indexOf(substring, start - 1);
    return pos < 0 ? 0 : int(pos) + 1;
}

bool DisableWow64Redirection()
{
    return false;
}

void RevertWow64Redirection(bool) {}
