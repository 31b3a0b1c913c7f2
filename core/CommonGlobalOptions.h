#pragma once

#include "GlobalOptions.h"
#include "RecentlyUsedStrings.h"
#include "ThreadScheduling.h"

#include <QStringList>

#include <memory>

enum TPrinterOrientation { poPortrait, poLandscape };

// The printing system as the options see it. The GUI program installs the
// real one (Qt Print Support); the core library and the service have none,
// and then the printer name and orientation are plain stored values. A
// missing printer is a normal state: every query answers "none", never raises.
struct TPrinterServices {
    // A printer is available and no print job is running.
    std::function<bool()> PrinterReady;
    std::function<QString()> DefaultPrinterName;
    std::function<QStringList()> PrinterNames;
    // The selected printer; empty when the list cannot be asked.
    std::function<QString()> SelectedPrinterName;
    std::function<void(const QString&)> SelectPrinter;
    std::function<TPrinterOrientation()> Orientation;
    std::function<void(TPrinterOrientation)> SetOrientation;
    // The page-setup dialog on the four margins; true when confirmed.
    std::function<bool(int& pLeft, int& pTop, int& pRight, int& pBottom)> PageSetupDialog;
    // The margins the printed reports keep, in the options' margin units.
    std::function<void(int pLeft, int pTop, int pRight, int pBottom)> SetMargins;

    bool Installed() const { return bool(SelectedPrinterName); }
};

// The options every program of the family shares: message level, thread
// priority, printer, do-not-ask-again answers and the update-check record
// are stored; thread count, print margins, administrator start, recently
// used files and the program folder are kept but left to the product's
// layer to store.
class TKOVCommonGlobalOptions : public TKovGlobalOptions {
    Q_OBJECT
    Q_PROPERTY(TSerializableStringIntDictionary* DoNotAskAgainList READ DoNotAskAgainList)
    Q_PROPERTY(TMessageLevel MessageLevel READ MessageLevel WRITE SetMessageLevel)
    Q_PROPERTY(TThreadPriority ThreadPriority READ GetThreadPriority WRITE SetThreadPriority)
    Q_PROPERTY(QString PrinterName READ GetPrinterName WRITE SetPrinterName)
    Q_PROPERTY(TPrinterOrientation PrinterOrientation READ GetPrinterOrientation WRITE SetPrinterOrientation)
    Q_PROPERTY(TCheckForUpdateOptions* CheckForUpdateOptions READ CheckForUpdateOptions)
    Q_CLASSINFO("stored:PrinterName", "IsPrinterNameStored")

public:
    TKOVCommonGlobalOptions(QObject* pOwner, TSaveBeforeDestroy pSaveOptionsBeforeDestroy, bool pDoSaveAsXML,
                            const QString& pFileName, int pNumberOfBackupFiles,
                            bool pReadOptionsAfterCreation);
    // sbdIntelligent, XML on, "GlobalOptions.config", no backups, read at creation.
    explicit TKOVCommonGlobalOptions(QObject* pOwner);

    // The process-wide automated-start flag: whether the command line holds
    // "NOGUI" until the program sets it.
    static bool AutomatedStart();
    static void SetAutomatedStartFlag(bool pValue);
    // Forget a flag set by the program: the command line decides again.
    static void ResetAutomatedStartFlag();
    virtual void SetAutomatedStart(bool pValue);

    // Edits the four margins. Without a printer it logs "There is no default
    // printer currently selected" and answers false.
    bool ShowPageSetupDialog();

    virtual void SetMaximumThreads(int pValue);
    virtual int GetMaximumThreads() const { return fMaximumThreads; }
    virtual void SetThreadPriority(TThreadPriority pValue) { fThreadPriority = pValue; }
    virtual TThreadPriority GetThreadPriority() const { return fThreadPriority; }
    virtual void SetPrinterOrientation(TPrinterOrientation pValue);
    virtual TPrinterOrientation GetPrinterOrientation() const;
    virtual void SetPrinterName(const QString& pValue);
    virtual QString GetPrinterName() const;
    Q_INVOKABLE bool IsPrinterNameStored() const;
    // A printer name that is no longer to be stored (the default printer
    // was chosen again) leaves the file; one that is only away for now
    // stays there.
    bool WriteOptions() override;

    const QString& ApplicationPath() const { return fApplicationPath; }
    bool AlwaysStartAsAdministrator() const { return fAlwaysStartAsAdministrator; }
    void SetAlwaysStartAsAdministrator(bool pValue) { fAlwaysStartAsAdministrator = pValue; }
    bool AskForRestartAsAdministrator() const { return fAskForRestartAsAdministrator; }
    void SetAskForRestartAsAdministrator(bool pValue) { fAskForRestartAsAdministrator = pValue; }
    // Hundredths of a millimetre (1000: 10 mm).
    int PrintMarginLeft = 1000;
    int PrintMarginRight = 1000;
    int PrintMarginTop = 1000;
    int PrintMarginBottom = 1000;
    // Hands the four margins to the printer (when the program has one).
    void ApplyPrintMargins();
    // At most MaxRecentlyUsedFilePaths entries; the product's layer decides
    // the kind of list and whether it is stored.
    TRecentlyUsedStrings& RecentlyUsedFilePaths();
    static constexpr int MaxRecentlyUsedFilePaths = 10;

    // The printing system; none until the GUI installs one.
    static TPrinterServices Printers;

protected:
    void InitDefaults() override;
    void FreeOptionObjects() override;
    bool IsAutomatedStart() const override { return AutomatedStart(); }
    // The list InitDefaults creates: plain texts here.
    virtual std::unique_ptr<TRecentlyUsedStrings> CreateRecentlyUsedList() const;
    // The default printer is selected while the printer kept in the file
    // is installed and ready: the user chose the default again.
    bool DefaultPrinterChosen(const QString& pKeptName) const;

private:
    QString fApplicationPath;
    int fMaximumThreads = 8;
    bool fAlwaysStartAsAdministrator = false;
    bool fAskForRestartAsAdministrator = true;
    TThreadPriority fThreadPriority = tpNormal;
    QString fPrinterName;
    // The printer last asked for that could not be selected (not installed
    // then): the default printer stands in for it, not chosen by the user.
    QString fPrinterNameNotSelected;
    TPrinterOrientation fPrinterOrientation = poPortrait;
    std::unique_ptr<TRecentlyUsedStrings> fRecentlyUsedFilePaths;
};
