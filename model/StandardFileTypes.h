#pragma once

#include "FileTypeGroups.h"

// The file-type groups the product starts with: seventeen groups of known
// file types and, always last, "Miscellaneous Files" (pattern "*") that takes
// every file no earlier group claims. Consumers walk the groups in order and
// take the first match, so the order decides overlaps (".jar" is a program
// file, not a container file).
class TStandardFileTypes : public TFileTypeGroups<TBasicFileTypeGroupData> {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStandardFileTypes(QObject* pParent = nullptr);

    // Appends the built-in groups; the fallback group is appended also when
    // an earlier group fails (the failure still reaches the caller).
    void AddStandardGroups();
    static constexpr int StandardGroupCount = 18;
    // A group's caption or description as the window shows it: a built-in
    // group's text in the window's language, also where an options file
    // written in another language keeps its English; a user's own text as
    // it is.
    static QString ShownText(const QString& pText);
};
