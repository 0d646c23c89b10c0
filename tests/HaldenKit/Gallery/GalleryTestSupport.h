#pragma once

// Shared by the gallery's pixel tests: colours of tokens over a background, pixel search, and
// rendering a registered page under a theme into the build tree's gallery folder.
#include "HaldenKit/Testing/Gallery.h"
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Readable test names in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace gallery_support {

// The colour a token shows when drawn over the gallery's background.
inline QColor over(const Color &token, const Color &background)
{
    const double a = token.isClear() ? 0 : token.alpha();
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(float(mix(token.red(), background.red())),
        float(mix(token.green(), background.green())), float(mix(token.blue(), background.blue())));
}

inline int distance(QColor a, QColor b)
{
    return qMax(qMax(std::abs(a.red() - b.red()), std::abs(a.green() - b.green())),
        std::abs(a.blue() - b.blue()));
}

// Whether some pixel of rect is within tolerance of colour.
inline bool anyPixelNear(const QImage &image, const QRect &rect, QColor colour, int tolerance)
{
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (distance(image.pixelColor(x, y), colour) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

// The nine theme names, for suites instantiated once per theme, and a test name for each.
inline std::vector<QString> themeNames()
{
    std::vector<QString> names;
    for (const Theme &theme : Theme::all()) {
        names.push_back(theme.name);
    }
    return names;
}

inline std::string themeTestName(const ::testing::TestParamInfo<QString> &info)
{
    QString name = info.param;
    name.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return name.toStdString();
}

// Writes image as <GALLERY_OUTPUT_DIR>/<subfolder>/<theme>.png, replacing it whole (tests of
// one theme may write the same file at the same time).
inline void saveGalleryImage(const QImage &image, const QString &subfolder, const Theme &theme)
{
    QDir folder(QStringLiteral(GALLERY_OUTPUT_DIR));
    if (!subfolder.isEmpty()) {
        folder.mkpath(subfolder);
        folder.cd(subfolder);
    } else {
        folder.mkpath(QStringLiteral("."));
    }
    QSaveFile file(folder.filePath(theme.name + QStringLiteral(".png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&file, "PNG"));
    ASSERT_TRUE(file.commit());
}

// A registered gallery page shown under theme, grabbed and written to gallery/<page>/<theme>.png.
struct RenderedPage
{
    std::unique_ptr<QWidget> widget;
    HUI::GalleryPage *page = nullptr; // widget, when it is a GalleryPage (probes)
    QImage image;

    QRect probeRect(const QString &name) const { return page ? page->probeRect(name) : QRect(); }
    QColor at(const QString &probe, QPoint offset) const
    {
        const QRect rect = probeRect(probe);
        EXPECT_FALSE(rect.isEmpty()) << probe.toStdString();
        return image.pixelColor(rect.topLeft() + offset);
    }
};

inline RenderedPage renderPage(const QString &name, const Theme &theme)
{
    RenderedPage rendered;
    rendered.widget.reset(HUI::Gallery::createPage(name));
    if (!rendered.widget) {
        ADD_FAILURE() << "no gallery page " << name.toStdString();
        return rendered;
    }
    rendered.page = qobject_cast<HUI::GalleryPage *>(rendered.widget.get());
    HUI::withTheme(rendered.widget.get(), theme);
    HUI::withThemeColorScheme(rendered.widget.get());
    rendered.widget->show();
    QCoreApplication::processEvents();
    // Every animation held at its start, so a page draws the same in every run.
    for (QVariantAnimation *animation : rendered.widget->findChildren<QVariantAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running) {
            animation->pause();
        }
        animation->setCurrentTime(0);
    }
    rendered.image = rendered.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveGalleryImage(rendered.image, name, theme);
    return rendered;
}

} // namespace gallery_support
