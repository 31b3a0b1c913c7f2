#include "BackgroundRead.h"

#include "ProgramStartup.h"
#include "Translation.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The progress window of a read that lasts, as a window of the program
// under a locale shows it: its line, its estimate of the time left and its
// button.
struct TShownProgress {
    QString Label;
    QString Button;
};

TShownProgress ReadThatLasts()
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    EXPECT_TRUE(WidgetTest::WaitFor([&] { return owner.isVisible(); }));
    std::atomic<bool> seen{false};
    TShownProgress shown;
    // Looks at the window once the read has counted a part of its work.
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            const auto* label = dialog->findChild<QLabel*>();
            const auto* button = dialog->findChild<QPushButton*>();
            if (!label || !button || label->text().count(u'\n') < 2 || label->text().endsWith(u'\n'))
                continue;
            shown = {label->text(), button->text()};
            seen = true;
        }
    });
    look.start();
    TBackgroundRead::Run(&owner, QStringLiteral("Details"), [&](TBackgroundRead::TTask& pTask) {
        pTask.SetMax(1000);
        for (int i = 0; i < 1000 && !seen && !pTask.Stopped(); ++i) {
            pTask.StepBy(i < 100 ? 1 : 0);
            QThread::msleep(10);
        }
    });
    EXPECT_TRUE(seen.load()) << "no progress window with its estimate";
    return shown;
}

} // namespace

// Under a German locale the fill's progress window says what it reads, the
// time left and its button in German; under another locale in English.
TEST(BackgroundRead, TheProgressWindowSpeaksTheLocalesLanguage)
{
    struct TCase {
        const char* Locale;
        QString Reading, Remaining, Button;
    } const cases[] = {
        {"de_DE.UTF-8", "Daten werden aus der Datenbank gelesen...", "noch ", "Abbrechen"},
        {"en_US.UTF-8", "Reading from the database...", " remaining", "Cancel"},
    };
    const QByteArray saved = qgetenv("LC_ALL");
    for (const TCase& c : cases) {
        qputenv("LC_ALL", c.Locale);
        TTranslation::Reset();
        TStartupEnvironment environment;
        environment.ProgramFolder = QStringLiteral(HM_PROGRAM_FOLDER);
        THarrowmereStartup::LoadLanguage(environment);
        const TShownProgress shown = ReadThatLasts();
        const QStringList lines = shown.Label.split(u'\n');
        ASSERT_EQ(lines.size(), 3) << shown.Label.toStdString();
        EXPECT_EQ(lines[0], c.Reading) << c.Locale;
        EXPECT_TRUE(lines[2].contains(c.Remaining)) << c.Locale << ": " << lines[2].toStdString();
        EXPECT_EQ(shown.Button, c.Button) << c.Locale;
    }
    TTranslation::Reset();
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
}
