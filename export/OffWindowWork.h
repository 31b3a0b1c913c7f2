#pragma once

#include "DBConnection.h"

#include <QString>

#include <functional>

// How an export runs its long work (statements over a whole branch, the
// laying out and painting of a report's pages): on the calling thread,
// unless the program hands it to a worker while its window answers (the
// GUI does: Runner returns when the work has run, and what it raised
// reaches the caller). The work touches nothing the window shows.
class TOffWindowWork {
public:
    // What a work the user may stop sees of its run: whether Cancel was
    // pressed, and how far it is for the progress window's bar. Its members
    // may be called from any thread.
    class TProgress {
    public:
        virtual ~TProgress() = default;
        virtual bool Stopped() const = 0;
        virtual void SetMax(qint64 pMax) = 0;
        virtual void StepBy(qint64 pDone) = 0;
    };
    using TWork = std::function<void(TProgress& pProgress)>;

    // Runs the work; with a caption, a progress window of that caption and
    // text shows once the work lasts, with Cancel, and the answer is false
    // when Cancel stopped the work (it has ended all the same).
    static inline std::function<bool(const QString& pCaption, const QString& pText, const TWork& pWork)> Runner;

    // Runs the work, on the Runner's worker where there is one.
    static void Run(const std::function<void()>& pWork);
    // Runs the work so, with the progress window where the runner shows
    // one; false when the user stopped it.
    static bool RunStoppable(const QString& pCaption, const QString& pText, const TWork& pWork);
    // Runs the reads so. They get pConnection where they run on its thread,
    // else a connection of their own thread to its database (a connection
    // serves only its thread), outside the caller's transaction.
    static void Read(const TDBConnectionPtr& pConnection,
                     const std::function<void(const TDBConnectionPtr& pConnection)>& pReads);
};
