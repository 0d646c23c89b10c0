/*
 * Paints the consent badge, the status pill and two onboarding pages into images for each theme
 * and checks single pixels against the theme's colours. Translucent colours are first blended over
 * the theme's background to get the expected value. The pages are also saved as pictures to look
 * at.
 */
#include "OnboardingFixture.h"

#include "app/onboarding/ConsentBadge.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/StatusPill.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QDir>
#include <QPainter>

namespace {

// Blends over an opaque ground: a channel of 1.0 at alpha 0.2 over 0.5 gives 0.2 + 0.4 = 0.6. The
// result is opaque.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)),
        float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Allows two steps of 255 per channel for rounding; alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2
        && qAbs(a.blue() - b.blue()) <= 2;
}

QImage render(QWidget *widget, const QColor &ground)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    // Without the window background flag, the ground shows wherever the widget paints nothing.
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class ConsentPixelsTest : public OnboardingFixture
{
};

TEST_F(ConsentPixelsTest, BadgeAndPillPaintTheirTokensInEveryTheme)
{
    const QString folder = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/onboarding-themes");
    QDir().mkpath(folder);
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        const QColor ground = theme.bgColor.default_;
        QWidget root;
        HUI::withTheme(&root, theme);
        auto *badge = new ConsentBadge(QStringLiteral("mic.fill"), &root);
        auto *pill = new StatusPill(QStringLiteral("Microphone"), QStringLiteral("Granted"),
            QStringLiteral("Not Granted"), &root);
        // At least 100 by 100, so the sampled pixel exists.
        badge->resize(badge->sizeHint().expandedTo(QSize(100, 100)));
        const QImage badgeImage = render(badge, ground);
        EXPECT_TRUE(
            near(badgeImage.pixelColor(50, 8), over(theme.bgColor.success.emphasis, ground)));
        for (const bool granted : {true, false}) {
            pill->setGranted(granted);
            // The two labels differ in length, so the size is taken again after each change.
            pill->resize(pill->sizeHint());
            EXPECT_EQ(pill->height(), 32);
            const QImage image = render(pill, ground);
            const QColor fill = granted ? theme.bgColor.success.muted : theme.bgColor.danger.muted;
            // Between the symbol and the end of the capsule, clear of the text and the border.
            EXPECT_TRUE(near(image.pixelColor(pill->width() - 6, 16), over(fill, ground)))
                << (granted ? "granted" : "not granted");
        }

        for (const OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::microphone}) {
            OnboardingView view(environment(), step);
            HUI::withTheme(&view, theme);
            view.resize(800, 700);
            // Magenta would show through if the page did not paint its own background.
            const QImage page = render(&view, Qt::magenta);
            EXPECT_EQ(page.pixelColor(3, 3), ground);
            page.save(folder + QLatin1Char('/') + theme.name
                + (step == OnboardingStep::welcome ? QStringLiteral("-welcome.png")
                                                   : QStringLiteral("-microphone.png")));
        }
    }
}

} // namespace
