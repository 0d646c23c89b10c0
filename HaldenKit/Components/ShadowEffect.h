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
    // How many shadows have been blurred so far in this process; a shadow some effect already
    // made from the same alpha, size and token is taken from it instead.
    static int shadowsMade();

    QRectF boundingRectFor(const QRectF &rect) const override;

    // A widget that knows its painted alpha only changes with some state of its own names that
    // state here, from its paint event; while the key stays the same (and not 0), the shadow is
    // reused without reading the painted pixels back.
    void setAlphaKey(quint64 key) { alphaKey = key; }

protected:
    void draw(QPainter *painter) override;

private:
    ShadowToken shadowToken;
    // The last shadows drawn and the source alpha they were made from.
    QImage shadow;
    QByteArray shadowAlpha;
    QSize shadowSourceSize;
    quint64 alphaKey = 0;
    quint64 shadowAlphaKey = 0;
};

// Attaches, updates or removes the widget's ShadowEffect so it draws token.
void applyShadow(QWidget *widget, const ShadowToken &token);

} // namespace HUI
