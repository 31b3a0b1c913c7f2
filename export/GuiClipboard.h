#pragma once

#include <QString>

// The application's clipboard for plain text (any Qt platform, the
// offscreen one included). A write that does not take is tried once more
// after two seconds, as when another program holds the clipboard.
class TGuiClipboard {
public:
    TGuiClipboard() = delete;

    // False without a GUI application or when the second try failed too.
    static bool SetTextWithRetry(const QString& pText);
    // Makes it the writer the libraries' clipboard copies go to.
    static void Register();
};
