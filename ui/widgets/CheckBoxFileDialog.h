#pragma once

#include "FileFilters.h"

#include <QAction>
#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QCheckBox;

// The open dialog with up to two check boxes and extra buttons (actions)
// added below Qt's own file dialog. File types come from file kinds.
class TKOVCheckBoxOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TKOVCheckBoxOpenDialog(QWidget* pOwner = nullptr);
    ~TKOVCheckBoxOpenDialog() override;

    QString CheckBoxCaption1, CheckBoxCaption2;
    bool Checked1 = false, Checked2 = false;
    QString DefaultExtension; // without the dot
    QString DefaultFolder;
    QString FileName;         // in: proposed; out: the first chosen file
    QStringList Files;        // out: every chosen file
    QString Title;
    QFileDialog::Options Options;
    bool AllowMultiSelect = false;
    QList<QAction*> AdditionalActions;

    TFileFilters FileFilters() const { return fFileFilters; }
    // Resets FileType to ffUndefined when it is not in the set.
    void SetFileFilters(const TFileFilters& pValue);
    TFileFilter FileType() const { return fFileType; }
    // Also adds the kind to FileFilters.
    void SetFileType(TFileFilter pValue);
    // The kind of the file type chosen; FileType for all files.
    TFileFilter GetSeletedFileType() const;
    // While the dialog runs: the kind of the file type selected in it now
    // (FileType for all files); afterwards GetSeletedFileType.
    TFileFilter RunningFileType() const;
    void Initialize(const QString& pDefaultExt, const TFileFilters& pFilters, const QString& pCaption1,
                    bool pChecked1, const QString& pCaption2, bool pChecked2);
    void InitCheckBoxes(const QString& pCaption1, bool pChecked1, const QString& pCaption2, bool pChecked2);
    // The dialog's file types: one per kind of the set, in kind order. Used
    // when FileFilters is empty.
    void InitFileTypes(const TFileFilters& pFilters);

    // Runs the dialog; true on OK.
    virtual bool Execute();
    // The dialog while it runs (tests, screenshots).
    QFileDialog* Dialog() const { return fDialog; }
    // The file-type entries as the dialog lists them, with their kinds.
    const QList<QPair<TFileFilter, TFileTypeItem>>& FileTypes() const { return fTypes; }

    // The file dialog whose Execute is running, nullptr otherwise.
    static TKOVCheckBoxOpenDialog* ExecutingCheckBoxDialog;

    // Runs an open dialog set up from the properties; on OK writes back the
    // name (several chosen files: one text delimited by ";", quoted with
    // double quotes where needed), the kind and both check boxes.
    static bool ShowCheckBoxDialog(QWidget* pOwner, struct TKovSaveDialogProperties& pProperties,
                                   QAction* pCustomAction = nullptr);
    // Several names as one text: ";" between them, a name with a blank, ";"
    // or a double quote enclosed in double quotes (inner ones doubled).
    static QString DelimitedFileNames(const QStringList& pNames);

    // The first chosen path, empty on cancel.
    static QString ShowDialog(const QString& pTitle, const TFileFilters& pFilters, const QString& pInitialDir,
                              const QString& pCheckBox1 = QString(), bool* pChecked1 = nullptr,
                              const QString& pCheckBox2 = QString(), bool* pChecked2 = nullptr);
    // True on OK with every chosen path.
    static bool ShowDialog(const QString& pTitle, const TFileFilters& pFilters, const QString& pInitialDir,
                           QStringList& pPaths, const QString& pCheckBox1 = QString(), bool* pChecked1 = nullptr,
                           const QString& pCheckBox2 = QString(), bool* pChecked2 = nullptr);

protected:
    virtual QFileDialog::AcceptMode Mode() const { return QFileDialog::AcceptOpen; }
    bool RunDialog();
    TFileFilter KindOfMask(const QString& pMask) const;
    QString SelectedMask() const { return fSelectedMask; }

    QPointer<QWidget> fOwner;
    TFileFilters fFileFilters;
    TFileFilter fFileType = TFileFilter::ffUndefined;
    QList<QPair<TFileFilter, TFileTypeItem>> fTypes;
    QPointer<QFileDialog> fDialog;
    QString fSelectedMask;
};

// The save dialog: the chosen type's extension is added to a name without
// it, and the kind follows the chosen type (or, for all files, the name).
class TKOVCheckBoxSaveDialog : public TKOVCheckBoxOpenDialog {
    Q_OBJECT
public:
    explicit TKOVCheckBoxSaveDialog(QWidget* pOwner = nullptr);
    // Set up from the properties, with the extra button when given.
    TKOVCheckBoxSaveDialog(QWidget* pOwner, const struct TKovSaveDialogProperties& pProperties,
                           QAction* pCustomAction);
    bool Execute() override;

    static bool ShowCheckBoxDialog(QWidget* pOwner, struct TKovSaveDialogProperties& pProperties,
                                   QAction* pCustomAction = nullptr);
    // The same from single values; the result is filled on OK. The options
    // are added to the dialog's; pShowFileTypeExtension is kept for callers.
    static bool ShowCheckBoxDialog(QWidget* pOwner, struct TKOVCheckBoxSaveDialogResult& pResult,
                                   const TFileFilters& pFileFilters, TFileFilter pDefaultFilter,
                                   const QString& pCaption1, bool pChecked1, const QString& pCaption2,
                                   bool pChecked2, bool pShowFileTypeExtension, QFileDialog::Options pOptions,
                                   QAction* pCustomAction = nullptr);

protected:
    QFileDialog::AcceptMode Mode() const override { return QFileDialog::AcceptSave; }
};

// What a save dialog is set up with and what it hands back.
struct TKovSaveDialogProperties {
    QString FileName;
    QString CheckBoxCaption1, CheckBoxCaption2;
    bool CheckState1 = false, CheckState2 = false;
    bool ShowFileTypeExtensions = false; // kept; the dialog shows captions with patterns anyway
    QFileDialog::Options Options;
    TFileFilters FileFilters{TFileFilter::ffAllFiles};
    TFileFilter FileFilterSelected = TFileFilter::ffAllFiles;
    QString DefaultExtension;
    QString Title;
    bool IsSubComponent = false;
    QString DefaultFolder;
    // The open dialog: several files may be chosen.
    bool AllowMultiSelect = false;

    static TKovSaveDialogProperties Create(const QString& pTitle);
    static TKovSaveDialogProperties GraphicExport(const QString& pFileName, bool pOpenAfterSavingChecked);
    void AssignTo(TKOVCheckBoxOpenDialog& pDialog) const;
};

struct TKOVCheckBoxSaveDialogResult {
    QString FileName;
    TFileFilter FileType = TFileFilter::ffUndefined;
    bool Checked1 = false, Checked2 = false;
};

// A file name to open or save; empty on cancel. A name without extension
// gets the default kind's extension.
QString PromptForFileName(const TFileFilters& pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                          QFileDialog::Options pAdditionalOptions, bool pSaveFileDialog);
// Every chosen name joined with ";".
QString PromptForFileNames(const TFileFilters& pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                           QFileDialog::Options pAdditionalOptions, bool pSaveFileDialog, const QString& pInitialDir);
