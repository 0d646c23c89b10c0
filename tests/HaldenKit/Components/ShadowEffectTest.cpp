#include "ComponentTestSupport.h"

#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// An opaque square whose colour changes while its alpha does not.
class Square : public QWidget
{
public:
    using QWidget::QWidget;
    QColor colour = Qt::red;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(4, 4, -4, -4), colour);
    }
};

} // namespace

// With its alpha named by a key, the effect reuses its shadow without reading the alpha back:
// every picture must match the one drawn without a key, at every place the widget sits, and the
// content's changes must show.
TEST(ShadowEffect, KnownAlphaDrawsAsTheOffscreenCopyDoes)
{
    const ShadowToken token
        = ShadowToken::layer({Color::rgba(0, 0, 0, 0.5), /*offsetX*/ 2, /*offsetY*/ 4, /*blur*/ 8});
    QWidget host;
    host.resize(80, 80);
    auto *square = new Square(&host);
    square->resize(40, 40);
    applyShadow(square, token);
    auto *effect = qobject_cast<ShadowEffect *>(square->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    host.show();
    const auto onWhite = [&] {
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QPoint places[] = {QPoint(10, 12), QPoint(23, 17)};
    const QColor colours[] = {Qt::red, Qt::blue};
    QImage copied[2][2];
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < 2; ++c) {
            square->move(places[p]);
            square->colour = colours[c];
            copied[p][c] = onWhite();
            EXPECT_EQ(copied[p][c].pixelColor(places[p] + QPoint(20, 20)), colours[c]);
            // Just below the square: its shadow.
            EXPECT_LT(copied[p][c].pixelColor(places[p] + QPoint(20, 38)).lightness(), 240);
        }
    }
    // The first picture with the key learns the shadow; the later ones reuse it, as the
    // content's colour and the widget's place change under the same key.
    effect->setAlphaKey(1);
    for (int round = 0; round < 2; ++round) {
        for (int p = 0; p < 2; ++p) {
            for (int c = 0; c < 2; ++c) {
                square->move(places[p]);
                square->colour = colours[c];
                const QImage direct = onWhite();
                int differ = 0;
                QPoint first;
                for (int y = 0; y < direct.height(); ++y) {
                    for (int x = 0; x < direct.width(); ++x) {
                        if (direct.pixel(x, y) != copied[p][c].pixel(x, y)) {
                            first = differ++ ? first : QPoint(x, y);
                        }
                    }
                }
                EXPECT_EQ(differ, 0) << round << " " << p << " " << c << " first at " << first.x()
                                     << "," << first.y() << " " << std::hex << direct.pixel(first)
                                     << " " << copied[p][c].pixel(first);
            }
        }
    }
}

// A widget built afresh that paints what an earlier one painted, under the same token, draws
// the earlier one's shadow without blurring again; another size or token blurs its own.
TEST(ShadowEffect, AWidgetBuiltAfreshTakesTheShadowMadeForTheSameAlpha)
{
    const ShadowToken token
        = ShadowToken::layer({Color::rgba(0, 0, 0, 0.5), /*offsetX*/ 1, /*offsetY*/ 3, /*blur*/ 6});
    const ShadowToken other = ShadowToken::layer(
        {Color::rgba(0, 0, 0, 0.5), /*offsetX*/ 1, /*offsetY*/ 3, /*blur*/ 10});
    struct Built
    {
        QImage picture;
        int blurred;
    };
    const auto build = [](const ShadowToken &shadow, QSize size, QColor colour) {
        QWidget host;
        host.resize(90, 90);
        auto *square = new Square(&host);
        square->colour = colour;
        square->setGeometry(QRect(QPoint(20, 20), size));
        applyShadow(square, shadow);
        host.show();
        const int before = ShadowEffect::shadowsMade();
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return Built {image, ShadowEffect::shadowsMade() - before};
    };
    const Built first = build(token, QSize(41, 37), Qt::red);
    const Built again = build(token, QSize(41, 37), Qt::red);
    // The content may change under the same alpha.
    const Built recoloured = build(token, QSize(41, 37), Qt::blue);
    EXPECT_EQ(again.blurred, 0);
    EXPECT_EQ(recoloured.blurred, 0);
    EXPECT_EQ(again.picture, first.picture);
    EXPECT_EQ(recoloured.picture.pixelColor(50, 54), first.picture.pixelColor(50, 54));
    EXPECT_EQ(recoloured.picture.pixelColor(40, 40), QColor(Qt::blue));
    // Just below the square: its shadow.
    EXPECT_LT(first.picture.pixelColor(40, 54).lightness(), 240);

    const Built wider = build(token, QSize(45, 37), Qt::red);
    const Built softer = build(other, QSize(41, 37), Qt::red);
    EXPECT_EQ(wider.blurred, 1);
    EXPECT_EQ(softer.blurred, 1);
    EXPECT_NE(softer.picture, first.picture);
}

namespace {

// An opaque square inset from its widget's edges, so the inset changes the painted alpha.
class InsetSquare : public QWidget
{
public:
    InsetSquare(int inset, QWidget *parent) : QWidget(parent), inset(inset) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect().adjusted(inset, inset, -inset, -inset), Qt::darkGreen);
    }

private:
    int inset;
};

struct SharedShadowCase
{
    const char *name;
    int inset;
    bool largerToken;
};

} // namespace

// Widgets that paint the same alpha under the same token share one blurred shadow; each must
// still draw exactly the shadow of its own alpha and token, whichever widget came first.
TEST(ShadowEffect, EachWidgetDrawsTheShadowOfItsOwnAlphaAndToken)
{
    const ShadowToken small
        = ShadowToken::layer({Color::rgba(0, 0, 0, 0.5), /*offsetX*/ 2, /*offsetY*/ 4, /*blur*/ 8});
    const ShadowToken large = ShadowToken::layer(
        {Color::rgba(0, 0, 0, 0.6), /*offsetX*/ 0, /*offsetY*/ 6, /*blur*/ 12});
    const SharedShadowCase cases[] = {
        {"first", 4, false},
        {"sameAlphaAndToken", 4, false},
        {"otherAlpha", 9, false},
        {"otherToken", 4, true},
        {"firstAgain", 4, false},
    };
    for (const SharedShadowCase &row : cases) {
        SCOPED_TRACE(row.name);
        const ShadowToken &token = row.largerToken ? large : small;
        QWidget host;
        host.resize(90, 90);
        auto *square = new InsetSquare(row.inset, &host);
        square->setGeometry(20, 16, 40, 40);
        host.show();
        QImage content(square->size(), QImage::Format_ARGB32_Premultiplied);
        content.fill(Qt::transparent);
        square->render(&content, QPoint(), QRegion(), QWidget::DrawChildren);
        applyShadow(square, token);

        QImage drawn(host.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        host.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage expected(host.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            const QMargins margins = shadowMargins(token);
            QPainter painter(&expected);
            painter.drawImage(square->pos() - QPoint(margins.left(), margins.top()),
                primerShadowLayer(content, token));
            painter.drawImage(square->pos(), content);
        }
        int differ = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                differ += drawn.pixel(x, y) != expected.pixel(x, y);
            }
        }
        EXPECT_EQ(differ, 0);
        // Just below the painted square: its shadow.
        EXPECT_LT(drawn.pixelColor(QPoint(40, 16 + 40 - row.inset + 2)).lightness(), 250);
    }
}
