#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <QWidget>

#include <optional>

// Placeholder for the omnibar launcher until its window is built: the 600 × 52 floating panel,
// toggled by the hot key and the tray menu, that remembers the application in front and says
// that the launcher is not there yet.
class OmnibarWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 600;
    static constexpr int panelHeight = 52;

    OmnibarWindow();

    // Hides the panel when it is visible; otherwise remembers the application in front, posts
    // "omnibarWillShow", counts one opening and shows the panel.
    void toggleWindow();

    const std::optional<FrontmostApplication> &previousApplication() const { return previous; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeOnScreen();

    std::optional<FrontmostApplication> previous;
};
