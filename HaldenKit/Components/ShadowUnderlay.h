#pragma once

#include "HaldenKit/Theme/ShadowToken.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace HUI {

// The shadow an opaque rounded surface casts, painted by a sibling kept just beneath it.
// Unlike a ShadowEffect on the surface, it never re-renders the surface: with an effect, any
// child repainting (a list row, a text cursor) renders the whole surface again offscreen. The
// shadow is drawn once per size and then only blitted, also while the surface slides.
//
//     auto *shadow = new HUI::ShadowUnderlay(panel);
//     shadow->shadow(theme().shadow.floating.small).radius(theme().size().borderRadius.medium);
class ShadowUnderlay : public QWidget
{
public:
    // Lives in surface's parent, follows surface's geometry, visibility, stacking and parent, and
    // goes when surface is deleted.
    explicit ShadowUnderlay(QWidget *surface);

    ShadowUnderlay &shadow(const ShadowToken &token);
    ShadowUnderlay &radius(double radius);

    const ShadowToken &token() const { return shadowToken; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    bool drawsSomething() const;

    QPointer<QWidget> surface;
    ShadowToken shadowToken;
    double cornerRadius = 0;
    QImage cached;
    QSize cachedFor;
    double cachedRadius = -1;
};

} // namespace HUI
