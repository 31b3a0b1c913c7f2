/*
 * Turns the errno of a failed system call into a Windows error number, and such a number into
 * English text. The two steps are independent: the first is a switch, the second a lookup in a
 * table built on first use. Code that wants an exception calls RaiseLastOSError, which reads
 * errno, maps it and throws; GetLastOSError reads and maps without throwing. Both depend on errno
 * still holding the failed call's value, so they have to come before any other call that may set
 * it.
 */
#include "SysErrors.h"

#include "Exceptions.h"

#include <cerrno>
#include <unordered_map>

namespace {

// The table lives inside the function so that it is built on the first call and is ready even for
// a caller that runs during static initialisation. C++ constructs it once even when several
// threads arrive together, and afterwards it is only read.
const std::unordered_map<quint32, const char*>& messages()
{
    // Keys must be unique: of two entries with the same number the map keeps one and drops the
    // other without a warning. The texts must stay within Latin-1, because SysErrorMessage decodes
    // them that way.
    static const std::unordered_map<quint32, const char*> table = {
        {WinError::SUCCESS, "The operation completed successfully."},
        {WinError::INVALID_FUNCTION, "Incorrect function."},
        {WinError::FILE_NOT_FOUND, "The system cannot find the file specified."},
        {WinError::PATH_NOT_FOUND, "The system cannot find the path specified."},
        {WinError::TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {WinError::ACCESS_DENIED, "Access is denied."},
        {WinError::INVALID_HANDLE, "The handle is invalid."},
        {WinError::NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {WinError::INVALID_DATA, "The data is invalid."},
        {WinError::OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {WinError::INVALID_DRIVE, "The system cannot find the drive specified."},
        {WinError::NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
        {WinError::NO_MORE_FILES, "There are no more files."},
        {WinError::WRITE_PROTECT, "The media is write protected."},
        {WinError::NOT_READY, "The device is not ready."},
        {WinError::SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process."},
        {WinError::LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {WinError::HANDLE_EOF, "Reached the end of the file."},
        {WinError::HANDLE_DISK_FULL, "The disk is full."},
        {WinError::NOT_SUPPORTED, "The request is not supported."},
        {WinError::BAD_NETPATH, "The network path was not found."},
        {WinError::NETWORK_ACCESS_DENIED, "Network access is denied."},
        {WinError::BAD_NET_NAME, "The network name cannot be found."},
        {WinError::FILE_EXISTS, "The file exists."},
        {WinError::INVALID_PARAMETER, "The parameter is incorrect."},
        {WinError::BROKEN_PIPE, "The pipe has been ended."},
        {WinError::DISK_FULL, "There is not enough space on the disk."},
        {WinError::INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {WinError::INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {WinError::DIR_NOT_EMPTY, "The directory is not empty."},
        {WinError::BUSY, "The requested resource is in use."},
        {WinError::ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {WinError::FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {WinError::BAD_PIPE, "The pipe state is invalid."},
        {WinError::MORE_DATA, "More data is available."},
        {WinError::NO_MORE_ITEMS, "No more data is available."},
        {WinError::DIRECTORY, "The directory name is invalid."},
        {WinError::NOT_OWNER, "Attempt to release mutex not owned by caller."},
        {WinError::PARTIAL_COPY,
         "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
        {WinError::OPERATION_ABORTED,
         "The I/O operation has been aborted because of either a thread exit or an application request."},
        {WinError::IO_PENDING, "Overlapped I/O operation is in progress."},
        {WinError::NOACCESS, "Invalid access to memory location."},
        {WinError::CANTOPEN, "The configuration registry key could not be opened."},
        {WinError::CANTREAD, "The configuration registry key could not be read."},
        {WinError::CANTWRITE, "The configuration registry key could not be written."},
        {WinError::SERVICE_REQUEST_TIMEOUT,
         "The service did not respond to the start or control request in a timely fashion."},
        {WinError::SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
        {WinError::SERVICE_DISABLED,
         "The service cannot be started, either because it is disabled or because it has no enabled devices "
         "associated with it."},
        {WinError::SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
        {WinError::SERVICE_CANNOT_ACCEPT_CTRL, "The service cannot accept control messages at this time."},
        {WinError::SERVICE_NOT_ACTIVE, "The service has not been started."},
        {WinError::SERVICE_EXISTS, "The specified service already exists."},
        {WinError::IO_DEVICE, "The request could not be performed because of an I/O device error."},
        {WinError::NO_UNICODE_TRANSLATION,
         "No mapping for the Unicode character exists in the target multi-byte code page."},
        {WinError::END_OF_MEDIA, "The physical end of the tape has been reached."},
        {WinError::CANCELLED, "The operation was canceled by the user."},
        {WinError::CONNECTION_REFUSED, "The remote computer refused the network connection."},
        {WinError::NOT_ALL_ASSIGNED, "Not all privileges or groups referenced are assigned to the caller."},
        {WinError::PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
        {WinError::NO_SUCH_USER, "The specified account does not exist."},
        {WinError::INVALID_ACCOUNT_NAME, "The name provided is not a properly formed account name."},
        {WinError::NO_SUCH_PRIVILEGE, "A specified privilege does not exist."},
        {WinError::NO_TOKEN, "An attempt was made to reference a token that does not exist."},
        {WinError::NOT_FOUND, "Element not found."},
        {WinError::NO_SUCH_GROUP, "The specified group does not exist."},
        {WinError::LOGON_FAILURE, "The user name or password is incorrect."},
        {WinError::NONE_MAPPED, "No mapping between account names and security IDs was done."},
        {WinError::TIMEOUT, "This operation returned because the timeout period expired."},
        {WinError::CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
        {WinError::NOT_A_REPARSE_POINT, "The file or directory is not a reparse point."},
    };
    return table;
}

} // namespace

QString SysErrorMessage(quint32 code)
{
    const auto& table = messages();
    auto it = table.find(code);
    if (it != table.end())
        return QString::fromLatin1(it->second);
    // Number 9, for instance, has no entry and gives "System Error.  Code: 9.", so the caller gets
    // a usable text for every number.
    return QStringLiteral("System Error.  Code: %1.").arg(code);
}

// The mapping cannot be reversed: EACCES and EPERM both give 5, for example. As the results are
// stored in the database, moving an errno to another number leaves existing rows with the former
// one.
quint32 WinErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return WinError::SUCCESS;
    // ENOENT also arises when a directory in the middle of a path is missing, so 2 does not prove
    // that the parent exists. PATH_NOT_FOUND comes only from ENOTDIR, where a component used as a
    // directory is something else.
    case ENOENT:
        return WinError::FILE_NOT_FOUND;
    case ENOTDIR:
        return WinError::PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return WinError::ACCESS_DENIED;
    case EBADF:
        return WinError::INVALID_HANDLE;
    case ENOMEM:
        return WinError::NOT_ENOUGH_MEMORY;
    // EMFILE is the process's own limit on open descriptors, ENFILE the limit of the whole system;
    // the result does not tell them apart.
    case EMFILE:
    case ENFILE:
        return WinError::TOO_MANY_OPEN_FILES;
    case EXDEV:
        return WinError::NOT_SAME_DEVICE;
    case EROFS:
        return WinError::WRITE_PROTECT;
    // EBUSY gives 32 here, while BUSY (170) comes from EAGAIN, so a caller that waits for a busy
    // resource has to test for both numbers.
    case ETXTBSY:
    case EBUSY:
        return WinError::SHARING_VIOLATION;
    // An existing target gives 183, not FILE_EXISTS (80), so a test for 80 does not match a result
    // of this function.
    case EEXIST:
        return WinError::ALREADY_EXISTS;
    case EINVAL:
        return WinError::INVALID_PARAMETER;
    case EPIPE:
        return WinError::BROKEN_PIPE;
    // A used-up quota counts as a full disk. The number is 112, not HANDLE_DISK_FULL (39).
    case ENOSPC:
    case EDQUOT:
        return WinError::DISK_FULL;
    case ENOTEMPTY:
        return WinError::DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return WinError::FILENAME_EXCED_RANGE;
    case EISDIR:
        return WinError::DIRECTORY;
    // On Linux EOPNOTSUPP has the same value as ENOTSUP, so it is covered here and a case label of
    // its own would not compile.
    case ENOTSUP:
        return WinError::NOT_SUPPORTED;
    case EIO:
        return WinError::IO_DEVICE;
    case ECANCELED:
        return WinError::CANCELLED;
    case ETIMEDOUT:
        return WinError::TIMEOUT;
    case ECONNREFUSED:
        return WinError::CONNECTION_REFUSED;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return WinError::BAD_NETPATH;
    case ELOOP:
        return WinError::CANT_RESOLVE_FILENAME;
    case EILSEQ:
        return WinError::NO_UNICODE_TRANSLATION;
    case ENODATA:
        return WinError::NOT_A_REPARSE_POINT;
    // EWOULDBLOCK equals EAGAIN on Linux, so a non-blocking call that would have to wait ends up
    // here too.
    case EAGAIN:
        return WinError::BUSY;
    case ENODEV:
    case ENXIO:
        return WinError::NOT_READY;
    // An errno without a case becomes 1 rather than 0, so that an unforeseen failure is not taken
    // for success. Which errno it was is lost here.
    default:
        return WinError::INVALID_FUNCTION;
    }
}

// Successful calls need not reset errno, so the result means something only right after a call
// that reported failure. Cleanup in between, such as close(), may overwrite it.
quint32 GetLastOSError()
{
    return WinErrorFromErrno(errno);
}

// Throws whatever errno holds, even 0, so call it only after a failure. The path argument is
// evaluated before errno is read, so an expression that builds it must not disturb errno.
void RaiseLastOSError(const QString& path)
{
    throw EOSError::CreateWithPath(GetLastOSError(), path);
}
