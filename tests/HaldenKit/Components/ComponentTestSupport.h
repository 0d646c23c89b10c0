#pragma once

#include "HaldenKit/Components/LibraryLog.h"
#include "HaldenKit/Theme/Color.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <initializer_list>

// Renders a parentless widget at its size hint (or size) onto opaque white, the way a window
// shows it: inside a host, so effects drawn outside it (shadows) behave as on screen. The widget
// comes back hidden and parentless.
inline QImage render(QWidget *widget, QSize size = {})
{
    const QPoint margin(4, 4);
    // Keep the pointer off the widget so it draws at rest.
    QCursor::setPos(-1000, -1000);
    QWidget host;
    widget->setParent(&host);
    widget->move(margin);
    widget->resize(size.isValid() ? size : widget->sizeHint());
    host.resize(widget->size() + QSize(8, 8));
    host.show();
    widget->show();
    QCoreApplication::processEvents();
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect area(margin, widget->size());
    widget->hide();
    widget->setParent(nullptr);
    return image.copy(area);
}

// Shows a widget so it lays out its children (hidden widgets defer their resize events).
inline void showLaidOut(QWidget *widget, QSize size = {})
{
    widget->resize(size.isValid() ? size : widget->sizeHint());
    widget->show();
    QCoreApplication::processEvents();
}

// The colour a token shows over opaque white.
inline QColor overWhite(const Color &token)
{
    const double a = token.isClear() ? 0 : token.alpha();
    return QColor::fromRgbF(float(token.red() * a + (1 - a)), float(token.green() * a + (1 - a)),
        float(token.blue() * a + (1 - a)));
}

inline int colourDistance(QColor a, QColor b)
{
    return qMax(qMax(std::abs(a.red() - b.red()), std::abs(a.green() - b.green())),
        std::abs(a.blue() - b.blue()));
}

inline void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Which frames the watched widgets painted in: each update request to the window is a frame.
class FrameLog : public QObject
{
public:
    FrameLog(QWidget *window, std::initializer_list<QWidget *> watched)
    {
        window->installEventFilter(this);
        for (QWidget *widget : watched) {
            widget->installEventFilter(this);
        }
    }
    int frame = 0;
    QHash<QObject *, QList<int>> painted;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            ++frame;
        } else if (event->type() == QEvent::Paint) {
            painted[object] << frame;
        }
        return false;
    }
};

// Collects the library's log lines while alive.
class LibraryLogCapture
{
public:
    LibraryLogCapture()
    {
        HUI::setLogHandler([this](const QString &line) { lines << line; });
    }
    ~LibraryLogCapture() { HUI::setLogHandler({}); }
    QStringList lines;
};

// Installs a reduce-motion provider answering `reduced` for the test's duration.
class ReducedMotion
{
public:
    explicit ReducedMotion(bool initially) : reduced(initially)
    {
        HUI::setReduceMotionProvider([this] { return reduced; });
    }
    ~ReducedMotion() { HUI::setReduceMotionProvider({}); }
    void set(bool value)
    {
        reduced = value;
        HUI::reduceMotionChanged();
    }

private:
    bool reduced;
};
