/*
 * Stores a main window's bar state as text in an options section and hands it back to the window
 * on reading. Both directions pass the same state version.
 */
#include "ToolBarLayout.h"

#include "OptionsReaderWriter.h"

#include <QMainWindow>

TToolBarLayout::TToolBarLayout(QMainWindow* pWindow, const QString& pName) : QObject(pWindow), fWindow(pWindow)
{
    setObjectName(pName);
}

void TToolBarLayout::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    // The guarded pointer turns null when the window is destroyed, and saving or reading then does
    // nothing.
    if (!fWindow)
        return;
    TSectionGuard prefix(pWriter, pPrefix, true);
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(QString::fromLatin1(metaObject()->className()));
    // Base64 turns the binary state into plain ASCII, so Latin-1 carries it unchanged.
    pWriter.WriteString(QStringLiteral("State"), QString::fromLatin1(fWindow->saveState(StateVersion).toBase64()));
}

void TToolBarLayout::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    if (!fWindow)
        return;
    TSectionGuard prefix(pReader, pPrefix, false);
    QString state;
    if (!prefix.Ok() || !pReader.ReadString(QStringLiteral("State"), state))
        return;
    // A damaged or foreign state is refused by the window as a whole.
    fWindow->restoreState(QByteArray::fromBase64(state.toLatin1()), StateVersion);
}
