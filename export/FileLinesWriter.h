#pragma once

#include "BulkBranchReads.h"
#include "ChildOrder.h"
#include "RecursionLevel.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IHierarchicalElement;
class TExportTextWriter;
class TFolderDataHM;

// Writes the lines of folders' files on threads of its own while the walk
// goes on: each piece handed over is a text the walk made itself, then the
// lines of one folder's files, made from their rows. Pieces are made side
// by side but written in the order they were handed over, so the output is
// the walk's own.
//
// While it runs it alone writes to the output. The folders must stay and
// their paths and sizes must not change until Finish; the lines are made
// by the given function, which must read nothing the walk changes. A
// folder's files go out in the given order (sorted on those threads too).
class TFileLinesWriter {
public:
    // Appends an element's line (without line end) to the text.
    using TLineFunction = std::function<void(const IHierarchicalElement*, QString&)>;

    TFileLinesWriter(TExportTextWriter& pOutput, TLineFunction pLine, const TRecursionLevel& pLevel,
                     const TChildOrder& pOrder = TChildOrder());
    // Stops without writing what is still queued.
    ~TFileLinesWriter();
    TFileLinesWriter(const TFileLinesWriter&) = delete;
    TFileLinesWriter& operator=(const TFileLinesWriter&) = delete;

    // Queues the text, then the lines of the folder's files (filtered:
    // those the level includes). Waits while many rows are queued, so that
    // memory stays bounded. Raises what made an earlier piece fail (the
    // pieces before it are written, nothing from it on).
    void Add(QString&& pText, TFolderDataHM* pFolder, TBulkBranchReads::TFileRows&& pRows, bool pFiltered);
    // Writes the text after everything queued and waits until all is
    // written; raises what failed.
    void Finish(QString&& pText);
    // The file lines written so far (complete after Finish).
    qint64 Lines() const;

private:
    // A text and the rows of a folder's files; once made, the text is
    // followed by their lines and the rows are gone.
    struct TPiece {
        QString Text;
        TFolderDataHM* Folder = nullptr;
        TBulkBranchReads::TFileRows Rows;
        size_t RowCount = 0;
        bool Filtered = false;
        bool Made = false;
        std::exception_ptr Failure;
    };
    void Run();
    void MakeLines(TPiece& pPiece);
    void RaiseFailure();

    TExportTextWriter& fOutput;
    TLineFunction fLine;
    TRecursionLevel fLevel;
    TChildOrder fOrder;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    // Every piece not written yet, in order, and those no thread has taken.
    std::deque<std::shared_ptr<TPiece>> fPieces;
    std::deque<std::shared_ptr<TPiece>> fWaiting;
    size_t fQueuedRows = 0;
    bool fWriting = false;
    bool fStop = false;
    std::exception_ptr fFailure;
    qint64 fLines = 0;
    std::vector<std::thread> fThreads;
};
