#pragma once

#include <QString>

// The common base of the non-visual shell components: an Enabled switch and
// the version text.
class TKovBaseComponent {
public:
    virtual ~TKovBaseComponent() = default;
    virtual bool GetEnabled() const { return fEnabled; }
    virtual void SetEnabled(bool value) { fEnabled = value; }
    bool Enabled() const { return GetEnabled(); }
    // The class name followed by " V9.3.1.738".
    QString Version() const { return ClassName() + QStringLiteral(" V9.3.1.738"); }
    virtual QString ClassName() const = 0;

protected:
    bool fEnabled = false;
};
