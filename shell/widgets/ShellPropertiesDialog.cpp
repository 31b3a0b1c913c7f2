/*
 * Builds a dialog of label and value rows once, in the constructor, and does not update them
 * afterwards. A single path gets the details of that object; any other count, an empty list
 * included, gets the number of objects and a summed size.
 */
#include "ShellPropertiesDialog.h"

#include "Fernwicket.h"
#include "Format.h"
#include "Path.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TShellPropertiesDialog::TShellPropertiesDialog(const QStringList& paths, QWidget* parent) : QDialog(parent)
{
    // Qt deletes the dialog when it is closed, so it has to be created with new and not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto row = [form](const QString& label, const QString& text) {
        auto* value = new QLabel(text);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, value);
    };
    if (paths.size() == 1) {
        TFernwicket f;
        f.SetObjectName(paths.first());
        setWindowTitle(f.GetShellObjectName(true) + QStringLiteral(" Properties"));
        row(QStringLiteral("Name:"), f.GetShellObjectName(true));
        row(QStringLiteral("Type:"), f.GetColumnText(TShellColumns::ElementType(), false));
        row(QStringLiteral("Location:"), QFileInfo(paths.first()).absolutePath());
        if (!f.IsFolder())
            row(QStringLiteral("Size:"), FormatShellSize(false, f.GetFileSize()));
        row(QStringLiteral("Modified:"), f.GetColumnText(TShellColumns::WriteTime(), false));
        row(QStringLiteral("Accessed:"), f.GetColumnText(TShellColumns::AccessTime(), false));
        row(QStringLiteral("Owner:"), f.GetColumnText(TShellColumns::Owner(), false));
        row(QStringLiteral("Attributes:"), f.GetColumnText(TShellColumns::Attributes(), false));
    } else {
        setWindowTitle(QStringLiteral("Properties"));
        qint64 size = 0;
        // A negative size counts as 0 and cannot lower the total: 100, -1 and 50 add up to 150.
        for (const QString& p : paths)
            size += qMax<qint64>(0, GetFileSizeByFind(p));
        row(QStringLiteral("Objects:"), QString::number(paths.size()));
        row(QStringLiteral("Size of the files:"), FormatShellSize(false, size));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role in Qt, so this signal, not accepted, ends the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
