/*
 * Builds a folder tree on disk from a seed and a set of options, and returns what it wrote. Run
 * first sets aside the folders and files that planted pairs will take, then makes random folders,
 * draws a place and a size for each ordinary file, writes those files, and plants the pairs last.
 * Disk writes below the root go through one writer object, which also keeps the totals that Run
 * returns. The random draws share one generator, so their order is part of the result: adding or
 * moving a draw changes the tree that a seed gives.
 */
#include "TreeGenerator.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Files per planted folder and folders per planted duplicate side.
constexpr int DuplicateFilesPerFolder = 3;
// Counts the top folder of a side too: the top, s1 and s2.
constexpr int DuplicateFolders = 3;
constexpr int OverlapFiles = 10;

// Advances the caller's state and returns a mixed value, so equal starting states give equal
// sequences.
quint64 SplitMix(quint64& pState)
{
    quint64 z = (pState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Holds a reference to the result, which must outlive the writer. An entry is counted only after
// it has been written.
class TTreeWriter {
public:
    TTreeWriter(quint32 pSeed, bool pSparse, TTreeGeneratorResult& pResult)
        : fSeed(pSeed), fSparse(pSparse), fResult(pResult)
    {
    }

    // Content number pContent of pSize bytes: the number and the seed lead,
    // the rest follows from them.
    void Write(const QString& pPath, qint64 pContent, qint64 pSize)
    {
        QFile file(pPath);
        if (!file.open(QIODevice::WriteOnly))
            throw EKovException("Cannot write " + pPath);
        // Only the length is set here; pContent has no effect and the file reads as zeros.
        if (fSparse) {
            if (!file.resize(pSize))
                throw EKovException("Cannot write " + pPath);
            ++fResult.Files;
            fResult.Bytes += pSize;
            return;
        }
        // The state depends on nothing but the seed and the content number, so writing a number
        // twice at one size gives identical bytes. The planted pairs rely on this.
        quint64 state = (quint64(fSeed) << 40) ^ quint64(pContent);
        qint64 left = pSize;
        bool first = true;
        while (left > 0) {
            // A block is 8192 values of 8 bytes, 65536 bytes; a file of 100000 bytes takes one
            // full block and then 34464 bytes of the next. An empty file skips the loop.
            const qint64 n = std::min<qint64>(left, qint64(fBlock.size() * sizeof(quint64)));
            for (qsizetype i = 0; i < fBlock.size(); ++i)
                fBlock[i] = SplitMix(state);
            if (first) {
                fBlock[0] = quint64(pContent);
                fBlock[1] = fSeed;
                first = false;
            }
            if (file.write(reinterpret_cast<const char*>(fBlock.constData()), n) != n)
                throw EKovException("Cannot write " + pPath);
            left -= n;
        }
        ++fResult.Files;
        fResult.Bytes += pSize;
    }

    // The parent must exist already, as mkdir creates one level only.
    void MakeFolder(const QString& pPath)
    {
        if (!QDir().mkdir(pPath))
            throw EKovException("Cannot create the folder " + pPath);
        ++fResult.Folders;
    }

private:
    quint32 fSeed;
    bool fSparse;
    TTreeGeneratorResult& fResult;
    // The parentheses make 8192 elements; braces would make a list holding the single value 8192.
    QList<quint64> fBlock = QList<quint64>(8192);
};

// Sizes for a wanted total from two draws per file: spread evenly on a log
// scale, from MinSize to 64 KiB for most files and up to MaxSize for the
// share of files that brings the total to about the wanted bytes.
std::vector<qint64> Sizes(const std::vector<std::pair<double, double>>& pDraws,
                          const TTreeGeneratorOptions& pOptions)
{
    const qint64 span = pOptions.MaxSize - pOptions.MinSize;
    std::vector<qint64> sizes(pDraws.size());
    // Adding 2 keeps the logarithm positive when span is 0, and lets a draw near 1 reach the full
    // span, with the clamp cutting off the excess. With MinSize 0 and span 1048576, a first draw
    // of 0.5 gives 1023 bytes for a large file and 255 for a small one.
    const double logLarge = std::log(double(span) + 2);
    const double logSmall = std::log(double(std::min<qint64>(span, 65536)) + 2);
    auto fill = [&](double pLargeShare) {
        qint64 total = 0;
        for (size_t i = 0; i < pDraws.size(); ++i) {
            const double log = pDraws[i].second < pLargeShare ? logLarge : logSmall;
            sizes[i] = pOptions.MinSize + std::clamp<qint64>(qint64(std::exp(log * pDraws[i].first)) - 1, 0, span);
            total += sizes[i];
        }
        return total;
    };
    // The total grows with the share of large files.
    double low = 0, high = 1;
    // Bisection works because the draws stay fixed, so a larger share never lowers the total. A
    // total out of reach drives the share to 0 or 1 instead of failing.
    for (int i = 0; i < 50; ++i) {
        const double share = (low + high) / 2;
        (fill(share) > pOptions.Bytes ? high : low) = share;
    }
    // The bounds have moved since the last trial, so the sizes are filled once more for the final
    // share.
    fill((low + high) / 2);
    return sizes;
}

} // namespace

QString TTreeGenerator::DuplicateName(int pIndex, char pSide)
{
    return QStringLiteral("dup%1-%2").arg(pIndex).arg(QLatin1Char(pSide));
}

QString TTreeGenerator::OverlapName(int pIndex, char pSide)
{
    return QStringLiteral("over%1-%2").arg(pIndex).arg(QLatin1Char(pSide));
}

TTreeGeneratorResult TTreeGenerator::Run(const QString& pRoot, qint64 pFiles, qint64 pFolders, quint32 pSeed)
{
    TTreeGeneratorOptions options;
    options.Files = pFiles;
    options.Folders = pFolders;
    options.Seed = pSeed;
    return Run(pRoot, options);
}

TTreeGeneratorResult TTreeGenerator::Run(const QString& pRoot, const TTreeGeneratorOptions& pOptions)
{
    if (pOptions.MinSize < 0 || pOptions.MaxSize < pOptions.MinSize || pOptions.Duplicates < 0 ||
        pOptions.Overlaps < 0)
        throw EKovException(QStringLiteral("Invalid sizes or counts for the tree"));
    // Two duplicate pairs and one overlap pair take 2 * (2 * 3 + 1) = 14 folders and 36 + 20 = 56
    // files.
    const qint64 plantedFolders = 2 * (qint64(pOptions.Duplicates) * DuplicateFolders + pOptions.Overlaps);
    const qint64 plantedFiles =
        2 * qint64(pOptions.Duplicates) * DuplicateFolders * DuplicateFilesPerFolder +
        2 * qint64(pOptions.Overlaps) * OverlapFiles;
    // When the planted entries exceed the wanted counts this becomes 0, which the next check
    // rejects.
    const qint64 folderCount = std::max<qint64>(0, pOptions.Folders - plantedFolders);
    const qint64 fileCount = std::max<qint64>(0, pOptions.Files - plantedFiles);
    if ((pOptions.Duplicates > 0 || pOptions.Overlaps > 0) && (folderCount < 2 || fileCount < 2))
        throw EKovException(QStringLiteral("Too few folders or files for the planted pairs"));

    QRandomGenerator random(pOptions.Seed);
    if (!QDir().mkpath(pRoot))
        throw EKovException("Cannot create the folder " + pRoot);
    if (!QDir(pRoot).isEmpty())
        throw EKovException("The folder is not empty: " + pRoot);
    TTreeGeneratorResult result;
    TTreeWriter writer(pOptions.Seed, pOptions.Sparse, result);
    // Index 0 is the root, so folder "d5" stands at index 6.
    std::vector<QString> folders{pRoot};
    folders.reserve(size_t(folderCount) + 1);
    for (qint64 i = 0; i < folderCount; ++i) {
        // Below a random earlier folder, favouring recent ones a little, so
        // that the tree has depth as well as breadth.
        const qsizetype count = qsizetype(folders.size());
        // Half the draws take any folder so far, the others one of the last 16: with 40 folders,
        // indexes 24 to 39.
        const qsizetype parent = random.bounded(2) ? random.bounded(count)
                                                   : count - 1 - random.bounded(qMin<qsizetype>(count, 16));
        const QString path = folders[size_t(parent)] + QStringLiteral("/d%1").arg(i);
        writer.MakeFolder(path);
        folders.push_back(path);
    }
    std::vector<std::pair<double, double>> draws(static_cast<size_t>(fileCount));
    std::vector<qsizetype> places(draws.size());
    std::vector<qint64> sizes(draws.size());
    const qint64 span = pOptions.MaxSize - pOptions.MinSize;
    for (size_t i = 0; i < draws.size(); ++i) {
        places[i] = qsizetype(random.bounded(qint64(folders.size())));
        if (pOptions.Bytes > 0) {
            draws[i].first = random.generateDouble();
            draws[i].second = random.generateDouble();
        } else {
            // Evenly spread, drawn as the trees of earlier figures were.
            sizes[i] = pOptions.MinSize + (span < INT_MAX ? qint64(random.bounded(int(span + 1)))
                                                          : random.bounded(span + 1));
        }
    }
    if (pOptions.Bytes > 0)
        sizes = Sizes(draws, pOptions);
    std::vector<bool> holdsFiles(folders.size(), false);
    qint64 content = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        writer.Write(folders[size_t(places[i])] + QStringLiteral("/f%1.dat").arg(i), content++, sizes[i]);
        holdsFiles[size_t(places[i])] = true;
    }

    // Planted pairs go below folders that hold files of their own (so that
    // no enclosing pair matches as well), each side below another folder.
    std::vector<qsizetype> parents;
    for (size_t i = 1; i < folders.size(); ++i)
        if (holdsFiles[i])
            parents.push_back(qsizetype(i));
    if (parents.size() < 2 && (pOptions.Duplicates > 0 || pOptions.Overlaps > 0))
        throw EKovException(QStringLiteral("Too few folders with files for the planted pairs"));
    // Drawing b from one fewer and stepping over a gives two different folders without a retry: if
    // a is 2, a drawn 2 becomes 3. One may still lie inside the other.
    auto twoParents = [&] {
        const qsizetype a = random.bounded(qsizetype(parents.size()));
        qsizetype b = random.bounded(qsizetype(parents.size()) - 1);
        if (b >= a)
            ++b;
        return std::make_pair(folders[size_t(parents[size_t(a)])], folders[size_t(parents[size_t(b)])]);
    };
    // At least 64 bytes, unless MaxSize is smaller, leaves room for the leading number and seed.
    const qint64 plantedSize = std::min<qint64>(std::max<qint64>(pOptions.MinSize, 64), pOptions.MaxSize);
    for (int d = 0; d < pOptions.Duplicates; ++d) {
        const auto [a, b] = twoParents();
        const qint64 first = content;
        for (const auto& [parent, side] : {std::make_pair(a, 'a'), std::make_pair(b, 'b')}) {
            // Side b starts again at the same number, so its files repeat those of side a in the
            // same order.
            content = first;
            const QString top = parent + u'/' + DuplicateName(d, side);
            writer.MakeFolder(top);
            QStringList places{top};
            for (int s = 1; s < DuplicateFolders; ++s) {
                places << top + QStringLiteral("/s%1").arg(s);
                writer.MakeFolder(places.last());
            }
            for (const QString& folder : std::as_const(places))
                for (int f = 0; f < DuplicateFilesPerFolder; ++f)
                    writer.Write(folder + QStringLiteral("/p%1.dat").arg(f), content++, plantedSize);
        }
    }
    for (int o = 0; o < pOptions.Overlaps; ++o) {
        const auto [a, b] = twoParents();
        const QString sideA = a + u'/' + OverlapName(o, 'a');
        const QString sideB = b + u'/' + OverlapName(o, 'b');
        writer.MakeFolder(sideA);
        writer.MakeFolder(sideB);
        for (int f = 0; f < OverlapFiles; ++f) {
            writer.Write(sideA + QStringLiteral("/p%1.dat").arg(f), content + f, plantedSize);
            // The last file of side b is its own.
            writer.Write(sideB + QStringLiteral("/p%1.dat").arg(f), content + f + (f + 1 == OverlapFiles),
                         plantedSize);
        }
        // Side a used numbers 0 to 9 from here and side b 0 to 8 and 10, so eleven are spent.
        content += OverlapFiles + 1;
    }
    return result;
}
