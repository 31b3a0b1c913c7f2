/*
 * Lets the user choose what to scan, on tabs that share one path field, and turns the choice into
 * a path prefixed by its type. ShowScanDialog drives it: it selects the page used last, runs the
 * dialog, builds the path and compares it with the roots already there before handing it back. OK
 * passes through CanAccept, which for SSH demands a working connection. PageChanged refills the
 * shared field on every page change, so a page must be selected before its path is set. The SSH
 * page works on a login owned by the dialog, which CopyEditsToSSHLogin must fill before a test.
 * The property windows reuse the same dialog with one tab and no OK button.
 */
#include "AddScanDLG.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "IPv4Address.h"
#include "KovShellBreadCrumbBar.h"
#include "Path.h"
#include "RootKinds.h"
#include "RootList.h"
#include "RootPropertiesDialog.h"
#include "SSHLoginInformation.h"
#include "ShellLink.h"
#include "ShellList.h"
#include "ShellListItem.h"
#include "ShellTree.h"
#include "ShellTreeNode.h"
#include "SpinEdit.h"
#include "UnixCommunicatorSSH.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

// The prefixes hold no slashes; WithScanPrefix and SetPath add the "//" themselves.
const QString SSHPrefix = QStringLiteral("ssh:");
const QString ExchangePrefix = QStringLiteral("exchange:");
const QString SQLPrefix = QStringLiteral("sql:");
const QString AddScanCRLF = QStringLiteral("\r\n");

// Callers treat the result as possibly null and then go on without stored options.
TGlobalOptionsHM* AddScanOptions()
{
    return TGlobalOptionsHM::Instance();
}

QString WithScanPrefix(const QString& pPrefix, const QString& pText)
{
    const QString full = pPrefix + QStringLiteral("//");
    return pText.startsWith(full, Qt::CaseInsensitive) ? pText : full + pText;
}

// Either slash counts as a final delimiter: "/data" becomes "/data/", while a path ending in a
// backslash stays as it is. An empty path becomes "/".
QString WithAddedDelimiter(const QString& pPath)
{
    return pPath.endsWith(u'/') || pPath.endsWith(u'\\') ? pPath : pPath + u'/';
}

// Runs the call on a worker while the dialog waits with a busy cursor and
// keeps painting: a host that does not answer must not freeze the window.
template <typename F> auto RunWaiting(F pCall)
{
    TBusyCursor busy;
    std::optional<decltype(pCall())> result;
    // Set only after the result is in place, so a loop that sees true can rely on a finished
    // result.
    std::atomic<bool> done{false};
    // An exception leaving pCall would end the program through std::terminate, because it runs at
    // the top of a std::thread. TestSSH therefore turns what TestConnection throws into an error
    // text.
    std::thread worker([&] {
        result.emplace(pCall());
        done = true;
    });
    while (!done) {
        // Leaving out user input keeps clicks and keys from starting a second action in the dialog
        // while the call runs; paint events still get through. The short sleep stops the loop from
        // spinning when no events are pending.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The worker refers to locals of this frame, so it must have ended before they go. Destroying
    // a std::thread that was not joined would also end the program.
    worker.join();
    return std::move(*result);
}

// UnknownKeyFingerprint stays empty unless the test failed because the host key is not known.
// TestSSHConnection offers to trust the host only when it is filled.
struct TSSHTestResult {
    bool Ok = false;
    QString Error;
    QString UnknownKeyFingerprint;
};

TSSHTestResult TestSSH(const TUnixConnectInfo& pInfo, const QString& pPath)
{
    TSSHTestResult result;
    try {
        result.Ok = TUnixCommunicatorSSH::TestConnection(pInfo, pPath, result.Error);
    } catch (const std::exception& e) {
        result.Ok = false;
        result.Error = ExceptionMessage(e);
        return result;
    }
    // The case is recognized by the wording of the error alone, so this literal must match the
    // message of TestConnection; with other words the question about trust would never be asked.
    // The error of the fingerprint call is dropped, and result.Error keeps the reason of the test.
    if (!result.Ok && result.Error.contains(QLatin1String(" is not known: "))) {
        QString error;
        result.UnknownKeyFingerprint = TUnixCommunicatorSSH::HostKeyFingerprint(pInfo, error);
    }
    return result;
}

} // namespace

TScanDirectoryDialog::TScanDirectoryDialog(QWidget* pParent) : TKOVForm(pParent)
{
    setObjectName(QStringLiteral("ScanDirectoryDialog"));
    setWindowTitle(tr("Add Scan"));
    CreateControls();
    resize(640, 520);
}

// The members are destroyed right after this body, the child widgets only later in the QWidget
// base destructor. Without these calls the controls would outlive the link they point to.
TScanDirectoryDialog::~TScanDirectoryDialog()
{
    // The shell controls leave the link before it goes.
    if (KovShellTree1)
        KovShellTree1->SetShellLink(nullptr);
    if (KovShellList1)
        KovShellList1->SetShellLink(nullptr);
    if (KovShellBreadCrumbBar1)
        KovShellBreadCrumbBar1->SetShellLink(nullptr);
}

void TScanDirectoryDialog::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    layout->addWidget(PageControl, 1);

    // ---- local folders and shares ----
    WindowsSheet = new QWidget;
    WindowsSheet->setObjectName(QStringLiteral("WindowsSheet"));
    auto* windows = new QVBoxLayout(WindowsSheet);
    windows->addWidget(new QLabel(tr("Please select a directory to scan:"), WindowsSheet));
    // The link is created here but not yet given to the controls. PageChanged hands it over the
    // first time the local page is seen.
    fShellLink = std::make_unique<TKovShellLink>();
    KovShellBreadCrumbBar1 = new TKovShellBreadCrumbBar(WindowsSheet);
    KovShellBreadCrumbBar1->setObjectName(QStringLiteral("KovShellBreadCrumbBar1"));
    windows->addWidget(KovShellBreadCrumbBar1);
    auto* splitter = new QSplitter(Qt::Horizontal, WindowsSheet);
    KovShellTree1 = new TKovShellTree(splitter);
    KovShellTree1->setObjectName(QStringLiteral("KovShellTree1"));
    KovShellTree1->SetFileSystemOnly(true);
    KovShellTree1->SetOption(soShowHidden, true);
    KovShellTree1->ShellContextMenu = false;
    KovShellList1 = new TKovShellList(splitter);
    KovShellList1->setObjectName(QStringLiteral("KovShellList1"));
    // The list offers folders only and a single choice, since the field below takes one directory.
    KovShellList1->SetShowFiles(false);
    KovShellList1->SetFileSystemOnly(true);
    KovShellList1->SetMultiSelect(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    windows->addWidget(splitter, 1);
    KovShellTree1->OnChange = [this](TKovShellTree*) { TreeChanged(); };
    // The details view and the icon view each have a selection model, so both are connected.
    // Setting another model on a view would replace its selection model and lose this connection.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(KovShellList1->DetailsView()),
                                    static_cast<QAbstractItemView*>(KovShellList1->IconView())})
        if (view && view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this] { ListSelectionChanged(); });
    KovShellBreadCrumbBar1->installEventFilter(this);
    PageControl->addTab(WindowsSheet, tr("Local"));

    // ---- Unix hosts over SSH ----
    SSHSheet = new QWidget;
    SSHSheet->setObjectName(QStringLiteral("SSHSheet"));
    auto* ssh = new QFormLayout(SSHSheet);
    ServerNameEdit = new QLineEdit(SSHSheet);
    ServerNameEdit->setObjectName(QStringLiteral("ServerNameEdit"));
    ServerPortEdit = new TKOVSpinEdit(SSHSheet);
    ServerPortEdit->setObjectName(QStringLiteral("ServerPortEdit"));
    ServerPortEdit->SetMinValue(1);
    ServerPortEdit->SetMaxValue(65535);
    // 22 is the standard SSH port. It stays in place when the login carries a negative port, see
    // showEvent.
    ServerPortEdit->SetValue(22);
    UserNameEdit = new QLineEdit(SSHSheet);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    PasswordEdit = new QLineEdit(SSHSheet);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordConfirmationEdit = new QLineEdit(SSHSheet);
    PasswordConfirmationEdit->setObjectName(QStringLiteral("PasswordConfirmationEdit"));
    PasswordConfirmationEdit->setEchoMode(QLineEdit::Password);
    ssh->addRow(tr("&Server Name:"), ServerNameEdit);
    ssh->addRow(tr("S&erver Port:"), ServerPortEdit);
    ssh->addRow(tr("User &Name:"), UserNameEdit);
    ssh->addRow(tr("&Password:"), PasswordEdit);
    ssh->addRow(tr("Password &Confirmation:"), PasswordConfirmationEdit);
    PageControl->addTab(SSHSheet, tr("Linux / Unix"));

    // ---- Exchange servers ----
    ExchangeSheet = new QWidget;
    ExchangeSheet->setObjectName(QStringLiteral("ExchangeSheet"));
    auto* exchange = new QFormLayout(ExchangeSheet);
    ServerTypeCombo = new QComboBox(ExchangeSheet);
    ServerTypeCombo->setObjectName(QStringLiteral("ServerTypeCombo"));
    // The order counts: ScanExchangeWithRedemption takes index 0 for true, and its setter writes 0
    // or 1.
    ServerTypeCombo->addItems({tr("Exchange Server 2003"), tr("Exchange Server 2007 or higher")});
    ServerTypeCombo->setCurrentIndex(1);
    exchange->addRow(tr("Server type:"), ServerTypeCombo);
    PageControl->addTab(ExchangeSheet, tr("Exchange"));

    // ---- SQL Server: reached only by choosing its type ----
    SQLSheet = new QWidget;
    SQLSheet->setObjectName(QStringLiteral("SQLSheet"));
    PageControl->addTab(SQLSheet, tr("SQL Server"));
    PageControl->setTabVisible(PageControl->indexOf(SQLSheet), false);

    // ---- the bottom panel ----
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("ResizerPanel"));
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    DirectoryLabel = new QLabel(tr("&Directory:"), bottom);
    EditDirectory = new QLineEdit(bottom);
    EditDirectory->setObjectName(QStringLiteral("EditDirectory"));
    EditDirectory->installEventFilter(this);
    DirectoryLabel->setBuddy(EditDirectory);
    row->addWidget(DirectoryLabel);
    row->addWidget(EditDirectory, 1);
    auto* buttons = new QHBoxLayout;
    ButtonCustom = new QPushButton(bottom);
    ButtonCustom->setObjectName(QStringLiteral("ButtonCustom"));
    // Push buttons in a QDialog are auto-default unless told otherwise and would take Enter over
    // from OK when focused.
    ButtonCustom->setAutoDefault(false);
    OKButton = new QPushButton(tr("OK"), bottom);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(tr("Cancel"), bottom);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    buttons->addWidget(ButtonCustom);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(new QSizeGrip(bottom), 0, Qt::AlignBottom | Qt::AlignRight);
    auto* panel = new QVBoxLayout;
    panel->addWidget(bottom);
    panel->addLayout(buttons);
    layout->addLayout(panel);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonCustom, &QPushButton::clicked, this, [this] { ButtonCustomClick(); });
    // Connected only now: the first addTab above already makes its page current and emits
    // currentChanged, at a time when EditDirectory did not exist yet.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(EditDirectory, &QLineEdit::textChanged, this, [this](const QString& pText) {
        EditDirectory->setToolTip(pText);
        // Remembered per page while the dialog is open.
        if (PageControl->currentWidget() == SSHSheet)
            fLastSelectedSSHPath = pText;
        else if (PageControl->currentWidget() == ExchangeSheet)
            fLastSelectedExchangePath = pText;
    });
    fLastPage = PageControl->currentWidget();
}

// ------------------------------------------------------------------ the shown page

TScanType TScanDirectoryDialog::SelectedScanType() const
{
    QWidget* page = PageControl->currentWidget();
    if (page == WindowsSheet)
        return TScanType::st_Windows;
    if (page == SSHSheet)
        return TScanType::st_Linux;
    if (page == ExchangeSheet)
        return TScanType::st_Exchange;
    if (page == SQLSheet)
        return TScanType::st_SQL;
    return TScanType::st_Unknown;
}

void TScanDirectoryDialog::SetSelectedScanType(TScanType pValue)
{
    QWidget* page = nullptr;
    switch (pValue) {
    case TScanType::st_Windows:
        page = WindowsSheet;
        break;
    case TScanType::st_Linux:
        page = SSHSheet;
        break;
    case TScanType::st_Exchange:
        page = ExchangeSheet;
        break;
    case TScanType::st_SQL:
        page = SQLSheet;
        break;
    default:
        throw EUnknownEnumException(QStringLiteral("TScanType"), qint64(pValue));
    }
    // Setting the page that is already current emits no currentChanged, so PageChanged is called
    // directly. Otherwise the signal runs it.
    if (PageControl->currentWidget() == page)
        PageChanged();
    else
        PageControl->setCurrentWidget(page);
}

// Brings the shared field, its label and the custom button in line with the current page. The text
// in the field is replaced, so callers that want their own path there must set it afterwards.
void TScanDirectoryDialog::PageChanged()
{
    QWidget* page = PageControl->currentWidget();
    fLastPage = page;
    // With the signals blocked the textChanged handler does not run, which is why the tooltip is
    // set by hand further down.
    const QSignalBlocker block(EditDirectory);
    DirectoryLabel->setText(tr("&Directory:"));
    if (page == WindowsSheet) {
        EditDirectory->setText(fShellReady ? KovShellTree1->SelectedFolder() : QString());
        ButtonCustom->setText(tr("Add New &Folder"));
        ButtonCustom->setVisible(true);
    } else if (page == SSHSheet) {
        EditDirectory->setText(fLastSelectedSSHPath);
        ButtonCustom->setText(tr("&Test Connection"));
        ButtonCustom->setVisible(true);
    } else if (page == ExchangeSheet) {
        EditDirectory->setText(fLastSelectedExchangePath);
        ButtonCustom->setVisible(false);
        DirectoryLabel->setText(tr("Server &Name:"));
    } else if (page == SQLSheet) {
        ButtonCustom->setVisible(false);
        DirectoryLabel->setText(tr("Connection String"));
    }
    EditDirectory->setToolTip(EditDirectory->text());
    // The shell is read only once its page is seen.
    if (page == WindowsSheet && isVisible() && !fShellReady) {
        // ShowScanDialog selects the page while the dialog is still hidden, so this step is
        // reached from showEvent or from a later change of tab. SetPath moves the tree only once
        // the flag is set.
        fShellReady = true;
        KovShellTree1->SetShellLink(fShellLink.get());
        KovShellList1->SetShellLink(fShellLink.get());
        KovShellBreadCrumbBar1->SetShellLink(fShellLink.get());
        if (!EditDirectory->text().isEmpty())
            KovShellTree1->SetSelectedFolder(EditDirectory->text());
    }
}

// Completes the text on its way out and leaves the field as typed. On the SSH page "home" gives
// "/home" and an empty field gives "/"; on the Exchange page an empty field gives "default". On
// the other pages the text is returned unchanged, even when empty.
QString TScanDirectoryDialog::Path() const
{
    QString text = EditDirectory->text();
    QWidget* page = PageControl->currentWidget();
    if (page == SSHSheet) {
        if (!text.startsWith(u'/'))
            text.prepend(u'/');
    } else if (page == ExchangeSheet) {
        if (text.isEmpty())
            text = QStringLiteral("default");
    }
    return text;
}

void TScanDirectoryDialog::SetPath(const QString& pValue)
{
    const QString ssh = SSHPrefix + QStringLiteral("//");
    const QString exchange = ExchangePrefix + QStringLiteral("//");
    if (pValue.startsWith(ssh, Qt::CaseInsensitive)) {
        // The page comes first, because PageChanged would overwrite a text set before it.
        SetSelectedScanType(TScanType::st_Linux);
        EditDirectory->setText(pValue.mid(ssh.size()));
        return;
    }
    if (pValue.startsWith(exchange, Qt::CaseInsensitive)) {
        SetSelectedScanType(TScanType::st_Exchange);
        EditDirectory->setText(pValue.mid(exchange.size()));
        return;
    }
    EditDirectory->setText(pValue);
    // The tree is moved only when it stands on another folder; "/data/" and "/data" count as the
    // same, so a mere final delimiter does not select the folder again.
    if (PageControl->currentWidget() == WindowsSheet && fShellReady && !pValue.isEmpty() &&
        WithoutTrailingDelimiter(KovShellTree1->SelectedFolder()) != WithoutTrailingDelimiter(pValue))
        KovShellTree1->SetSelectedFolder(pValue);
}

// Returns null on every page but the SSH one. The login is created on the first call there and
// kept, so later calls see earlier changes. The dialog owns it, and the pointer is valid only as
// long as the dialog.
TSSHLoginInformation* TScanDirectoryDialog::SSHLogin()
{
    if (PageControl->currentWidget() != SSHSheet)
        return nullptr;
    if (!fSSHLogin) {
        fSSHLogin = std::make_unique<TSSHLoginInformation>();
        // Server name, port and user name start from the stored defaults; the password is not
        // taken over here.
        if (const TGlobalOptionsHM* o = AddScanOptions(); o && o->fDefaultSSHLogin) {
            fSSHLogin->ServerName = o->fDefaultSSHLogin->ServerName;
            fSSHLogin->Port = o->fDefaultSSHLogin->Port;
            fSSHLogin->UserName = o->fDefaultSSHLogin->UserName;
        }
    }
    return fSSHLogin.get();
}

bool TScanDirectoryDialog::ScanExchangeWithRedemption() const
{
    return ServerTypeCombo->currentIndex() == 0;
}

void TScanDirectoryDialog::SetScanExchangeWithRedemption(bool pValue)
{
    ServerTypeCombo->setCurrentIndex(pValue ? 0 : 1);
}

void TScanDirectoryDialog::showEvent(QShowEvent* pEvent)
{
    TKOVForm::showEvent(pEvent);
    fLastSelectedSSHPath.clear();
    fLastSelectedExchangePath = AddScanOptions() ? AddScanOptions()->fLastSelectedExchangeServer : QString();
    // Saved before PageChanged puts the remembered text of the page into the field.
    const QString shownPath = EditDirectory->text();
    PageChanged();
    // A path set before the dialog showed stays.
    if (!shownPath.isEmpty())
        EditDirectory->setText(shownPath);
    if (PageControl->currentWidget() == SSHSheet) {
        if (TSSHLoginInformation* login = SSHLogin()) {
            ServerNameEdit->setText(login->ServerName);
            if (login->Port >= 0)
                ServerPortEdit->SetValue(login->Port);
            UserNameEdit->setText(login->UserName);
            QString password;
            try {
                password = login->GetPassword();
            } catch (const Exception&) {
                // A password that cannot be read is typed again.
            }
            // Both fields get the same text, so an unchanged password passes the comparison in
            // TestSSHConnection without being typed twice.
            PasswordEdit->setText(password);
            PasswordConfirmationEdit->setText(password);
        }
    }
}

// ------------------------------------------------------------------ the local page

void TScanDirectoryDialog::TreeChanged()
{
    TKovShellTreeNode* node = KovShellTree1->Selected();
    QString path;
    if (node) {
        path = KovShellTree1->SelectedFolder();
        // A computer of the network has no folder: its name stands for its shares.
        if (!path.startsWith(u'/') && node->Level() > 1)
            path = QStringLiteral("//") + node->Text;
    }
    if (PageControl->currentWidget() == WindowsSheet)
        EditDirectory->setText(path);
}

void TScanDirectoryDialog::ListSelectionChanged()
{
    TKovShellListItem* item = KovShellList1->Selected();
    if (!item || PageControl->currentWidget() != WindowsSheet)
        return;
    const QString folder = KovShellList1->Path();
    // The last part of the item's path is its name: folder "/data" and item "/data/photos" give
    // "/data/photos". When the list does not stand on an absolute path, the name goes into the
    // field alone.
    const QString name = item->FullPath().section(u'/', -1);
    EditDirectory->setText(folder.startsWith(u'/') ? WithAddedDelimiter(folder) + name : name);
}

bool TScanDirectoryDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == KovShellBreadCrumbBar1) {
        // Enter belongs to the bar while it has the focus.
        if (pEvent->type() == QEvent::FocusIn) {
            OKButton->setDefault(false);
        } else if (pEvent->type() == QEvent::FocusOut) {
            OKButton->setDefault(true);
            // When the focus leaves the bar, its path moves into the field, from which Path reads
            // the choice. An empty one does not wipe what is there.
            const QString path = KovShellBreadCrumbBar1->GetPath();
            if (!path.isEmpty())
                EditDirectory->setText(path);
        }
    } else if (pWatched == EditDirectory && pEvent->type() == QEvent::Enter) {
        // QEvent::Enter is the mouse entering the field, not the key. The tooltip is renewed here
        // because a text set under blocked signals does not reach the textChanged handler.
        EditDirectory->setToolTip(EditDirectory->text());
    }
    return TKOVForm::eventFilter(pWatched, pEvent);
}

// ------------------------------------------------------------------ buttons

void TScanDirectoryDialog::ButtonCustomClick()
{
    QWidget* page = PageControl->currentWidget();
    if (page == WindowsSheet) {
        const QString folder = KovShellTree1->SelectedFolder();
        if (!folder.isEmpty())
            KovShellTree1->CreateDir(folder, QString(), true);
    } else if (page == SSHSheet) {
        // The test reads server, port and user from the login, not from the edits, so the edits
        // must be copied first.
        CopyEditsToSSHLogin();
        TestSSHConnection(true);
    }
}

void TScanDirectoryDialog::OKButtonClick()
{
    if (CanAccept())
        accept();
}

// Decides whether OK may close the dialog. The SSH page needs a successful test, and the Exchange
// page a mode that can be prepared. The other pages pass at once; an empty local path is refused
// by ShowScanDialog after the dialog has closed.
bool TScanDirectoryDialog::CanAccept()
{
    QWidget* page = PageControl->currentWidget();
    if (page == SSHSheet) {
        CopyEditsToSSHLogin();
        return TestSSHConnection(false);
    }
    if (page == ExchangeSheet) {
        // Stored before the check, so the name is remembered even when the check fails and the
        // user then cancels.
        if (AddScanOptions())
            AddScanOptions()->fLastSelectedExchangeServer = EditDirectory->text();
        // A root read through MAPI, which this computer lacks, could never be
        // scanned: the dialog stays open for the other server type or Cancel.
        if (!TExchangeRootData::PrepareBeforeScan(ScanExchangeWithRedemption()))
            return false;
    }
    return true;
}

void TScanDirectoryDialog::CopyEditsToSSHLogin()
{
    TSSHLoginInformation* login = SSHLogin();
    if (!login)
        return;
    QString server = ServerNameEdit->text();
    // When the text is taken for an IPv4 address, its normalized form goes back into the field
    // too, so the user sees what is stored.
    if (TryNormalizeIPv4Address(server, server))
        ServerNameEdit->setText(server);
    login->ServerName = server;
    login->Port = int(ServerPortEdit->Value());
    login->UserName = UserNameEdit->text();
    login->SetPassword(PasswordEdit->text());
}

// Tests the login against the path in the field and reports failures itself, so callers only look
// at the result. OK passes false for pShowSuccess and closes without a message; the test button
// passes true. An unknown host key leads to one question and, after Yes, to a second test.
bool TScanDirectoryDialog::TestSSHConnection(bool pShowSuccess)
{
    if (PasswordConfirmationEdit->text() != PasswordEdit->text()) {
        TDialog::ShowError(tr("Passwords mismatch."), TKovDialogType::dtError, {dbClose}, drClose);
        return false;
    }
    TSSHLoginInformation* login = SSHLogin();
    if (!login)
        return false;
    // Widgets may be read only on the GUI thread, so all that the worker needs is collected here
    // and captured by value.
    TUnixConnectInfo info;
    info.Host = login->ServerName;
    info.Port = login->Port;
    info.User = login->UserName;
    info.Password = PasswordEdit->text();
    const QString path = Path();
    TSSHTestResult result = RunWaiting([info, path] { return TestSSH(info, path); });
    if (!result.Ok && !result.UnknownKeyFingerprint.isEmpty()) {
        // The key is stored where the scan service reads it: only an
        // administrator may trust a host for every user of this computer.
        const QString fingerprint = result.UnknownKeyFingerprint;
        // When no MachineScopeWritable function is set, the scope counts as writable. When it is
        // not writable, no question is asked and the error of the first test is shown below.
        const bool writable = !TGlobalOptionsHM::MachineScopeWritable || TGlobalOptionsHM::MachineScopeWritable();
        if (writable &&
            TDialog::Show(result.Error + AddScanCRLF + AddScanCRLF +
                              Format(tr("Do you trust the host key %s of \"%s\"?"), {fingerprint, info.Host}),
                          TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) == drYes) {
            result = RunWaiting([info, path, fingerprint] {
                // The fingerprint passed on is the one the user has just confirmed. If storing it
                // fails, Ok stays false and the reason ends up in the error message below; a key
                // still unknown in the second test is not asked about again.
                TSSHTestResult again;
                if (!TUnixCommunicatorSSH::AcceptHostKey(info, fingerprint, again.Error))
                    return again;
                return TestSSH(info, path);
            });
        }
    }
    if (!result.Ok) {
        TDialog::ShowError(tr("SSH Connection failed!") + AddScanCRLF + AddScanCRLF + result.Error, TKovDialogType::dtError,
                           {dbClose}, drClose);
        return false;
    }
    if (pShowSuccess)
        TDialog::Show(tr("Connection successful."), TKovDialogType::dtInformation, {dbOk}, drOk);
    return true;
}

// ------------------------------------------------------------------ comparing with roots

bool TScanDirectoryDialog::SettingsEquals(TCustomRootData* pRoot)
{
    if (!pRoot)
        return false;
    switch (SelectedScanType()) {
    case TScanType::st_Windows: {
        if (pRoot->GetScanType() != TScanType::st_Windows)
            return false;
        // Both paths go through the same conversions, so a final delimiter alone makes no
        // difference.
        const QString rootPath = WithoutTrailingDelimiter(ToUNCIfReachable(pRoot->GetPathWithoutURLPrefix()));
        const QString path = WithoutTrailingDelimiter(ToUNCIfReachable(Path()));
        return TPath::Equals(rootPath, path, true);
    }
    case TScanType::st_Linux: {
        auto* root = dynamic_cast<TSSHRootData*>(pRoot);
        TSSHLoginInformation* login = SSHLogin();
        // Paths on the host are compared with their case, as is the user name below; the server
        // name is compared without it.
        if (!root || !login || root->GetPathWithoutURLPrefix() != Path())
            return false;
        const TSSHLoginInformation* other = root->GetSSHLogin();
        QString password, otherPassword;
        try {
            password = login->GetPassword();
            otherPassword = other->GetPassword();
        } catch (const Exception&) {
            // A password that cannot be read counts as a difference, so ShowScanDialog does not
            // refuse the new root as a duplicate.
            return false;
        }
        return other->ServerName.compare(login->ServerName, Qt::CaseInsensitive) == 0 &&
               other->Port == login->Port && other->UserName == login->UserName && otherPassword == password;
    }
    case TScanType::st_Exchange: {
        auto* root = dynamic_cast<TExchangeRootData*>(pRoot);
        // The same server read in the other mode is a different root, so both may stand in the
        // list.
        return root && root->GetPathWithoutURLPrefix().compare(Path(), Qt::CaseInsensitive) == 0 &&
               root->GetScanWithRedemption() == ScanExchangeWithRedemption();
    }
    default:
        throw EUnknownEnumException(QStringLiteral("TScanType"), qint64(SelectedScanType()));
    }
}

// ------------------------------------------------------------------ the calls

bool TScanDirectoryDialog::ShowScanDialog(QString& pNewScanPath, TScanType& pScanType,
                                          bool pShowRootIncludedConfirmation, TRootList* pRootList,
                                          QWidget* pParent)
{
    // The path stays empty on each return of false, and pScanType is then left untouched. Both are
    // set only after the last check.
    pNewScanPath.clear();
    TScanDirectoryDialog dialog(pParent);
    TGlobalOptionsHM* o = AddScanOptions();
    TScanType last = o ? o->fLastSelectedScanType : TScanType::st_Windows;
    // A stored type outside the four pages falls back to the local one, because
    // SetSelectedScanType would throw on it.
    if (last != TScanType::st_Windows && last != TScanType::st_Linux && last != TScanType::st_Exchange &&
        last != TScanType::st_SQL)
        last = TScanType::st_Windows;
    dialog.SetSelectedScanType(last);
    if (o)
        dialog.SetScanExchangeWithRedemption(o->ScanExchangeWithRedemption());
    // The page is already selected, so a name without prefix lands on it; showEvent then keeps it.
    if (o && last == TScanType::st_Exchange)
        dialog.SetPath(o->fLastSelectedExchangeServer);
    if (dialog.ShowModal() != QDialog::Accepted)
        return false;

    const TScanType type = dialog.SelectedScanType();
    if (o) {
        // Remembered before the path is checked, so the choice of page and mode lasts even when
        // the path is refused below.
        o->fLastSelectedScanType = type;
        o->SetScanExchangeWithRedemption(dialog.ScanExchangeWithRedemption());
    }
    QString path;
    switch (type) {
    case TScanType::st_Windows: {
        // Nothing chosen is refused before the delimiter would make "/" of it.
        if (dialog.Path().trimmed().isEmpty()) {
            TDialog::ShowError(tr("No path selected."), TKovDialogType::dtError, {dbClose}, drClose);
            return false;
        }
        // The delimiter is added before the conversion and again after it, since the converted
        // path may come back without one. An unconverted "/data" ends as "/data/".
        path = WithAddedDelimiter(ToUNCIfReachable(WithAddedDelimiter(dialog.Path())));
        // Measured on the converted path with its delimiter, which can be longer than the text
        // typed. Exactly MaxPathLength still passes.
        if (path.size() > MaxPathLength) {
            TDialog::ShowError(Format(tr("Could not add path \"%s\" to database."), {path}) + AddScanCRLF + AddScanCRLF +
                                   tr("Path has more than 255 characters."),
                               TKovDialogType::dtError, {dbClose}, drClose);
            return false;
        }
        break;
    }
    case TScanType::st_Linux:
        path = WithScanPrefix(SSHPrefix, dialog.Path());
        if (o && o->fDefaultSSHLogin) {
            if (TSSHLoginInformation* login = dialog.SSHLogin()) {
                o->fDefaultSSHLogin->ServerName = login->ServerName;
                o->fDefaultSSHLogin->Port = login->Port;
                o->fDefaultSSHLogin->UserName = login->UserName;
                // The login just accepted becomes the default for the next time, with its password
                // handed over in encrypted form.
                o->fDefaultSSHLogin->SetEncryptedPwd(login->GetEncryptedPwd());
            }
        }
        break;
    case TScanType::st_Exchange:
        // Path is used here, so an empty name is remembered as "default".
        if (o)
            o->fLastSelectedExchangeServer = dialog.Path();
        path = WithScanPrefix(ExchangePrefix, dialog.Path());
        break;
    case TScanType::st_SQL:
        path = WithScanPrefix(SQLPrefix, dialog.Path());
        break;
    default:
        throw EUnknownEnumException(QStringLiteral("TScanType"), qint64(type));
    }

    if (pRootList) {
        TCustomRootData* root = nullptr;
        const TPathScannedType scanned = pRootList->PathIsScanned(path, root, true, false, nullptr);
        // A directory inside a scanned one is added only after Yes, with No as the default. If the
        // caller wants no confirmation, it is added without a question.
        if (scanned == ps_Included && root && pShowRootIncludedConfirmation) {
            if (TDialog::Show(Format(tr("Directory \"%s\" is included in the scanned directory \"%s\"."),
                                     {WithAddedDelimiter(path), root->FullPath()}) +
                                  AddScanCRLF + tr("Do you want to add the directory anyway?"),
                              TKovDialogType::dtInformation, {dbYes, dbNo}, drNo) != drYes)
                return false;
        } else if (scanned == ps_IsRoot) {
            // Another root on the same path with other settings (another SSH
            // login, the other Exchange mode) may be added.
            for (TCustomRootData* other : *pRootList) {
                // Several roots may share the path, so the whole list is searched rather than only
                // the root PathIsScanned gave back.
                if (other && other->PathEquals(path, true) && dialog.SettingsEquals(other)) {
                    TDialog::Show(Format(tr("Directory \"%s\" is already scanned."), {other->FullPath()}),
                                  TKovDialogType::dtInformation, {dbOk}, drOk);
                    return false;
                }
            }
        }
    }
    pNewScanPath = path;
    pScanType = type;
    return true;
}

// Turns the dialog into a property window: the other tabs are hidden, and Cancel becomes the
// default button in place of OK. Its callers ignore the result of ShowModal.
void TScanDirectoryDialog::ShowOnly(QWidget* pSheet)
{
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->setTabVisible(i, PageControl->widget(i) == pSheet);
    PageControl->setCurrentWidget(pSheet);
    OKButton->setVisible(false);
    CancelButton->setDefault(true);
    setWindowTitle(tr("Properties"));
}

void TScanDirectoryDialog::ShowSSHProperties(const TSSHLoginInformation& pSSHLogin, const QString& pPath,
                                             QWidget* pParent)
{
    TScanDirectoryDialog dialog(pParent);
    dialog.ShowOnly(dialog.SSHSheet);
    // ShowOnly has to come before this, since SSHLogin returns null on any other page. The values
    // are copied into the dialog's own login, so edits do not reach the one passed in, and they
    // must be there before ShowModal because showEvent fills the edits from them.
    TSSHLoginInformation* login = dialog.SSHLogin();
    login->ServerName = pSSHLogin.ServerName;
    login->Port = pSSHLogin.Port;
    login->UserName = pSSHLogin.UserName;
    login->SetEncryptedPwd(pSSHLogin.GetEncryptedPwd());
    dialog.SetPath(pPath);
    dialog.ShowModal();
}

void TScanDirectoryDialog::ShowExchangeProperties(const QString& pExchangeServer, QWidget* pParent)
{
    TScanDirectoryDialog dialog(pParent);
    dialog.ShowOnly(dialog.ExchangeSheet);
    // The name comes without prefix and goes to the current page, so the Exchange page must have
    // been selected first.
    dialog.SetPath(pExchangeServer);
    dialog.ShowModal();
}

void TScanDirectoryDialog::InstallRootPropertiesDialog()
{
    // The function returns true when it has shown a window and false for a root of any other type,
    // so the caller can tell that nothing was shown. The SSH root passes its full path, from which
    // SetPath cuts the prefix.
    SetRootPropertiesDialog([](TCustomRootData* pRoot) {
        if (auto* ssh = dynamic_cast<TSSHRootData*>(pRoot)) {
            ShowSSHProperties(*ssh->GetSSHLogin(), ssh->FullPath());
            return true;
        }
        if (auto* exchange = dynamic_cast<TExchangeRootData*>(pRoot)) {
            ShowExchangeProperties(exchange->GetPathWithoutURLPrefix());
            return true;
        }
        return false;
    });
}
