// The help of the started window, reached as a user reaches it: the Help
// menu's entries, F1, and a dialog's Help button each open their own page
// of the help beside the program through the desktop's opener (xdg-open),
// here with a browser of the test's own that records what it is given.
#include "StartedProgramFixture.h"

#include "OptionsDLG.h"
#include "TestEnv.h"

#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

using WidgetTest::WaitFor;

class StartedHelp : public TStartedProgramFixture {
protected:
    void SetUp() override
    {
        TStartedProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The generic desktop without a display hands a document to the
        // browser the environment names (after the mail-cap list, kept empty).
        const QString browser = base + "/browser.sh";
        TestEnv::writeFile(browser,
                           "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(base) + "/opened'\n");
        QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TestEnv::writeFile(base + "/mailcap", QByteArray());
        for (const auto& [name, value] :
             {std::pair{"BROWSER", QFile::encodeName(browser)},
              std::pair{"MAILCAPS", QFile::encodeName(base + "/mailcap")},
              std::pair{"XDG_CURRENT_DESKTOP", QByteArray("X-Generic")}, std::pair{"DISPLAY", QByteArray()},
              std::pair{"WAYLAND_DISPLAY", QByteArray()}}) {
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    void TearDown() override
    {
        for (const TSaved& s : saved)
            if (s.Set)
                qputenv(s.Name, s.Value);
            else
                qunsetenv(s.Name);
        TStartedProgramFixture::TearDown();
    }
    // The addresses the browser was given so far.
    QStringList Opened() const
    {
        QFile file(base + "/opened");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The page the browser shows for the next address: the opener drops an
    // address's anchor, as a desktop does.
    QString NextPage(const std::function<void()>& pPress)
    {
        const qsizetype before = Opened().size();
        pPress();
        if (!WaitFor([&] { return Opened().size() > before; }, 10000))
            return QString();
        const QString address = Opened().at(before);
        const QUrl url(address);
        return url.isLocalFile() ? url.toLocalFile() : address.section(u'#', 0, 0);
    }
    static QString Text(const QString& pPage)
    {
        QFile file(pPage);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QAction* HelpItem(TMainForm& pForm, const QString& pText)
    {
        for (QAction* top : pForm.menuBar()->actions())
            if (top->menu() && QString(top->text()).remove(u'&') == "Help")
                for (QAction* item : top->menu()->actions())
                    if (QString(item->text()).remove(u'&') == pText)
                        return item;
        return nullptr;
    }

    struct TSaved {
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    QList<TSaved> saved;
};

TEST_F(StartedHelp, EachHelpEntryAndADialogsHelpButtonOpenTheirOwnPage)
{
    const QString help = QStringLiteral(HM_PROGRAM_FOLDER) + "/help/";
    // Entry, the page it opens, a heading of that page's own.
    const struct {
        const char* Entry;
        const char* Page;
        const char* Heading;
    } entries[] = {{"Show help", "index.html", "<h1>Harrowmere Help</h1>"},
                   {"F.A.Q.", "faq.html", "<h1 id=\"faq\">"},
                   {"Quickstart", "quickstart.html", "<h1 id=\"quickstart\">"},
                   {"What's New?", "whatsnew.html", "<h1 id=\"whats-new\">"}};
    Run([&](TMainForm& form) {
        for (const auto& e : entries) {
            SCOPED_TRACE(e.Entry);
            QAction* item = HelpItem(form, e.Entry);
            ASSERT_NE(item, nullptr);
            const QString page = NextPage([item] { item->trigger(); });
            EXPECT_EQ(page, help + e.Page);
            EXPECT_TRUE(Text(page).contains(e.Heading)) << page.toStdString();
        }
        // F1 in the tree: the help's contents.
        form.DirectoryTree()->setFocus();
        const qsizetype before = Opened().size();
        EXPECT_EQ(NextPage([&] { QTest::keyClick(form.DirectoryTree(), Qt::Key_F1); }), help + "index.html");
        WidgetTest::Idle(500);
        EXPECT_EQ(Opened().size(), before + 1) << "one key, one page";
        // The Options dialog's Help button on its General page: the page that
        // leads to the dialog's description.
        QString options;
        WidgetTest::OnNextModal([&](QWidget* pWindow) {
            auto* dialog = qobject_cast<TOptionsDLG*>(pWindow);
            ASSERT_TRUE(dialog);
            dialog->SelectOptionsPage(TOptionsDLG::pgGeneral);
            options = NextPage([dialog] { dialog->HelpBtn->click(); });
            dialog->CancelBtn->click();
        });
        form.OptionsAction->trigger();
        EXPECT_EQ(options, help + "context-131.html");
        EXPECT_TRUE(Text(options).contains("url=window.html#the-options-dialog")) << options.toStdString();
        EXPECT_TRUE(Text(help + "window.html").contains("id=\"the-options-dialog\""));
    });
}

} // namespace
