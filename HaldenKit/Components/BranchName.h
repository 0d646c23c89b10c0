#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace HUI {

class Text;

// A branch name as a small tinted pill in the monospaced small-body font, optionally after a
// leading visual. With an action it is a link: link colour, pointing-hand cursor, and a click
// (press and release on it) runs the action.
class BranchName
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit BranchName(const QString &name, QWidget *parent = nullptr);
    BranchName(const QString &name, std::function<void()> action, QWidget *parent = nullptr);
    explicit BranchName(QWidget *content, QWidget *parent = nullptr);
    BranchName(std::function<void()> action, QWidget *content, QWidget *parent = nullptr);

    // Replaces any earlier visual (the earlier one is deleted). An HUI::Icon is tinted with the
    // pill's foreground colour.
    BranchName &leadingVisual(QWidget *visual);

    bool isLink() const { return bool(action); }
    QWidget *content() const { return contentWidget; }
    QWidget *leadingVisualWidget() const { return visual; }
    Color foregroundColor() const;
    Color backgroundColor() const;
    QFont monoFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void themeChanged() override;

private:
    void setUp(QWidget *content);
    void applyStyle();

    std::function<void()> action;
    QHBoxLayout *row = nullptr;
    QWidget *contentWidget = nullptr;
    Text *nameText = nullptr;
    QWidget *visual = nullptr;
    bool pressed = false;
};

} // namespace HUI
