#include "FileLinesWriter.h"

#include "ExportTextWriter.h"
#include "FileDataHM.h"

namespace {
// Rows queued at most before the walk waits: a few batches.
constexpr size_t MaxQueuedRows = 20000;
// The lines are handed to the output in blocks of about this many characters.
constexpr qsizetype BlockChars = 32 * 1024;
} // namespace

TFileLinesWriter::TFileLinesWriter(TExportTextWriter& pOutput, TLineFunction pLine,
                                   const TRecursionLevel& pLevel)
    : fOutput(pOutput), fLine(std::move(pLine)), fLevel(pLevel), fThread([this] { Run(); })
{
}

TFileLinesWriter::~TFileLinesWriter()
{
    {
        const std::lock_guard lock(fMutex);
        fStop = true;
    }
    fChanged.notify_all();
    fThread.join();
}

void TFileLinesWriter::RaiseFailure()
{
    std::exception_ptr failure = fFailure;
    std::rethrow_exception(failure);
}

void TFileLinesWriter::Add(QString&& pText, TFolderDataHM* pFolder, TBulkBranchReads::TFileRows&& pRows,
                           bool pFiltered)
{
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [this] { return fFailure || fQueuedRows < MaxQueuedRows; });
    if (fFailure)
        RaiseFailure();
    TPiece& piece = fQueue.emplace_back();
    piece.Text = std::move(pText);
    piece.Folder = pFolder;
    piece.Rows = std::move(pRows);
    piece.Filtered = pFiltered;
    fQueuedRows += piece.Rows.Count();
    lock.unlock();
    fChanged.notify_all();
}

void TFileLinesWriter::Finish(QString&& pText)
{
    std::unique_lock lock(fMutex);
    if (!pText.isEmpty() && !fFailure)
        fQueue.emplace_back().Text = std::move(pText);
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fFailure || (fQueue.empty() && !fBusy); });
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
        fChanged.wait(lock, [this] { return fStop || !fQueue.empty(); });
        if (fStop)
            return;
        TPiece piece = std::move(fQueue.front());
        fQueue.pop_front();
        fBusy = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            Write(piece);
        } catch (...) {
            failure = std::current_exception();
        }
        // The rows go here, not on the walk's thread.
        const size_t rows = piece.Rows.Count();
        piece = TPiece();
        lock.lock();
        fBusy = false;
        fQueuedRows -= rows;
        if (failure) {
            // Nothing after a failed piece is written.
            fFailure = failure;
            fQueue.clear();
            fQueuedRows = 0;
        }
        fChanged.notify_all();
    }
}

void TFileLinesWriter::Write(TPiece& pPiece)
{
    QString text = std::move(pPiece.Text);
    qint64 lines = 0;
    const size_t count = pPiece.Rows.Count();
    for (size_t i = 0; i < count; ++i) {
        const std::unique_ptr<TFileDataHM> file = pPiece.Rows.File(i, pPiece.Folder);
        if (pPiece.Filtered && !fLevel.ShouldInclude(file.get()))
            continue;
        fLine(file.get(), text);
        text += QLatin1String("\r\n");
        ++lines;
        if (text.size() >= BlockChars) {
            fOutput.Write(text);
            text.resize(0);
        }
    }
    if (!text.isEmpty())
        fOutput.Write(text);
    const std::lock_guard lock(fMutex);
    fLines += lines;
}
