#pragma once

#include "HaldenKit/Theme/ShadowToken.h"

#include <QGraphicsEffect>

namespace HUI {

// Draws a theme shadow token beneath a widget, outside its rectangle (into the parent's area),
// following the alpha of what the widget paints; see HUI::primerShadow.
class ShadowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit ShadowEffect(QObject *parent = nullptr);

    void setToken(const ShadowToken &token);
    const ShadowToken &token() const { return shadowToken; }

    // False for a token without layers or whose layers are all fully transparent.
    static bool draws(const ShadowToken &token);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    ShadowToken shadowToken;
    // The last shadows drawn and the source alpha they were made from.
    QImage shadow;
    QByteArray shadowAlpha;
    QSize shadowSourceSize;
};

// Attaches, updates or removes the widget's ShadowEffect so it draws token.
void applyShadow(QWidget *widget, const ShadowToken &token);

} // namespace HUI
