#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <type_traits>
#include <utility>

class TCustomRootData;
class TGlobalOptionsHM;
class TMainForm;

// What the automation objects need of the running program: its options and
// the main window's operations. The main window offers them through an
// adapter; tests hand in their own.
class IAutomationHost {
public:
    virtual ~IAutomationHost() = default;
    virtual TGlobalOptionsHM* Options() const = 0;
    // The full path of the selected tree element; empty without a root.
    virtual QString SelectedPath() const = 0;
    // The views show the current display settings again.
    virtual void RefreshViews() = 0;
    // Every root of the directory tree is read again from the database.
    virtual void ReloadAllRoots() = 0;
    // The root shown; none without.
    virtual TCustomRootData* CurrentRoot() const = 0;
    // Whether the window has an open database connection (it connects when
    // that has not happened yet).
    virtual bool Connected() = 0;
    // The main window whose connection, roots and directory tree the
    // members act on; none without a window.
    virtual TMainForm* Form() const = 0;
};

// The D-Bus error of a failed member: "Harrowmere.Error.Code<N>" with the
// member's number and its message unchanged.
QString AutomationErrorName(qint64 pCode);

// The common part of the objects served on the bus: every member runs
// through Guard, which turns the exceptions of its body into the caller's
// D-Bus error and tells the server who called.
class TAutomationObject : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit TAutomationObject(IAutomationHost* pHost, QObject* pParent = nullptr)
        : QObject(pParent), fHost(pHost)
    {
    }
    IAutomationHost* Host() const { return fHost; }

    // Raises the member failure with its number.
    [[noreturn]] static void Fail(qint64 pCode, const QString& pMessage);

signals:
    // A member was called by this unique bus name.
    void Called(const QString& pCaller);

protected:
    template <class F> auto Guard(F&& pBody) -> decltype(pBody())
    {
        using R = decltype(pBody());
        NoteCaller();
        try {
            return std::forward<F>(pBody)();
        } catch (...) {
            ReportCurrentException();
        }
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
    TGlobalOptionsHM& Options() const;

private:
    void NoteCaller();
    void ReportCurrentException();

    IAutomationHost* fHost;
};

// Values as the members read them.
namespace AutomationValues {
// A small code (a signed byte on the wire); another value fails with 87.
int SmallCode(int pValue, const char* pName);
// A date: empty gives 0; text is read by the format settings first, else as
// year, month and day separated by any non-digit; other text fails with 87.
double ReadDate(const QString& pText);
} // namespace AutomationValues
