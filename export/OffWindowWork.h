#pragma once

#include "DBConnection.h"

#include <functional>

// How an export runs its long work (statements over a whole branch, the
// painting of a report's pages): on the calling thread, unless the program
// hands it to a worker while its window answers (the GUI does: Runner
// returns when the work has run, and what it raised reaches the caller).
// The work touches nothing the window shows.
class TOffWindowWork {
public:
    static inline std::function<void(const std::function<void()>& pWork)> Runner;

    // Runs the work, on the Runner's worker where there is one.
    static void Run(const std::function<void()>& pWork);
    // Runs the reads so. They get pConnection where they run on its thread,
    // else a connection of their own thread to its database (a connection
    // serves only its thread), outside the caller's transaction.
    static void Read(const TDBConnectionPtr& pConnection,
                     const std::function<void(const TDBConnectionPtr& pConnection)>& pReads);
};
