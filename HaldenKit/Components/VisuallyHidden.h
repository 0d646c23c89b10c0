#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace HUI {

// Geometry of visually hidden content; the same for every theme.
struct VisuallyHiddenTokens
{
    double width = 1;
    double height = 1;
    double opacity = 0.01;
    double offsetX = -1;
    double offsetY = -1;
};

// Keeps content reachable by keyboard focus and assistive technology but unseen: until focus
// enters it, it takes a 1 × 1 point box, shows a clip of the content's centre at 1 % opacity.
// With focus inside, the content shows at its full size.
class VisuallyHidden
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit VisuallyHidden(QWidget *content, QWidget *parent = nullptr);
    ~VisuallyHidden() override;

    QWidget *content() const { return contentWidget; }
    bool isFocused() const { return focused; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void focusChanged(QWidget *now);
    void setFocused(bool value);

    QWidget *contentWidget;
    QWidget *holder;
    QGraphicsOpacityEffect *opacity;
    bool focused = false;
};

} // namespace HUI
