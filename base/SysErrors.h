#pragma once

#include <QString>

// The system's error vocabulary keeps the Windows numbering: these numbers are
// stored in the database and tested by the GUI. One table maps errno values to
// them, one table gives their texts.
namespace WinError {
constexpr quint32 SUCCESS = 0;
constexpr quint32 INVALID_FUNCTION = 1;
constexpr quint32 FILE_NOT_FOUND = 2;
constexpr quint32 PATH_NOT_FOUND = 3;
constexpr quint32 TOO_MANY_OPEN_FILES = 4;
constexpr quint32 ACCESS_DENIED = 5;
constexpr quint32 INVALID_HANDLE = 6;
constexpr quint32 NOT_ENOUGH_MEMORY = 8;
constexpr quint32 INVALID_DATA = 13;
constexpr quint32 OUTOFMEMORY = 14;
constexpr quint32 INVALID_DRIVE = 15;
constexpr quint32 NOT_SAME_DEVICE = 17;
constexpr quint32 NO_MORE_FILES = 18;
constexpr quint32 WRITE_PROTECT = 19;
constexpr quint32 NOT_READY = 21;
constexpr quint32 SHARING_VIOLATION = 32;
constexpr quint32 LOCK_VIOLATION = 33;
constexpr quint32 HANDLE_EOF = 38;
constexpr quint32 HANDLE_DISK_FULL = 39;
constexpr quint32 NOT_SUPPORTED = 50;
constexpr quint32 BAD_NETPATH = 53;
constexpr quint32 NETWORK_ACCESS_DENIED = 65;
constexpr quint32 BAD_NET_NAME = 67;
constexpr quint32 FILE_EXISTS = 80;
constexpr quint32 INVALID_PARAMETER = 87;
constexpr quint32 BROKEN_PIPE = 109;
constexpr quint32 DISK_FULL = 112;
constexpr quint32 INSUFFICIENT_BUFFER = 122;
constexpr quint32 INVALID_NAME = 123;
constexpr quint32 DIR_NOT_EMPTY = 145;
constexpr quint32 BUSY = 170;
constexpr quint32 ALREADY_EXISTS = 183;
constexpr quint32 FILENAME_EXCED_RANGE = 206;
constexpr quint32 BAD_PIPE = 230;
constexpr quint32 MORE_DATA = 234;
constexpr quint32 NO_MORE_ITEMS = 259;
constexpr quint32 DIRECTORY = 267;
constexpr quint32 NOT_OWNER = 288;
constexpr quint32 PARTIAL_COPY = 299;
constexpr quint32 OPERATION_ABORTED = 995;
constexpr quint32 IO_PENDING = 997;
constexpr quint32 NOACCESS = 998;
constexpr quint32 CANTOPEN = 1011;
constexpr quint32 CANTREAD = 1012;
constexpr quint32 CANTWRITE = 1013;
constexpr quint32 SERVICE_REQUEST_TIMEOUT = 1053;
constexpr quint32 SERVICE_ALREADY_RUNNING = 1056;
constexpr quint32 SERVICE_DISABLED = 1058;
constexpr quint32 SERVICE_DOES_NOT_EXIST = 1060;
constexpr quint32 SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr quint32 SERVICE_NOT_ACTIVE = 1062;
constexpr quint32 SERVICE_EXISTS = 1073;
constexpr quint32 END_OF_MEDIA = 1100;
constexpr quint32 IO_DEVICE = 1117;
constexpr quint32 NO_UNICODE_TRANSLATION = 1113;
constexpr quint32 CANCELLED = 1223;
constexpr quint32 CONNECTION_REFUSED = 1225;
constexpr quint32 NOT_ALL_ASSIGNED = 1300;
constexpr quint32 NONE_MAPPED = 1332;
constexpr quint32 PRIVILEGE_NOT_HELD = 1314;
constexpr quint32 LOGON_FAILURE = 1326;
constexpr quint32 NO_SUCH_PRIVILEGE = 1313;
constexpr quint32 INVALID_ACCOUNT_NAME = 1315;
constexpr quint32 NO_SUCH_USER = 1317;
constexpr quint32 NO_TOKEN = 1008;
constexpr quint32 NOT_FOUND = 1168;
constexpr quint32 NO_SUCH_GROUP = 1319;
constexpr quint32 TIMEOUT = 1460;
constexpr quint32 CANT_RESOLVE_FILENAME = 1921;
constexpr quint32 NOT_A_REPARSE_POINT = 4390;
} // namespace WinError

// The message text of an error number; numbers without a text give
// "System Error.  Code: N." as the platform does.
QString SysErrorMessage(quint32 code);

// The system error number for an errno value.
quint32 WinErrorFromErrno(int err);

// The error number of the calling thread's last failed system call.
quint32 GetLastOSError();

// Raises EOSError for the calling thread's last failed system call, with the
// path in its text when one is given.
[[noreturn]] void RaiseLastOSError(const QString& path = QString());
