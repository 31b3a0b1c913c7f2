#pragma once

#include <QString>

#include <functional>

// What the user typed to connect a share, and why the last try failed.
struct TNetConnectionRequest {
    QString Share; // "\\server\share", "//server/share" or "smb://server/share"
    QString User;  // empty: as guest; "DOMAIN\user" logs on to that domain
    QString Password;
    QString Error; // empty on the first question
};

// "Connect Network Drive": the share and the login are asked through the
// prompt the GUI installs, checked against the share by the program's SMB
// client and kept for this session (TNetwork::ConnectToShare), after which
// the share's folders can be browsed and scanned as //server/share. While a
// try fails the user is asked again with the reason. The password lives in
// memory only: it is never logged or written anywhere.
class TNetConnection {
public:
    TNetConnection() = delete;

    // Answers false when the user cancels. Without a prompt (no GUI) nothing
    // is asked and nothing is connected.
    using TPrompt = std::function<bool(TNetConnectionRequest& pRequest)>;
    static void SetPrompt(TPrompt pPrompt);

    // True when a share was connected.
    static bool ShowDialog();

    // The share the input names as "//server/share" (a folder below it kept);
    // empty when it names no share.
    static QString ShareResource(const QString& pInput);
};
