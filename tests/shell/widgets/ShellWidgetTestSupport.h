#pragma once

#include "ShellFolders.h"
#include "WidgetTestUtils.h"

#include <QDir>
#include <QFile>

// What the widget tests of the shell controls share besides the widget test
// utilities: the screenshot path and a home folder of the test's own.
namespace ShellWidgetTest {

using WidgetTest::OnNextModal;
using WidgetTest::WaitFor;

inline QString ShotPath(const QString& name)
{
    const QString dir = QStringLiteral(HM_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + u'/' + name + qEnvironmentVariable("HM_SCREENSHOT_SUFFIX") + QStringLiteral(".png");
}

// HOME points at a folder below the given one (with Desktop and Documents)
// for the life of the object; the special folders follow it.
class TPrivateHome {
public:
    explicit TPrivateHome(const QString& folder) : fOldHome(qgetenv("HOME"))
    {
        for (const char* sub : {"/home/Desktop", "/home/Documents"})
            QDir().mkpath(folder + QLatin1String(sub));
        qputenv("HOME", QFile::encodeName(folder + QStringLiteral("/home")));
        RefreshSpecialFolderPaths();
    }
    ~TPrivateHome()
    {
        qputenv("HOME", fOldHome);
        RefreshSpecialFolderPaths();
    }
    TPrivateHome(const TPrivateHome&) = delete;
    TPrivateHome& operator=(const TPrivateHome&) = delete;

private:
    QByteArray fOldHome;
};

} // namespace ShellWidgetTest
