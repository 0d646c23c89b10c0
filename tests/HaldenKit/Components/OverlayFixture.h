#pragma once

#include "HaldenKit/Components/PortalContainer.h"
#include "HaldenKit/Components/PortalContainerView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// Counts presses that reach it: a click on a backdrop must never land here.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// A 700 x 500 window whose content (a field above a press counter) sits in a container view.
struct OverlayWindow
{
    QWidget window;
    HUI::PortalContainerView *view;
    QWidget *page;
    QLineEdit *field;
    PressCounter *beneath;
    QVBoxLayout *pageLayout;

    OverlayWindow()
    {
        page = new QWidget;
        pageLayout = new QVBoxLayout(page);
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        beneath = new PressCounter;
        beneath->setMinimumHeight(200);
        pageLayout->addWidget(field);
        pageLayout->addWidget(beneath, 1);
        view = new HUI::PortalContainerView(page);
        auto *root = new QVBoxLayout(&window);
        root->setContentsMargins(0, 0, 0, 0);
        root->addWidget(view);
        window.resize(700, 500);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        field->setFocus();
        QCoreApplication::processEvents();
    }

    HUI::PortalContainer *container() const { return view->container(); }

    // Presses and releases at pos of the view (the widget there gets it, as from the pointer).
    void clickAt(QPoint pos)
    {
        QWidget *target = view->childAt(pos);
        if (!target) {
            target = view;
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view, pos));
    }
};

// Runs the posted events of the next turn (focus given back, deferred placement).
inline void nextTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
