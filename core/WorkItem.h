#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

// A unit of work for a worker pool (see WorkerThreadPool.h). The pool holds
// the item until it is done: queued, DoWork on a worker, then the work-done
// handler on the main thread, then released.
class IWorkItem {
public:
    virtual ~IWorkItem() = default;
    // Run on the main thread after DoWork; empty when there is nothing to do.
    virtual std::function<void()> GetOnWorkDone() = 0;
    virtual qintptr GetTag() const = 0;
    virtual qintptr GetGroupTag() const = 0;
    virtual void DoWork() = 0;
    virtual void Terminate() = 0;
    virtual void SetPause(bool value) = 0;
    // Records an exception that left DoWork or the work-done handler.
    virtual void SetError(std::exception_ptr error, const QString& message) = 0;
    const std::type_info& ClassType() const { return typeid(*this); }
};
using IWorkItemPtr = std::shared_ptr<IWorkItem>;

// The class criterion of the pool's searches: a work-item class, matching
// items of that class and of every class derived from it; the default value
// matches any item.
class TWorkItemClass {
public:
    TWorkItemClass() = default;
    template <typename T> static TWorkItemClass Of()
    {
        static_assert(std::is_base_of_v<IWorkItem, T>, "not a work-item class");
        TWorkItemClass c;
        c.fMatches = [](const IWorkItem& item) { return dynamic_cast<const T*>(&item) != nullptr; };
        return c;
    }
    bool IsAny() const { return !fMatches; }
    bool Matches(const IWorkItem& item) const { return !fMatches || fMatches(item); }

private:
    std::function<bool(const IWorkItem&)> fMatches;
};

// Tag, group tag and class together: zero tags and the default class mean any.
bool WorkItemMatches(const IWorkItem& item, qintptr tag, qintptr groupTag, const TWorkItemClass& itemClass);

// The base class of work items: tags, a pause flag and a terminate flag.
class TBasicWorkItem : public IWorkItem {
public:
    using TNotifyEvent = std::function<void(TBasicWorkItem* sender)>;

    TBasicWorkItem() = default;
    ~TBasicWorkItem() override;

    void DoWork() override = 0;
    std::function<void()> GetOnWorkDone() override;
    void Terminate() override;
    void SetPause(bool value) override;
    void SetError(std::exception_ptr error, const QString& message) override;

    qintptr GetTag() const override { return fTag; }
    qintptr GetGroupTag() const override { return fGroupTag; }
    qintptr Tag() const { return fTag; }
    void SetTag(qintptr value) { fTag = value; }
    qintptr GroupTag() const { return fGroupTag; }
    void SetGroupTag(qintptr value) { fGroupTag = value; }

    // While paused and not terminated, waits (re-checking at least every
    // 100 ms); then answers whether the item was told to stop. DoWork calls
    // it between steps and leaves when it is true. On the main thread it
    // answers at once: the pause is lifted from there.
    bool Terminated();
    // The flag itself, without waiting while paused.
    bool TerminateRequested() const { return fTerminated.load(); }
    bool Paused() const { return fPaused.load(); }
    // Waits up to the given time; returns early, true, when the item is told
    // to stop.
    bool SleepUnlessTerminated(int milliseconds);

    // A handler set here becomes the item's work-done step (called with the
    // item on the main thread); an empty one clears the work-done step.
    const TNotifyEvent& OnTerminate() const { return fOnTerminate; }
    void SetOnTerminate(TNotifyEvent handler);

    // The failure recorded by the pool when DoWork or the work-done step raised.
    bool Failed() const;
    QString ErrorMessage() const;
    std::exception_ptr Error() const;

protected:
    // Subclasses may set the work-done step directly.
    std::function<void()> fOnWorkDone;

private:
    qintptr fTag = 0;
    qintptr fGroupTag = 0;
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fPaused{false};
    TNotifyEvent fOnTerminate;
    mutable std::mutex fLock;
    std::condition_variable fChanged;
    std::exception_ptr fError;
    QString fErrorMessage;
};
