#include "workstation/VESKSysView.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(CVESKSysView, CView)

QWidget* CVESKSysView::CreateViewWidget(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    w->setPalette(pal);
    return w;
}
