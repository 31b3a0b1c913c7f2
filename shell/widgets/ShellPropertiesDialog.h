#pragma once

#include <QDialog>
#include <QStringList>

// The properties of one or several objects: name, type, location, size,
// dates, owner and attributes (a total for several).
class TShellPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TShellPropertiesDialog(const QStringList& paths, QWidget* parent = nullptr);
};
