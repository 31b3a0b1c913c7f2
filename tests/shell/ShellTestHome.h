#pragma once

#include <QString>

// The home folder every shell test runs with: a private folder with a
// Desktop, set as HOME before the first test (special folders follow it).
QString ShellTestHome();
