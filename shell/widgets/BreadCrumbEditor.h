#pragma once

#include <QString>

class QWidget;
class TCustomBreadCrumbControl;

// The control that replaces a breadcrumb bar's crumbs while the path is edited.
class IBreadCrumbEditor {
public:
    virtual ~IBreadCrumbEditor() = default;
    virtual void SetHost(TCustomBreadCrumbControl* host) = 0;
    virtual void ShowEditor() = 0;
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& value) = 0;
    virtual void HideEditor() = 0;
    virtual QWidget* GetControl() = 0;
};
