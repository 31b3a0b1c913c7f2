/*
 * Walks a folder tree with several threads and measures how long listing and sizing take. Run
 * queues the root level; a worker lists it, queues a new level for each subfolder that yields an
 * enumerator, and adds the level's sums to its node. Two counts steer the end: Pending in each
 * node decides when its totals move up to the parent, and fOutstanding in the pool decides when
 * the whole walk is done. The totals are read from the root node after the pool's threads have
 * been joined.
 */
#include "EnumerateBenchmark.h"

#include "Exceptions.h"
#include "FileSystemEnumerator.h"
#include "HierarchicalEnumeratorFactory.h"
#include "SizeData.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One folder of the walk. Its totals grow while its own level and the levels
// below it finish; the last one to finish hands the totals to the parent.
struct TNode {
    // A child keeps its parent alive until the totals are handed up; the parent holds no pointer
    // back, so there is no reference cycle.
    std::shared_ptr<TNode> Parent;
    std::atomic<int> Pending{1}; // its own level plus each child not yet done
    std::atomic<qint64> Files{0};
    std::atomic<qint64> Folders{0};
    std::atomic<qint64> Size{0};
    std::atomic<qint64> Allocated{0};
};

void Finish(std::shared_ptr<TNode> node)
{
    // fetch_sub returns the old value, so 1 marks the last to finish. With two subfolders Pending
    // reaches 3; the first two finishers see 3 and 2 and stop, the third sees 1, adds the totals
    // to the parent and goes on to release the parent's count.
    while (node && node->Pending.fetch_sub(1) == 1) {
        const std::shared_ptr<TNode> parent = node->Parent;
        if (parent) {
            parent->Files += node->Files.load();
            parent->Folders += node->Folders.load();
            parent->Size += node->Size.load();
            parent->Allocated += node->Allocated.load();
        }
        node = parent;
    }
}

// A fixed set of threads sharing one queue of levels.
class TLevelPool {
public:
    explicit TLevelPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            fThreads.emplace_back([this] { Work(); });
    }
    ~TLevelPool()
    {
        {
            std::lock_guard lock(fLock);
            // Set under the lock, so a worker that has just tested the condition but is not yet
            // waiting cannot miss the wake-up.
            fStop = true;
        }
        fChanged.notify_all();
        for (auto& t : fThreads)
            t.join();
    }
    void Add(std::function<void()> job)
    {
        {
            std::lock_guard lock(fLock);
            fJobs.push_back(std::move(job));
            // Counts waiting and running jobs alike. A running level adds its children before it
            // is itself counted off, so zero means that no more levels can appear.
            ++fOutstanding;
        }
        fChanged.notify_one();
    }
    void WaitUntilDone()
    {
        std::unique_lock lock(fLock);
        fDone.wait(lock, [this] { return fOutstanding == 0; });
    }

private:
    void Work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(fLock);
                fChanged.wait(lock, [this] { return fStop || !fJobs.empty(); });
                // An empty queue after the wait means fStop is set; jobs still queued at that
                // point are run first.
                if (fJobs.empty())
                    return;
                // The newest level first keeps the walk deep and the number of
                // waiting enumerators small.
                job = std::move(fJobs.back());
                fJobs.pop_back();
            }
            job();
            std::lock_guard lock(fLock);
            if (--fOutstanding == 0)
                fDone.notify_all();
        }
    }

    std::mutex fLock;
    std::condition_variable fChanged;
    std::condition_variable fDone;
    std::deque<std::function<void()>> fJobs;
    qint64 fOutstanding = 0;
    bool fStop = false;
    std::vector<std::thread> fThreads;
};

struct TWalk {
    TLevelPool* Pool = nullptr;
    std::mutex ErrorLock;
    QStringList Errors;

    void Level(const IHierarchicalEnumeratorPtr& enumerator, const std::shared_ptr<TNode>& node)
    {
        // Summed locally and added to the shared atomics once per level, not once per object.
        qint64 files = 0, folders = 0, size = 0, allocated = 0;
        TSizeData sizeData;
        try {
            while (enumerator->Next()) {
                // What a scan reads of every object.
                const QString name = enumerator->GetObjectName();
                const TAttributes attributes = enumerator->GetAttributes();
                const TKovFileTime written = enumerator->LastChangeDate();
                Q_UNUSED(name);
                Q_UNUSED(written);
                if (attributes & attrDirectory) {
                    ++folders;
                    IHierarchicalEnumeratorPtr child = enumerator->GetChildHierachicalEnumerator();
                    if (child) {
                        auto childNode = std::make_shared<TNode>();
                        childNode->Parent = node;
                        // Must come before Add: a worker could finish the child at once, and
                        // without this count the node could be closed while its own level is still
                        // being listed.
                        ++node->Pending;
                        Pool->Add([this, child, childNode] { Level(child, childNode); });
                    }
                } else {
                    enumerator->CalculateObjectSize(sizeData);
                    ++files;
                    size += sizeData.GetSize();
                    allocated += sizeData.GetAllocated();
                }
            }
        } catch (const std::exception& e) {
            // Errors is shared by all workers. Catching here also keeps the exception from ending
            // the thread, and what was counted before it is still added below.
            std::lock_guard lock(ErrorLock);
            Errors << ExceptionMessage(e);
        }
        node->Files += files;
        node->Folders += folders;
        node->Size += size;
        node->Allocated += allocated;
        // Comes after the sums are added, since it may pass them to the parent at once, and runs
        // after an error too, or the ancestors would never complete.
        Finish(node);
    }
};

} // namespace

TEnumerateResult TEnumerateBenchmark::Run(const QString& folder,
                                          const THierarchicalEnumeratorOptions& options, int threads)
{
    TFileSystemEnumerator::RegisterWithFactory();
    if (threads < 1)
        threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);

    TEnumerateResult result;
    QElapsedTimer timer;
    timer.start();
    const auto root = std::make_shared<TNode>();
    // Declared outside the block so that it outlives the pool, whose workers use it until the
    // destructor joins them.
    TWalk walk;
    {
        TLevelPool pool(threads);
        walk.Pool = &pool;
        IHierarchicalEnumeratorPtr enumerator =
            THierarchicalEnumeratorFactory::CreateForPath(folder, options);
        if (!enumerator)
            throw EInvalidArgumentValue(QStringLiteral("FOLDER"), folder,
                                        QStringLiteral("No enumerator takes the path"));
        pool.Add([&walk, enumerator, root] { walk.Level(enumerator, root); });
        pool.WaitUntilDone();
    }
    result.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.Files = root->Files;
    result.Folders = root->Folders;
    result.Size = root->Size;
    result.Allocated = root->Allocated;
    result.ErrorMessages = walk.Errors;
    result.Errors = walk.Errors.size();
    return result;
}
