#include "DiscImage.h"

#include "DirectoryHelpers.h"
#include "FileNames.h"
#include "Path.h"
#include "SysErrors.h"

#include <QDir>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

namespace {

void initializeImageLibrary()
{
    static const bool initialized = [] {
        iso_init();
        // File names are bytes; the image keeps them as they are on disk.
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        // Problems are queued for TakeReportedProblem, nothing is printed.
        iso_set_msgs_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                const_cast<char*>("harrowmere: "));
        return true;
    }();
    (void)initialized;
}

// The part of the item's path kept on the disc for the preserve level.
QString keptPath(const QString& path, int preserveLevel)
{
    return preserveLevel == 0 ? TPath::RemoveDriveIndicatorChar(path)
                              : TPath::RemoveLeadingParentDirectories(path, preserveLevel);
}

} // namespace

TDiscImage::TDiscImage(const QString& volumeName)
{
    initializeImageLibrary();
    const QByteArray name = volumeName.left(32).toUtf8();
    iso_image_new(name.isEmpty() ? "CDROM" : name.constData(), &fImage);
    // A link is written as a link, never as what it points to.
    iso_tree_set_follow_symlinks(fImage, 0);
    iso_tree_set_ignore_special(fImage, 1);
    fRoot = iso_image_get_root(fImage);
}

TDiscImage::~TDiscImage()
{
    if (fImage)
        iso_image_unref(fImage);
}

void TDiscImage::SetRootPath(const QString& rootPath)
{
    QString message;
    fRoot = iso_image_get_root(fImage);
    if (Iso_Dir* root = ForceFolders(rootPath, message))
        fRoot = root;
}

Iso_Dir* TDiscImage::ForceFolders(const QString& relativePath, QString& message)
{
    Iso_Dir* current = fRoot;
    for (const QString& part : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        const QByteArray name = FileNames::Encode(part);
        IsoNode* node = nullptr;
        if (iso_dir_get_node(current, name.constData(), &node) == 1 && node) {
            if (iso_node_get_type(node) != LIBISO_DIR) {
                message = QStringLiteral("\"%1\" is a file on the disc, not a folder.").arg(part);
                return nullptr;
            }
            current = reinterpret_cast<Iso_Dir*>(node);
            continue;
        }
        Iso_Dir* created = nullptr;
        const int made = iso_tree_add_new_dir(current, name.constData(), &created);
        if (made < 0 || !created) {
            message = QString::fromUtf8(iso_error_to_msg(made));
            return nullptr;
        }
        current = created;
    }
    return current;
}

quint32 TDiscImage::AddPath(const QString& path, int preserveLevel, QString& message)
{
    // A trailing delimiter marks an item that was a folder when it was listed.
    const QString p = WithoutTrailingDelimiter(path);
    struct stat st {};
    const bool exists = ::lstat(FileNames::Encode(p).constData(), &st) == 0;
    if ((exists && S_ISDIR(st.st_mode)) || (!exists && path.size() > 1 && path.endsWith(u'/')))
        return AddFolder(p, preserveLevel, message);
    return AddFile(p, preserveLevel, message);
}

quint32 TDiscImage::AddFile(const QString& path, int preserveLevel, QString& message)
{
    const QByteArray bytes = FileNames::Encode(path);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0) {
        message = QStringLiteral("File does not exist or cannot be read.");
        return WinError::FILE_NOT_FOUND;
    }
    if (S_ISREG(st.st_mode)) {
        const int fd = ::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            message = QStringLiteral("File does not exist or cannot be read.");
            return WinError::FILE_NOT_FOUND;
        }
        char probe;
        const ssize_t got = ::read(fd, &probe, 1);
        ::close(fd);
        if (got < 0) {
            message = QStringLiteral("File cannot be read.");
            return WinError::ACCESS_DENIED;
        }
    }
    const QString name = TPath::ExtractFileName(path);
    Iso_Dir* parent = fRoot;
    if (preserveLevel < 0) {
        if (fFlatNames.contains(name.toLower())) {
            message = SysErrorMessage(WinError::ALREADY_EXISTS);
            return WinError::ALREADY_EXISTS;
        }
    } else {
        parent = ForceFolders(TPath::GetParentFolder(keptPath(path, preserveLevel)), message);
        if (!parent)
            return WinError::ACCESS_DENIED;
    }
    const int added = iso_tree_add_new_node(fImage, parent, FileNames::Encode(name).constData(), bytes.constData(),
                                            nullptr);
    if (added < 0) {
        message = QString::fromUtf8(iso_error_to_msg(added));
        return added == int(ISO_NODE_NAME_NOT_UNIQUE) ? WinError::ALREADY_EXISTS : WinError::ACCESS_DENIED;
    }
    if (preserveLevel < 0)
        fFlatNames.insert(name.toLower());
    if (S_ISREG(st.st_mode))
        ++fFileCount;
    return 0;
}

quint32 TDiscImage::AddFolder(const QString& path, int preserveLevel, QString& message)
{
    const QByteArray bytes = FileNames::Encode(path);
    DIR* probe = ::opendir(bytes.constData());
    if (!probe) {
        const int err = errno;
        message = err == ENOENT || err == ENOTDIR ? QStringLiteral("Directory cannot be opened or does not exist.")
                                                  : QStringLiteral("Directory cannot be read.");
        return err == ENOENT || err == ENOTDIR ? WinError::PATH_NOT_FOUND : WinError::ACCESS_DENIED;
    }
    ::closedir(probe);
    Iso_Dir* target = nullptr;
    if (preserveLevel < 0)
        target = ForceFolders(TPath::ExtractFileName(path), message);
    else
        target = ForceFolders(keptPath(path, preserveLevel), message);
    if (!target)
        return WinError::ACCESS_DENIED;
    const int added = iso_tree_add_dir_rec(fImage, target, bytes.constData());
    if (added < 0) {
        message = QStringLiteral("Directory cannot be read.");
        return WinError::ACCESS_DENIED;
    }
    fFileCount += IOCountFolderItems(path, false);
    return 0;
}

burn::burn_source* TDiscImage::CreateSource(qint64& size, QString& message)
{
    IsoWriteOpts* options = nullptr;
    // Profile 0: owners, modes and times as they are on disk.
    if (iso_write_opts_new(&options, 0) < 0) {
        message = QStringLiteral("The disc's file system cannot be prepared.");
        return nullptr;
    }
    iso_write_opts_set_rockridge(options, 1);
    iso_write_opts_set_joliet(options, 1);
    // Level 3: files of 4 GiB and more are written in parts.
    iso_write_opts_set_iso_level(options, 3);
    iso_write_opts_set_allow_deep_paths(options, 1);
    iso_write_opts_set_joliet_longer_paths(options, 1);
    burn_source* madeSource = nullptr;
    const int made = iso_image_create_burn_source(fImage, options, &madeSource);
    iso_write_opts_free(options);
    // One C structure, declared by both libraries: globally here, in the
    // namespace burn by libburn for C++.
    auto* source = reinterpret_cast<burn::burn_source*>(madeSource);
    if (made < 0 || !source) {
        message = QString::fromUtf8(iso_error_to_msg(made));
        return nullptr;
    }
    size = source->get_size(source);
    return source;
}

QString TDiscImage::TakeReportedProblem()
{
    const int ownId = iso_image_get_msg_id(fImage);
    QString problem;
    int code = 0;
    int imageId = 0;
    char text[ISO_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    while (iso_obtain_msgs(const_cast<char*>("SORRY"), &code, &imageId, text, severity) == 1) {
        if (imageId == ownId && problem.isEmpty())
            problem = QString::fromLocal8Bit(text).trimmed();
    }
    return problem;
}
