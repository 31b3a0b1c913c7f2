#pragma once

#include <QtGlobal>

#include <initializer_list>

// What one run of the file-operation engine does with its items.
enum TFileOperationType : quint8 {
    foMove,
    foCopy,
    foDelete,
    foZip,
    foExec,
    foCompress,
    foBurnDisc,
};

enum TFileOperationFlag : quint8 {
    fofDeleteToRecycleBin,
    fofPreserveDirStructure,
    fofCheckLongPaths,
    fofCreateDestination,
    fofPreservePermissions,
    fofForce,
    fofDeleteEmptyFolders,
    fofNoErrors,
    fofNoConfirmations,
    fofSilent,
    fofMultiThreading,
    fofCreateShortCuts,
    fofCreateLinks,
    fofIncludeDriveInDestPath,
    fofDeleteFilesAfterOperation,
    fofAsync,
};

// Flag n in bit n.
class TFileOperationFlags {
public:
    constexpr TFileOperationFlags() = default;
    constexpr TFileOperationFlags(std::initializer_list<TFileOperationFlag> flags)
    {
        for (const auto flag : flags)
            fBits |= quint16(1u << flag);
    }
    static constexpr TFileOperationFlags FromBits(quint16 bits)
    {
        TFileOperationFlags flags;
        flags.fBits = bits;
        return flags;
    }
    constexpr quint16 Bits() const { return fBits; }
    constexpr bool Has(TFileOperationFlag flag) const { return (fBits >> flag) & 1u; }
    constexpr TFileOperationFlags& Include(TFileOperationFlag flag)
    {
        fBits |= quint16(1u << flag);
        return *this;
    }
    constexpr TFileOperationFlags& Exclude(TFileOperationFlag flag)
    {
        fBits &= quint16(~(1u << flag));
        return *this;
    }
    constexpr TFileOperationFlags With(TFileOperationFlag flag) const
    {
        return TFileOperationFlags(*this).Include(flag);
    }
    constexpr TFileOperationFlags Without(TFileOperationFlag flag) const
    {
        return TFileOperationFlags(*this).Exclude(flag);
    }
    constexpr bool operator==(const TFileOperationFlags&) const = default;

private:
    quint16 fBits = 0;
};

// What happens to a file already at the target of a move or copy (also a
// stored option of the programs).
enum TFileCollisionBehavior {
    fcbKeepExisting,
    fcbRenameExisting,
    fcbReplaceExisting,
};

struct TFileOperationOptions {
    TFileOperationType OperationType = foCopy;
    TFileOperationFlags Flags;
    TFileCollisionBehavior CollisionBehavior = fcbKeepExisting;
    // A burn: a written disc that is not closed takes the items in a new
    // session; otherwise the burn waits for a blank disc.
    bool AppendToWrittenDisc = false;
};
