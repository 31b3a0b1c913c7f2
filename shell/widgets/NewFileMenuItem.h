#pragma once

#include <QAction>
#include <QList>
#include <QString>

// One entry of the "New" menu: a file type named by a template of the
// user's templates folder ("Letter.odt" gives "Letter" with ".odt").
class TKovNewFileMenuItem : public QAction {
    Q_OBJECT
public:
    TKovNewFileMenuItem(QObject* owner, const QString& name, const QString& extension,
                        const QString& templatePath);
    QString getName() const { return fName; }
    QString getExtension() const { return fExtension; }
    // Full path of the template; empty for an empty new file.
    QString getTemplate() const { return fTemplate; }

    // The entries of the templates folder (the XDG templates directory): one
    // per visible file, by name; none without the folder.
    static QList<TKovNewFileMenuItem*> GetNewFileItems(QObject* owner, const QString& templatesFolder);
    // Makes the new file in the folder under the free-name rule, never over
    // an existing name: the template's content, or nothing. The full path
    // made; empty with the error number in error (80 when no name is free).
    QString CreateIn(const QString& folder, quint32& error) const;

private:
    QString fExtension;
    QString fTemplate;
    QString fName;
};
