#pragma once

#include <QString>

// The folders of the installation on this machine. Each honours its
// environment variable so that tests and packagers can move it.
namespace AppPaths {

// Data: embedded database, logs, event store. $HARROWMERE_DATADIR, else
// /var/lib/harrowmere for root and $XDG_DATA_HOME/harrowmere for other users.
QString DataDir();
// Run-time files (pid files, control sockets): $XDG_RUNTIME_DIR/harrowmere,
// or /run/harrowmere for root.
QString RuntimeDir();
// Machine-wide settings: $HARROWMERE_SYSCONFDIR, default /etc/harrowmere.
QString SysConfDir();
// Per-user settings: $XDG_CONFIG_HOME/Kov Software (default ~/.config).
QString UserConfigDir();
// Creates the folder (and its parents) with owner-only access when missing;
// returns the path.
QString Ensure(const QString& dir);

} // namespace AppPaths
