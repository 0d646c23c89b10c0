#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QScreen;

// Paints each screen with its own colour and a green square in its top-left corner, through
// windows above everything, so captures have something known to show.
class ScreenColors
{
public:
    static QColor colorOf(int screenIndex);

    ScreenColors();
    ~ScreenColors();
    // True once every window is mapped and drawn.
    bool waitUntilShown();
    void hide();

private:
    std::vector<std::unique_ptr<QWidget>> windows;
};
