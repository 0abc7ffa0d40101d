// The scheme view of the installation document.
#pragma once

#include "workstation/VESKSysDoc.h"
#include "workstation/alarms/PCSchemeOwner.h"

// The scheme view: its scheme shows the segments' states (set by the scheme view's owner).
class CVESKSysView : public CView, public PCSchemeOwner {
    DECLARE_DYNAMIC(CVESKSysView)
public:
    PCSchemeBase* GetOwnerScheme() const override { return m_pScheme; }
    PCSchemeBase* m_pScheme = nullptr;  // not owned

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
};
