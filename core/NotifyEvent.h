#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

// The common notify event: the argument is the sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

namespace NotifyEventWrappers {
// Keeps a wrapper that has no owner until the program ends.
void KeepUntilExit(QObject* wrapper);
} // namespace NotifyEventWrappers

// Lets a closure serve as an event handler whose life is tied to an owner
// object: the wrapper holds the closure and is freed with its owner (or at
// program end when it has none). The event it returns does nothing once the
// wrapper is gone, instead of calling into a freed object.
template <typename TResult, typename TParam> class TNotifyEventWrapper : public QObject {
public:
    using TEvent = std::function<void(TParam)>;

    // The closure may take the event's argument, take nothing, or take nothing
    // and return a TResult (which is dropped).
    template <typename F> static TEvent CreateNotifyEvent(QObject* owner, F&& closure)
    {
        auto* wrapper = new TNotifyEventWrapper();
        if constexpr (std::is_invocable_v<F&, TParam>) {
            wrapper->fClosureObjectParam = std::forward<F>(closure);
        } else if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            wrapper->FClosureNoParam = std::forward<F>(closure);
        } else {
            static_assert(std::is_convertible_v<std::invoke_result_t<F&>, TResult>,
                          "the closure must take the event's argument or nothing");
            wrapper->FFuncNoParam = std::forward<F>(closure);
        }
        if (owner) {
            // The owner may live in another thread; a child must live in its.
            wrapper->moveToThread(owner->thread());
            wrapper->setParent(owner);
        } else {
            NotifyEventWrappers::KeepUntilExit(wrapper);
        }
        QPointer<TNotifyEventWrapper> alive(wrapper);
        return [alive](TParam arg) {
            if (auto* w = alive.data())
                w->Handler(arg);
        };
    }

    void Handler(TParam arg)
    {
        if (fClosureObjectParam)
            fClosureObjectParam(arg);
        else if (FClosureNoParam)
            FClosureNoParam();
        else if (FFuncNoParam)
            (void)FFuncNoParam();
    }

private:
    TNotifyEventWrapper() = default;

    std::function<void(TParam)> fClosureObjectParam;
    std::function<void()> FClosureNoParam;
    std::function<TResult()> FFuncNoParam;
};
