/*
 * Points HOME at a folder below the test root before the first test runs, so that special folders
 * resolve there and not in the real home.
 */
#include "ShellTestHome.h"

#include "ShellFolders.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString home = ShellTestHome();
        QDir().mkpath(home + QStringLiteral("/Desktop"));
        setenv("HOME", QFile::encodeName(home).constData(), 1);
        // Must follow setenv, so that the paths are worked out from the new HOME.
        RefreshSpecialFolderPaths();
    }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
} // namespace

QString ShellTestHome()
{
    return TestEnv::root() + QStringLiteral("/home");
}
