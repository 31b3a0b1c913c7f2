/*
 * Turns folders' file rows into text lines on two worker threads and writes them in the order they
 * were queued. Add puts each piece into two queues: fWaiting hands out work, fPieces keeps the
 * output order. A worker makes its piece without the lock, then writes whatever finished pieces
 * stand at the front. fMutex guards the queues, counters and flags, and the single condition
 * fChanged serves workers and callers alike, so it is notified with notify_all.
 */
#include "FileLinesWriter.h"

#include "ExportTextWriter.h"
#include "FileDataHM.h"

namespace {
// Rows queued at most before the walk waits: a few batches.
constexpr size_t MaxQueuedRows = 20000;
// Threads that make the lines: the output is written in order by whichever
// of them finished the piece that is next.
constexpr int LineThreads = 2;
} // namespace

TFileLinesWriter::TFileLinesWriter(TExportTextWriter& pOutput, TLineFunction pLine,
                                   const TRecursionLevel& pLevel, const TChildOrder& pOrder)
    : fOutput(pOutput), fLine(std::move(pLine)), fLevel(pLevel), fOrder(pOrder)
{
    for (int i = 0; i < LineThreads; ++i)
        fThreads.emplace_back([this] { Run(); });
}

// The flag is set under the lock so that no worker can miss it between its test and its wait. A
// worker busy with a piece finishes that step before it can be joined.
TFileLinesWriter::~TFileLinesWriter()
{
    {
        const std::lock_guard lock(fMutex);
        fStop = true;
    }
    fChanged.notify_all();
    for (std::thread& thread : fThreads)
        thread.join();
}

// Called with fMutex held; the caller's lock is released as the exception leaves. fFailure stays
// set, so later calls raise it again.
void TFileLinesWriter::RaiseFailure()
{
    std::exception_ptr failure = fFailure;
    std::rethrow_exception(failure);
}

void TFileLinesWriter::Add(QString&& pText, TFolderDataHM* pFolder, TBulkBranchReads::TFileRows&& pRows,
                           bool pFiltered)
{
    std::unique_lock lock(fMutex);
    // The limit is tested before the new rows are counted, so a large folder still fits in whole:
    // with 19,999 rows queued, a folder of 50,000 is accepted and the next call waits.
    fChanged.wait(lock, [this] { return fFailure || fQueuedRows < MaxQueuedRows; });
    if (fFailure)
        RaiseFailure();
    auto piece = std::make_shared<TPiece>();
    piece->Text = std::move(pText);
    piece->Folder = pFolder;
    piece->Rows = std::move(pRows);
    piece->Filtered = pFiltered;
    fQueuedRows += piece->Rows.Count();
    fPieces.push_back(piece);
    fWaiting.push_back(std::move(piece));
    lock.unlock();
    fChanged.notify_all();
}

void TFileLinesWriter::Finish(QString&& pText)
{
    std::unique_lock lock(fMutex);
    // A piece with text alone has no rows, so its missing folder is never used.
    if (!pText.isEmpty() && !fFailure) {
        auto piece = std::make_shared<TPiece>();
        piece->Text = std::move(pText);
        fPieces.push_back(piece);
        fWaiting.push_back(std::move(piece));
    }
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fFailure || fPieces.empty(); });
    if (fFailure)
        RaiseFailure();
}

qint64 TFileLinesWriter::Lines() const
{
    const std::lock_guard lock(fMutex);
    return fLines;
}

void TFileLinesWriter::Run()
{
    std::unique_lock lock(fMutex);
    for (;;) {
        fChanged.wait(lock, [this] { return fStop || !fWaiting.empty(); });
        if (fStop)
            return;
        std::shared_ptr<TPiece> piece = std::move(fWaiting.front());
        fWaiting.pop_front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            MakeLines(*piece);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        piece->Made = true;
        piece->Failure = failure;
        failure = nullptr;
        // The pieces made so far go out in order, one thread at a time, up
        // to one that failed.
        while (!fStop && !fFailure && !fWriting && !fPieces.empty() && fPieces.front()->Made) {
            if (fPieces.front()->Failure) {
                fFailure = fPieces.front()->Failure;
                break;
            }
            std::shared_ptr<TPiece> next = std::move(fPieces.front());
            fPieces.pop_front();
            fWriting = true;
            lock.unlock();
            try {
                fOutput.Write(next->Text);
            } catch (...) {
                failure = std::current_exception();
            }
            // The rows themselves are gone by now, so the count saved by MakeLines is used.
            const size_t rows = next->RowCount;
            next.reset();
            lock.lock();
            fWriting = false;
            fQueuedRows -= rows;
            if (failure && !fFailure)
                fFailure = failure;
        }
        if (fFailure) {
            // Nothing after a failed piece is written.
            fWaiting.clear();
            fPieces.clear();
            fQueuedRows = 0;
        }
        fChanged.notify_all();
    }
}

// Works without the lock, as the piece belongs to this thread until it is marked made; only the
// shared line count at the end needs it.
void TFileLinesWriter::MakeLines(TPiece& pPiece)
{
    qint64 lines = 0;
    const size_t count = pPiece.Rows.Count();
    auto write = [&](const TFileDataHM* pFile) {
        fLine(pFile, pPiece.Text);
        pPiece.Text += QLatin1String("\r\n");
        ++lines;
    };
    if (fOrder.Sorted()) {
        // The folder's files are all made before the first is written.
        std::vector<std::unique_ptr<TFileDataHM>> files;
        files.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<TFileDataHM> file = pPiece.Rows.File(i, pPiece.Folder);
            if (!pPiece.Filtered || fLevel.ShouldInclude(file.get()))
                files.push_back(std::move(file));
        }
        // Sorts plain pointers; files owns the objects and must outlive the writing below.
        std::vector<const TFileDataHM*> order;
        order.reserve(files.size());
        for (const auto& file : files)
            order.push_back(file.get());
        fOrder.Sort(order);
        for (const TFileDataHM* file : order)
            write(file);
    } else {
        // Without sorting, only one file object exists at a time, and it is gone after its line.
        for (size_t i = 0; i < count; ++i) {
            const std::unique_ptr<TFileDataHM> file = pPiece.Rows.File(i, pPiece.Folder);
            if (!pPiece.Filtered || fLevel.ShouldInclude(file.get()))
                write(file.get());
        }
    }
    // Their memory goes with the thread that made them.
    pPiece.Rows = TBulkBranchReads::TFileRows();
    // Counts all rows, also those filtered out, because Add counted them all; a smaller number
    // would leave fQueuedRows too high and in time block Add.
    pPiece.RowCount = count;
    const std::lock_guard lock(fMutex);
    fLines += lines;
}
