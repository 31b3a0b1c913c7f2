#pragma once

#include <QString>

#include <memory>

// A progress display that long operations step and poll for cancellation.
// IsCancelled may be called from pool threads.
class IKovProgressControl {
public:
    virtual ~IKovProgressControl() = default;
    virtual int GetMax() const = 0;
    virtual void SetMax(int value) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void StepIt() = 0;
    // Advances by delta (0 only refreshes) and shows the two lines.
    virtual void StepIt(int delta, const QString& line1, const QString& line2) = 0;
    virtual void StepBy(int delta) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual bool IsCancelled() const = 0;
};
using IKovProgressControlPtr = std::shared_ptr<IKovProgressControl>;
