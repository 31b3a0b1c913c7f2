#include "DiscImage.h"

#include "DirectoryHelpers.h"
#include "FileNames.h"
#include "Path.h"
#include "SysErrors.h"
#include "UdfImageWriter.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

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

// A disc's blocks for the file system reader, through the recorder's reader.
struct TReaderSource {
    TDiscBlockReader Reader;
};

int readerOpen(IsoDataSource*)
{
    return 1;
}

int readerClose(IsoDataSource*)
{
    return 1;
}

int readerReadBlock(IsoDataSource* source, uint32_t lba, uint8_t* buffer)
{
    auto* data = static_cast<TReaderSource*>(source->data);
    // Once the disc was read, a grown image refers to its old files by
    // address and reads nothing more.
    if (!data->Reader || !data->Reader(qint64(lba), reinterpret_cast<char*>(buffer)))
        return int(ISO_DATA_SOURCE_FAILURE);
    return 1;
}

void readerFree(IsoDataSource* source)
{
    delete static_cast<TReaderSource*>(source->data);
}

// The blocks at a disc's start that hold the volume descriptors.
constexpr int HeadBlocks = 32;
// Where the volume descriptors begin.
constexpr int FirstDescriptorBlock = 16;

// Joins the folders of a place on the disc ("a/b"; empty for the root).
QString discPathJoin(const QString& first, const QString& second)
{
    QStringList parts = first.split(u'/', Qt::SkipEmptyParts);
    parts << second.split(u'/', Qt::SkipEmptyParts);
    return parts.join(u'/');
}

// The first place a UDF reader looks for the anchor of its tree.
constexpr int UdfAnchorBlock = 256;

// Blanks the descriptors that announce UDF ("BEA01", "NSR02", "NSR03",
// "TEA01" after the ISO 9660 ones); true when there were such. A grown
// disc's head points to the new ISO 9660 session only, and a reader must not
// take the old UDF tree, which lacks the new items, for the disc's content.
bool forgetUdfDescriptors(QByteArray& head)
{
    static const char* const kinds[] = {"BEA01", "NSR02", "NSR03", "TEA01"};
    bool found = false;
    for (int block = FirstDescriptorBlock; block < HeadBlocks; ++block) {
        char* descriptor = head.data() + block * DiscBlockSize;
        for (const char* kind : kinds)
            if (qstrncmp(descriptor + 1, kind, 5) == 0) {
                std::fill(descriptor, descriptor + DiscBlockSize, '\0');
                found = true;
            }
    }
    return found;
}

} // namespace

TDiscImage::TDiscImage(const QString& volumeName, TDiscFileSystem fileSystem)
    : fFileSystem(fileSystem)
{
    initializeImageLibrary();
    fVolumeName = volumeName.left(32).toUtf8();
    iso_image_new(fVolumeName.isEmpty() ? "CDROM" : fVolumeName.constData(), &fImage);
    // A link is written as a link, never as what it points to.
    iso_tree_set_follow_symlinks(fImage, 0);
    iso_tree_set_ignore_special(fImage, 1);
    fRoot = iso_image_get_root(fImage);
    if (fFileSystem == TDiscFileSystem::Udf)
        fUdf = std::make_unique<TUdfImageWriter>(volumeName);
}

TDiscImage::~TDiscImage()
{
    if (fImage)
        iso_image_unref(fImage);
}

bool TDiscImage::Import(const TDiscMediaInfo& disc, const TDiscBlockReader& reader, QString& message)
{
    if (disc.Overwritable) {
        fHead = QByteArray(HeadBlocks * DiscBlockSize, '\0');
        for (int block = 0; block < HeadBlocks; ++block)
            if (!reader(block, fHead.data() + block * DiscBlockSize)) {
                fHead.clear();
                message = QStringLiteral("The disc's file system cannot be read.");
                return false;
            }
        // A UDF tree is found through its anchor as well (some readers look
        // for nothing else): the head then reaches to the anchor, which is
        // blanked; the blocks between are written back as they were.
        if (forgetUdfDescriptors(fHead) && disc.StartBlock > UdfAnchorBlock) {
            fHead.resize((UdfAnchorBlock + 1) * DiscBlockSize);
            for (int block = HeadBlocks; block <= UdfAnchorBlock; ++block)
                if (!reader(block, fHead.data() + block * DiscBlockSize)) {
                    fHead.clear();
                    message = QStringLiteral("The disc's file system cannot be read.");
                    return false;
                }
            char* anchor = fHead.data() + UdfAnchorBlock * DiscBlockSize;
            // Tag identifier 2: an anchor volume descriptor pointer.
            if (anchor[0] == 2 && anchor[1] == 0)
                std::fill(anchor, anchor + DiscBlockSize, '\0');
        }
    }
    // The image library frees the source itself, with free(), once the
    // last of its references goes: it is allocated as that library expects.
    auto* source = static_cast<IsoDataSource*>(std::calloc(1, sizeof(IsoDataSource)));
    if (!source) {
        fHead.clear();
        message = QStringLiteral("The disc's file system cannot be read: out of memory.");
        return false;
    }
    source->version = 0;
    source->refcount = 1;
    source->open = readerOpen;
    source->close = readerClose;
    source->read_block = readerReadBlock;
    source->free_data = readerFree;
    auto* data = new TReaderSource{reader};
    source->data = data;
    IsoReadOpts* options = nullptr;
    int done = iso_read_opts_new(&options, 0);
    IsoReadImageFeatures* features = nullptr;
    if (done >= 0)
        done = iso_image_import(fImage, source, options, &features);
    // The recorder is given back after this: nothing may read through it.
    data->Reader = nullptr;
    if (options)
        iso_read_opts_free(options);
    if (features)
        iso_read_image_features_destroy(features);
    iso_data_source_unref(source);
    if (done < 0) {
        fHead.clear();
        message = QStringLiteral("The disc's file system cannot be read: %1").arg(QString::fromUtf8(iso_error_to_msg(done)));
        return false;
    }
    fSessionStart = disc.StartBlock;
    fRoot = iso_image_get_root(fImage);
    // The disc's own file system grows; no new one is made.
    fFileSystem = TDiscFileSystem::Iso9660;
    fUdf.reset();
    // A name given for the disc replaces the one it had; else it keeps its own.
    if (!fVolumeName.isEmpty())
        iso_image_set_volume_id(fImage, fVolumeName.constData());
    return true;
}

QString TDiscImage::ImportedVolumeName() const
{
    const char* name = iso_image_get_volume_id(fImage);
    return name ? QString::fromUtf8(name).trimmed() : QString();
}

void TDiscImage::SetRootPath(const QString& rootPath)
{
    QString message;
    fRoot = iso_image_get_root(fImage);
    if (Iso_Dir* root = ForceFolders(rootPath, message)) {
        fRoot = root;
        fRootOnDisc = discPathJoin(rootPath, QString());
    }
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
    QString folderOnDisc = fRootOnDisc;
    if (preserveLevel < 0) {
        if (fFlatNames.contains(name.toLower())) {
            message = SysErrorMessage(WinError::ALREADY_EXISTS);
            return WinError::ALREADY_EXISTS;
        }
    } else {
        const QString folder = TPath::GetParentFolder(keptPath(path, preserveLevel));
        parent = ForceFolders(folder, message);
        if (!parent)
            return WinError::ACCESS_DENIED;
        folderOnDisc = discPathJoin(fRootOnDisc, folder);
    }
    const TUdfImageWriter::TGraft graft{discPathJoin(folderOnDisc, name), path};
    if (fUdf && !TUdfImageWriter::Carries(graft, message))
        return WinError::INVALID_NAME;
    const int added = iso_tree_add_new_node(fImage, parent, FileNames::Encode(name).constData(), bytes.constData(),
                                            nullptr);
    if (added < 0) {
        message = QString::fromUtf8(iso_error_to_msg(added));
        return added == int(ISO_NODE_NAME_NOT_UNIQUE) ? WinError::ALREADY_EXISTS : WinError::ACCESS_DENIED;
    }
    if (fUdf)
        fUdf->AddGraft(graft);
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
    const QString folder = preserveLevel < 0 ? TPath::ExtractFileName(path) : keptPath(path, preserveLevel);
    Iso_Dir* target = ForceFolders(folder, message);
    if (!target)
        return WinError::ACCESS_DENIED;
    const TUdfImageWriter::TGraft graft{discPathJoin(fRootOnDisc, folder) + u'/', path};
    if (fUdf && !TUdfImageWriter::Carries(graft, message))
        return WinError::INVALID_NAME;
    const int added = iso_tree_add_dir_rec(fImage, target, bytes.constData());
    if (added < 0) {
        message = QStringLiteral("Directory cannot be read.");
        return WinError::ACCESS_DENIED;
    }
    if (fUdf)
        fUdf->AddGraft(graft);
    fFileCount += IOCountFolderItems(path, false);
    return 0;
}

burn::burn_source* TDiscImage::CreateSource(qint64& size, QString& message, qint64 limit)
{
    if (fUdf)
        return CreateUdfSource(size, message, limit);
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
    if (fSessionStart > 0) {
        iso_write_opts_set_appendable(options, 1);
        iso_write_opts_set_ms_block(options, uint32_t(fSessionStart));
        if (!fHead.isEmpty())
            iso_write_opts_set_overwrite_buf(options, reinterpret_cast<uint8_t*>(fHead.data()));
    }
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
    if (limit > 0 && size > limit) {
        burn::burn_source_free(source);
        return nullptr;
    }
    return source;
}

qint64 TDiscImage::EmptyImageSize(QString& message) const
{
    if (!fUdf)
        return 0;
    fUdf->SetCancelCheck(fCanceled);
    return fUdf->EmptyImageSize(message);
}

burn::burn_source* TDiscImage::CreateUdfSource(qint64& size, QString& message, qint64 limit)
{
    fUdf->SetCancelCheck(fCanceled);
    if (limit > 0) {
        // Asking for the size writes nothing: an image too large is never made.
        size = fUdf->ImageSize(message);
        if (size < 0)
            return nullptr;
        if (size > limit)
            return nullptr;
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/harrowmere-udf-XXXXXX.img"));
    if (!file.open()) {
        message = QStringLiteral("The UDF image cannot be made in %1: %2").arg(QDir::tempPath(), file.errorString());
        return nullptr;
    }
    file.close();
    if (!fUdf->WriteImage(file.fileName(), message))
        return nullptr;
    // The source keeps the file open: its name can go at once.
    auto* source = burn::burn_file_source_new(FileNames::Encode(file.fileName()).constData(), nullptr);
    if (!source) {
        message = QStringLiteral("The UDF image %1 cannot be read.").arg(file.fileName());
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
