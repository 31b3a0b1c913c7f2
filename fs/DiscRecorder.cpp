/*
 * Finds disc recorders through libburn, examines their medium, writes an image stream to them as
 * one data track, lends out block reads and ejects. Image files registered with the process are
 * listed beside the real drives and told apart by their address prefix. A call that needs the
 * medium takes the drive by its address in a TGrabbedDrive, waits for it to settle and gives it
 * back when that object goes. One lock guards the two process-wide lists and the taking and giving
 * back of drives; the long burn in Write runs outside it. Examine works out the start block of a
 * further session, and Write accepts such a place as a TDiscSession.
 */
#include "DiscRecorder.h"

#include "FileNames.h"
#include "MountTable.h"
#include "SysErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <chrono>
#include <cstring>
#include <thread>

#include <stdint.h>
#include <libburn/libburn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The major number of SCSI CD-ROM devices (/dev/sr*).
constexpr unsigned OpticalMajor = 11;
const char ImagePrefix[] = "stdio:";

// The mutex is not recursive: code that holds it must not call a TDiscRecorder method that locks
// again, or the thread waits for itself. IsImage and DevicePath take no lock and may be called
// under it.
QMutex& libraryLock()
{
    static QMutex lock;
    return lock;
}

// libburn is set up once per process; its messages go nowhere, the callers
// report failures themselves.
bool initializeBurnLibrary()
{
    // The result of the first attempt is kept, a failure too, so a failed set-up is not tried
    // again in this process.
    static const bool initialized = [] {
        if (burn::burn_initialize() != 1)
            return false;
        burn::burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"),
                                       const_cast<char*>("harrowmere: "));
        return true;
    }();
    return initialized;
}

// The image recorders of this process, keyed by the path canonicalImagePath gives. Order keeps the
// sequence in which they were added, without duplicates; Capacity holds the stated size in bytes,
// where 0 or less means none was stated. Access it under libraryLock().
struct TImageRecorders {
    QStringList Order;
    QHash<QString, qint64> Capacity;
};

TImageRecorders& images()
{
    static TImageRecorders list;
    return list;
}

// The addresses from the last scan that succeeded. Access it under libraryLock().
QStringList& scannedDrives()
{
    static QStringList drives;
    return drives;
}

// Resolves links in the folder only, so the image file itself need not exist yet, and a link as
// the last part keeps its own name. With /iso linked to /data, "/iso/x.iso" becomes "/data/x.iso".
// When the folder does not exist there is nothing to resolve, and the cleaned absolute path is
// used.
QString canonicalImagePath(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

// A drive taken for one call and given back when the object goes.
class TGrabbedDrive {
public:
    // Loading closes an open tray: only a write does that, never a look at
    // the drive (the insert-disc form looks every second).
    TGrabbedDrive(const QString& address, bool load)
    {
        if (!initializeBurnLibrary())
            return;
        QByteArray adr = FileNames::Encode(address);
        // On failure fDrive stays null, which is how callers learn that the drive could not be
        // taken.
        if (burn::burn_drive_scan_and_grab(&fInfo, adr.data(), load ? 1 : 0) > 0 && fInfo)
            fDrive = fInfo[0].drive;
    }
    ~TGrabbedDrive()
    {
        // The drive handle comes out of the info list, so it is released before the list is freed.
        if (fDrive)
            burn::burn_drive_release(fDrive, fEject ? 1 : 0);
        if (fInfo)
            burn::burn_drive_info_free(fInfo);
    }
    // A copy would release the same drive and free the same list a second time.
    TGrabbedDrive(const TGrabbedDrive&) = delete;
    TGrabbedDrive& operator=(const TGrabbedDrive&) = delete;

    burn::burn_drive* Drive() const { return fDrive; }
    // Only notes the wish; the medium is ejected in the destructor.
    void EjectOnRelease() { fEject = true; }

private:
    burn::burn_drive_info* fInfo = nullptr;
    burn::burn_drive* fDrive = nullptr;
    bool fEject = false;
};

// Asks again every 10 ms while the drive reports itself unready, for about three seconds at most
// (300 waits). The answer can therefore still be BURN_DISC_UNREADY, which Examine treats as no
// medium.
enum burn::burn_disc_status settledStatus(burn::burn_drive* drive)
{
    enum burn::burn_disc_status status;
    for (int i = 0; (status = burn::burn_disc_get_status(drive)) == burn::BURN_DISC_UNREADY && i < 300; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status;
}

// The MMC profiles of the media the burner writes: CD-ROM, CD-R, CD-RW,
// DVD-RAM, DVD-R, DVD-RW (both modes), DVD-R dual layer (both recording
// modes), DVD+RW, DVD+R, DVD+RW and DVD+R dual layer, BD-R (both modes),
// BD-RE, HD DVD-R, HD DVD-RAM, and libburn's image files.
bool writableProfile(int profile)
{
    switch (profile) {
    case 0x08: case 0x09: case 0x0a: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
    case 0x1a: case 0x1b: case 0x2a: case 0x2b: case 0x41: case 0x42: case 0x43: case 0x51: case 0x52:
    case 0xffff:
        return true;
    default:
        return false;
    }
}

// Media written in place, block by block: blank is a question of content.
bool overwritableProfile(int profile)
{
    return profile == 0x12 || profile == 0x13 || profile == 0x1a || profile == 0x2a || profile == 0x43 ||
           profile == 0x52 || profile == 0xffff;
}

// Reads one whole block into a buffer that must hold DiscBlockSize bytes. The library counts in
// bytes, so block 16 is read from byte 32768. A short read counts as a failure.
bool readBlock(burn::burn_drive* drive, qint64 block, char* buffer)
{
    off_t count = 0;
    // bit1: no message on a read error, bit2: no retry block by block.
    return burn::burn_read_data(drive, off_t(block) * DiscBlockSize, buffer, DiscBlockSize, &count, 2 | 4) > 0 &&
           count == DiscBlockSize;
}

// The blocks the ISO 9660 volume at the disc's start covers (its primary
// descriptor's volume space size); 0 when the disc holds none.
qint64 iso9660VolumeBlocks(burn::burn_drive* drive)
{
    char block[DiscBlockSize];
    // The volume descriptors of ISO 9660 start at block 16, each with a type byte followed by
    // "CD001". An unreadable block is treated like a disc without a volume.
    if (!readBlock(drive, 16, block) || std::memcmp(block + 1, "CD001", 5) != 0)
        return 0;
    const auto* size = reinterpret_cast<const unsigned char*>(block + 80); // both-endian, little first
    // Each byte is widened before the shift, so a high top byte cannot turn the number negative.
    // The bytes 00 10 00 00 give 0x10 << 8 = 4096 blocks.
    const qint64 blocks = qint64(size[0]) | qint64(size[1]) << 8 | qint64(size[2]) << 16 | qint64(size[3]) << 24;
    // Block 16 was just read, so the volume reaches at least to its end. The lower bound also
    // keeps 0 free to mean "no volume", even if the descriptor states a size of 0.
    return qMax<qint64>(blocks, 17);
}

// A grown session starts on a boundary of 32 KiB, as other writers of
// overwritable media place theirs.
constexpr qint64 SessionAlignment = 16;

// stat follows links, so a link to a drive's device node counts as the drive. A path that does not
// exist does not.
bool isOpticalDevice(const QString& path)
{
    struct stat st {};
    if (::stat(FileNames::Encode(path).constData(), &st) != 0)
        return false;
    return S_ISBLK(st.st_mode) && major(st.st_rdev) == OpticalMajor;
}

QString noMediaText()
{
    return QStringLiteral("No media inserted or media not supported.");
}

} // namespace

TDiscRecorder::TDiscRecorder(const QString& address)
    : fAddress(address)
{
}

bool TDiscRecorder::IsImage() const
{
    return fAddress.startsWith(QLatin1String(ImagePrefix));
}

QString TDiscRecorder::DevicePath() const
{
    return IsImage() ? fAddress.mid(int(std::strlen(ImagePrefix))) : fAddress;
}

// Starts from "not writable, no media" and returns early with what is known so far. Write-once
// media are judged by the status the drive reports, overwritable ones by whether block 16 holds an
// ISO 9660 volume.
TDiscMediaInfo TDiscRecorder::Examine() const
{
    TDiscMediaInfo info;
    info.AdvancedInfo = noMediaText();
    // Declared before the grabbed drive and so destroyed after it: the drive is given back while
    // the lock is still held.
    QMutexLocker lock(&libraryLock());
    TGrabbedDrive grabbed(fAddress, false);
    burn::burn_drive* drive = grabbed.Drive();
    if (!drive)
        return info;
    const enum burn::burn_disc_status status = settledStatus(drive);
    if (status != burn::BURN_DISC_BLANK && status != burn::BURN_DISC_APPENDABLE && status != burn::BURN_DISC_FULL)
        return info;
    int profile = 0;
    char name[80] = {};
    burn::burn_disc_get_profile(drive, &profile, name);
    info.ProfileName = QString::fromUtf8(name);
    if (!writableProfile(profile)) {
        info.AdvancedInfo = QStringLiteral("The media is not writable");
        return info;
    }
    qint64 capacity = burn::burn_disc_available_space(drive, nullptr);
    if (IsImage()) {
        // Looked up by the canonical path, the form AddImageRecorder stores, so an address that
        // goes through a linked folder finds its capacity too. Without a stated capacity the
        // library's figure stays.
        const qint64 stated = images().Capacity.value(canonicalImagePath(DevicePath()), 0);
        if (stated > 0)
            capacity = stated;
    }
    info.Overwritable = overwritableProfile(profile);
    if (!info.Overwritable) {
        if (status == burn::BURN_DISC_APPENDABLE) {
            // An open disc: the next session goes where the drive says.
            burn::burn_write_opts* options = burn::burn_write_opts_new(drive);
            burn::burn_write_opts_set_multi(options, 1);
            int lba = 0, nwa = 0;
            // Growing needs both a next writable address from the drive and an ISO 9660 volume to
            // grow; an open disc without such a volume is reported as not writable.
            info.Appendable = burn::burn_disc_track_lba_nwa(drive, options, 0, &lba, &nwa) == 1 &&
                              iso9660VolumeBlocks(drive) > 0;
            info.FreeBlocks = burn::burn_disc_available_space(drive, options) / DiscBlockSize;
            burn::burn_write_opts_free(options);
            info.StartBlock = nwa;
            info.AdvancedInfo = info.Appendable ? QStringLiteral("The media is not empty.")
                                                : QStringLiteral("The media you inserted is not writable.");
            info.Status = info.Appendable ? bdDiscNotBlank : bdDiscNotWritable;
            return info;
        }
        if (status == burn::BURN_DISC_FULL) {
            info.AdvancedInfo = burn::burn_disc_erasable(drive) ? QStringLiteral("The media is not empty.")
                                                          : QStringLiteral("The media is already finalized.");
            return info;
        }
        info.HeuristicallyBlank = true;
    } else {
        const qint64 volume = iso9660VolumeBlocks(drive);
        info.HeuristicallyBlank = volume == 0;
        if (volume > 0) {
            info.Appendable = true;
            // Rounds up to the next multiple of 16: a volume of 1000 blocks gives 1015 / 16 = 63,
            // times 16 = 1008. A volume of exactly 1008 blocks also gives 1008, so the session
            // never starts inside the old volume.
            info.StartBlock = (volume + SessionAlignment - 1) / SessionAlignment * SessionAlignment;
            // A stated capacity can be smaller than what the volume already covers; the free space
            // is then 0, not negative.
            info.FreeBlocks = qMax<qint64>(0, capacity / DiscBlockSize - info.StartBlock);
        }
    }
    info.AdvancedInfo = QStringLiteral("The media is not empty.");
    if (!info.HeuristicallyBlank) {
        info.Status = bdDiscNotBlank;
        return info;
    }
    // A rest smaller than a block is dropped: 4700000000 bytes give 2294921 blocks.
    info.FreeBlocks = capacity / DiscBlockSize;
    info.AdvancedInfo = QStringLiteral("The media is ready");
    info.Status = bdDiscReady;
    return info;
}

// Builds a disc of one session with one track around the source, starts the burn and polls the
// drive until it is idle again. The calling thread is blocked for all that time, and both handlers
// run on it.
quint32 TDiscRecorder::Write(burn::burn_source* source, bool finalize,
                             const std::function<void(const TDiscWriteProgress&)>& progress,
                             const std::function<bool()>& cancelRequested, QString& errorMessage,
                             const TDiscSession& place) const
{
    std::unique_ptr<TGrabbedDrive> grabbed;
    {
        // Held only while the drive is taken, so that other recorders can be listed and examined
        // during a burn.
        QMutexLocker lock(&libraryLock());
        grabbed = std::make_unique<TGrabbedDrive>(fAddress, true);
    }
    burn::burn_drive* drive = grabbed->Drive();
    if (!drive) {
        errorMessage = QStringLiteral("The recorder \"%1\" cannot be opened.").arg(fAddress);
        return WinError::NOT_READY;
    }
    settledStatus(drive);
    burn::burn_disc* disc = burn::burn_disc_create();
    burn::burn_session* session = burn::burn_session_create();
    burn::burn_disc_add_session(disc, session, BURN_POS_END);
    burn::burn_track* track = burn::burn_track_create();
    // No offset and no tail; the 1 asks the library to fill up the last sector with zeros when the
    // stream ends inside it.
    burn::burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn::burn_track_set_source(track, source);
    burn::burn_session_add_track(session, track, BURN_POS_END);
    burn::burn_write_opts* options = burn::burn_write_opts_new(drive);
    burn::burn_write_opts_set_perform_opc(options, 0);
    // Without finalize the disc is left open for a further session.
    burn::burn_write_opts_set_multi(options, finalize ? 0 : 1);
    burn::burn_write_opts_set_underrun_proof(options, 1);
    // A grown session of overwritable media goes behind the volume it grows;
    // write-once media take it at their next writable address themselves.
    const bool grow = place.StartBlock > 0 && place.Head && !place.Head->isEmpty();
    // The library wants the position in bytes: block 1008 becomes 2064384.
    if (grow)
        burn::burn_write_opts_set_start_byte(options, off_t(place.StartBlock) * DiscBlockSize);
    char reasons[BURN_REASONS_LEN] = {};
    quint32 result = 0;
    bool writable = burn::burn_write_opts_auto_write_type(options, disc, reasons, 0) != burn::BURN_WRITE_NONE;
    if (!writable && !finalize) {
        // Media written in place (and image files) keep no open session.
        burn::burn_write_opts_set_multi(options, 0);
        writable = burn::burn_write_opts_auto_write_type(options, disc, reasons, 0) != burn::BURN_WRITE_NONE;
    }
    if (!writable) {
        errorMessage = QStringLiteral("The medium cannot be written: %1").arg(QString::fromLocal8Bit(reasons).trimmed());
        result = WinError::IO_DEVICE;
    } else {
        // Returns at once; the library writes in a thread of its own, hence the polling below.
        burn::burn_disc_write(options, disc);
        burn::burn_progress state {};
        bool cancelSent = false;
        enum burn::burn_drive_status driveState;
        // While the writer is starting up, no progress is reported and no cancel request is looked
        // at.
        while ((driveState = burn::burn_drive_get_status(drive, &state)) == burn::BURN_DRIVE_SPAWNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while ((driveState = burn::burn_drive_get_status(drive, &state)) != burn::BURN_DRIVE_IDLE) {
            TDiscWriteProgress now;
            now.StartSector = state.start_sector;
            now.Sectors = state.sectors;
            now.Sector = state.sector;
            switch (driveState) {
            case burn::BURN_DRIVE_WRITING:
            case burn::BURN_DRIVE_WRITING_SYNC:
                now.Phase = TDiscWritePhase::Writing;
                break;
            case burn::BURN_DRIVE_WRITING_LEADOUT:
            case burn::BURN_DRIVE_CLOSING_TRACK:
            case burn::BURN_DRIVE_CLOSING_SESSION:
                now.Phase = TDiscWritePhase::Closing;
                break;
            default:
                now.Phase = TDiscWritePhase::Preparing;
                break;
            }
            if (progress)
                progress(now);
            // After the request the loop goes on until the drive is idle, because the writer still
            // uses the track, the options and the drive that are freed below.
            if (!cancelSent && cancelRequested && cancelRequested()) {
                burn::burn_drive_cancel(drive);
                cancelSent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A cancel that was sent decides the result, even if the burn ended well in the meantime.
        // The message stays untouched and the head is not written, so a grown overwritable disc
        // keeps its old volume descriptors.
        if (cancelSent) {
            result = WinError::CANCELLED;
        } else if (!burn::burn_drive_wrote_well(drive)) {
            errorMessage = QStringLiteral("Writing to the recorder \"%1\" failed.").arg(fAddress);
            // Head is read only now because it is filled while the image is written. Replacing the
            // first blocks last also means that a failed burn leaves the descriptors of the old
            // volume in place. The final 1 makes the library flush the drive's buffer.
            result = WinError::IO_DEVICE;
        } else if (grow && burn::burn_random_access_write(drive, 0, const_cast<char*>(place.Head->constData()),
                                                          place.Head->size(), 1) != 1) {
            // The session is on the disc, but the disc still shows the old volume.
            errorMessage = QStringLiteral("Writing to the recorder \"%1\" failed.").arg(fAddress);
            result = WinError::IO_DEVICE;
        } else if (progress) {
            // Sent once, after the head has been written too, with Sector set to Sectors so that a
            // display ends at its full value.
            TDiscWriteProgress done;
            done.Phase = TDiscWritePhase::Completed;
            done.Sectors = state.sectors;
            done.Sector = state.sectors;
            progress(done);
        }
    }
    burn::burn_write_opts_free(options);
    burn::burn_track_free(track);
    burn::burn_session_free(session);
    burn::burn_disc_free(disc);
    QMutexLocker lock(&libraryLock());
    // Released by hand under the lock: grabbed was declared before it, so leaving this to the
    // destructors would unlock first and release the drive afterwards.
    grabbed.reset();
    return result;
}

// The reader handed to the callback holds the bare drive handle and is valid only until the
// callback returns. The lock is held meanwhile, so the callback must not call locking methods of
// this class. True means that the drive was taken, not that the reads succeeded.
bool TDiscRecorder::ReadBlocks(const std::function<void(const TDiscBlockReader&)>& use) const
{
    QMutexLocker lock(&libraryLock());
    TGrabbedDrive grabbed(fAddress, false);
    burn::burn_drive* drive = grabbed.Drive();
    if (!drive)
        return false;
    settledStatus(drive);
    use([drive](qint64 block, char* buffer) { return readBlock(drive, block, buffer); });
    return true;
}

// True means that the drive was taken and told to eject on release, which happens as this method
// returns. An image has no tray and answers false.
bool TDiscRecorder::EjectMedia() const
{
    if (IsImage())
        return false;
    QMutexLocker lock(&libraryLock());
    TGrabbedDrive grabbed(fAddress, false);
    if (!grabbed.Drive())
        return false;
    grabbed.EjectOnRelease();
    return true;
}

bool TDiscRecorder::LibraryAvailable()
{
    QMutexLocker lock(&libraryLock());
    return initializeBurnLibrary();
}

QStringList TDiscRecorder::RecorderAddresses(bool rescanDrives)
{
    QMutexLocker lock(&libraryLock());
    // Set only by a scan that succeeded, so after a failure the next call scans again even without
    // rescanDrives.
    static bool scanned = false;
    if ((!scanned || rescanDrives) && initializeBurnLibrary()) {
        burn::burn_drive_info* list = nullptr;
        unsigned count = 0;
        int state;
        // The scan runs in the background and answers 0 until it has finished.
        while ((state = burn::burn_drive_scan(&list, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A scan refused while a drive is in use keeps the drives found before.
        if (state > 0) {
            QStringList found;
            for (unsigned i = 0; i < count; ++i) {
                char adr[BURN_DRIVE_ADR_LEN] = {};
                if (burn::burn_drive_get_adr(&list[i], adr) > 0)
                    found << FileNames::Decode(adr);
            }
            scannedDrives() = found;
            scanned = true;
        }
        // Only the addresses are kept. The drives themselves are forgotten, since each later call
        // takes its drive anew by address.
        if (list) {
            for (unsigned i = 0; i < count; ++i)
                burn::burn_drive_info_forget(&list[i], 0);
            burn::burn_drive_info_free(list);
        }
    }
    QStringList result = scannedDrives();
    for (const QString& image : images().Order)
        result << QLatin1String(ImagePrefix) + image;
    return result;
}

// Adding a known image again keeps its place in the list and replaces its capacity.
void TDiscRecorder::AddImageRecorder(const QString& imagePath, qint64 capacity)
{
    QMutexLocker lock(&libraryLock());
    const QString path = canonicalImagePath(imagePath);
    if (!images().Order.contains(path))
        images().Order << path;
    images().Capacity[path] = capacity;
}

void TDiscRecorder::RemoveImageRecorder(const QString& imagePath)
{
    QMutexLocker lock(&libraryLock());
    const QString path = canonicalImagePath(imagePath);
    images().Order.removeAll(path);
    images().Capacity.remove(path);
}

// Walks from the full path up to "/" and stops at the first part that is an image, a drive's
// device or a drive's mount point. With a drive mounted at /mnt/cd, "/mnt/cd/backup/2024" loses
// "/2024", then "/backup", and yields that drive with the folder "/backup/2024". When nothing
// matches, folderOnDisc is left as it was.
QString TDiscRecorder::RecorderOfPath(const QString& path, QString* folderOnDisc)
{
    if (!path.startsWith(u'/'))
        return QString();
    QStringList imageList;
    {
        // The list is copied so that the file system lookups below run without the lock.
        QMutexLocker lock(&libraryLock());
        imageList = images().Order;
    }
    const QList<TMountEntry> mounts = TMountTable::Entries();
    // Cleaning removes a trailing slash and ".." parts, so that cutting at the last slash drops
    // exactly one name each time.
    QString prefix = QDir::cleanPath(path);
    QString rest;
    for (;;) {
        QString recorder;
        const QFileInfo info(prefix);
        if (imageList.contains(canonicalImagePath(prefix))) {
            recorder = QLatin1String(ImagePrefix) + canonicalImagePath(prefix);
        } else if (isOpticalDevice(prefix)) {
            recorder = info.canonicalFilePath();
        } else {
            for (const TMountEntry& mount : mounts) {
                if (mount.MountPoint == prefix && (mount.DevMajor == OpticalMajor || isOpticalDevice(mount.Source))) {
                    // A source that is a device node is resolved, so a link ends up as the drive's
                    // real path. If only the major number marks the mount as optical, the source
                    // is returned as it stands.
                    recorder = mount.DevMajor == OpticalMajor && !isOpticalDevice(mount.Source)
                                   ? mount.Source
                                   : QFileInfo(mount.Source).canonicalFilePath();
                    break;
                }
            }
        }
        if (!recorder.isEmpty()) {
            if (folderOnDisc)
                *folderOnDisc = rest.isEmpty() ? QStringLiteral("/") : rest;
            return recorder;
        }
        // The root itself has been checked by now and nothing lies above it.
        if (prefix == QLatin1String("/"))
            return QString();
        const qsizetype slash = prefix.lastIndexOf(u'/');
        rest.prepend(prefix.mid(slash));
        // For "/mnt" the slash is at 0 and the parent is "/", where cutting to the left would
        // leave an empty string.
        prefix = slash == 0 ? QStringLiteral("/") : prefix.left(slash);
    }
}
