#pragma once

// A small folder tree whose names hold everything that breaks careless
// writers and readers: quotes, markup, separators, control characters,
// placeholders, a byte that is not UTF-8, a leading "=", a leading U+FEFF,
// characters XML cannot carry (a control character, U+FFFE, U+FFFF) and text
// that looks like the display form's escape. Every format's test exports it
// and reads it back. The tree is removed with the object.
#include "FileNames.h"
#include "TestEnv.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <filesystem>
#include <fstream>

class TAwkwardNameTree {
public:
    struct TEntry {
        QByteArray Path; // below the top folder, as bytes on disk
        qint64 Size;     // -1 for a folder
    };

    // The awkward names as bytes on disk.
    static QList<QByteArray> Names()
    {
        return {QByteArray("dq\"name"),
                QByteArray("it's"),
                QByteArray("<tag>"),
                QByteArray("a&b"),
                QByteArray("semi;colon"),
                QByteArray("tab\there"),
                QByteArray("new\nline"),
                QByteArray("%VAR%"),
                QByteArray("%s"),
                QByteArray("#hash"),
                QByteArray("bad\xff"
                           "byte"),
                QByteArray("=1+1"),
                QByteArray("\xEF\xBB\xBF"
                           "bom"),
                QByteArray("ctl\x01"
                           "x"),
                QByteArray("fe\xEF\xBF\xBE"),
                QByteArray("ug\xEF\xBF\xBF"),
                QByteArray("lit\\x41")};
    }

    TAwkwardNameTree()
    {
        fTop = TestEnv::makeTempDir("awkward");
        const QList<QByteArray> names = Names();
        // Each name as a folder holding a file of the same name, and as a
        // file in the top folder; sizes differ, so that every order is fixed.
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray& name = names[i];
            Add(name, -1);
            Add(name + "/" + name, 1000 + 100 * i);
            Add(name, 10 + i, "file ");
        }
        Add("plain", -1);
        Add("plain/deeper", -1);
        Add("plain/deeper/leaf.txt", 4096);
    }
    ~TAwkwardNameTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(FileNames::Encode(fTop).toStdString()), ignored);
    }
    TAwkwardNameTree(const TAwkwardNameTree&) = delete;
    TAwkwardNameTree& operator=(const TAwkwardNameTree&) = delete;

    // The top folder (its own name is plain).
    const QString& Top() const { return fTop; }
    const QList<TEntry>& Entries() const { return fEntries; }
    // A path below the top folder as the program holds it.
    QString PathOf(const QByteArray& pRelative) const { return fTop + "/" + FileNames::Decode(pRelative); }
    qint64 TotalBytes() const
    {
        qint64 sum = 0;
        for (const TEntry& e : fEntries)
            sum += std::max<qint64>(e.Size, 0);
        return sum;
    }

private:
    void Add(const QByteArray& pRelative, qint64 pSize, const QByteArray& pPrefix = QByteArray())
    {
        QByteArray relative = pRelative;
        if (!pPrefix.isEmpty()) {
            // A top-level file next to the folder of the same name.
            relative = pPrefix + pRelative;
        }
        const std::filesystem::path path(FileNames::Encode(fTop).toStdString() + "/" +
                                         relative.toStdString());
        if (pSize < 0) {
            std::filesystem::create_directories(path);
        } else {
            std::ofstream out(path, std::ios::binary);
            out << std::string(size_t(pSize), 'x');
        }
        fEntries.append({relative, pSize});
    }

    QString fTop;
    QList<TEntry> fEntries;
};
