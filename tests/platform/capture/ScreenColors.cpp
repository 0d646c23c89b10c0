/*
 * Gives capture tests pixels they can predict by covering the screens with frameless windows. The
 * windows are created in the order of QGuiApplication::screens(), so the window at index i has the
 * colour colorOf(i). The constructor only asks for them to be shown; a caller must see
 * waitUntilShown() return true before it grabs anything. That wait polls the painted flag, which
 * ColorWindow sets at the end of its paint event.
 */
#include "ScreenColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {
class ColorWindow : public QWidget
{
public:
    ColorWindow(QScreen *screen, QColor color)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , color(color)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color);
        painter.fillRect(QRect(0, 0, 20, 20), Qt::green);
        painted = true;
    }

private:
    QColor color;
};
} // namespace

// The colours repeat after three screens: index 3 gets the colour of index 0. The index must not
// be negative.
QColor ScreenColors::colorOf(int screenIndex)
{
    static const QList<QColor> colors {
        QColor(200, 30, 30), QColor(30, 30, 200), QColor(30, 160, 30)};
    return colors[screenIndex % colors.size()];
}

ScreenColors::ScreenColors()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        auto window = std::make_unique<ColorWindow>(screens[i], colorOf(i));
        window->show();
        windows.push_back(std::move(window));
    }
}

ScreenColors::~ScreenColors() = default;

bool ScreenColors::waitUntilShown()
{
    for (auto &window : windows) {
        if (!QTest::qWaitForWindowExposed(window.get())) {
            return false;
        }
        // The cast holds because the constructor puts nothing but ColorWindow objects into the
        // list.
        auto *colored = static_cast<ColorWindow *>(window.get());
        if (!QTest::qWaitFor([colored] { return colored->painted; })) {
            return false;
        }
    }
    // The X server has the pixels once the backing store was flushed.
    QTest::qWait(150);
    return true;
}

void ScreenColors::hide()
{
    for (auto &window : windows) {
        window->hide();
    }
    QTest::qWait(150);
}
