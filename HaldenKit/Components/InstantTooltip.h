#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace HUI {

// The bubble a segment shows its help text in, at once, centred under its anchor with its
// bottom edge 28 below the anchor's. It is a child of the anchor's window raised above the
// rest and transparent for the mouse (so it cannot hold itself open); it fades in and out over
// 0.1 s, ease-in. QToolTip has its own look, delay and place, so it is not used.
class InstantTooltip
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit InstantTooltip(const QString &text, QWidget *anchor);

    void setText(const QString &text);
    QString text() const { return content; }
    // Fades in (true) or out; hidden once faded out.
    void setShown(bool shown);
    bool isShowing() const { return wanted; }
    double opacity() const { return alpha; }
    QVariantAnimation *fade() const { return animation; }

    QSize sizeHint() const override;

    static constexpr double offsetBelow = 28;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QString content;
    QPointer<QWidget> anchor;
    QVariantAnimation *animation;
    double alpha = 0;
    bool wanted = false;
};

} // namespace HUI
