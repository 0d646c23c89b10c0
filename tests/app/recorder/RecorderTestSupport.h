/*
 * Shared base for the recorder tests: a real view model wired to a fake clock, a temporary
 * settings file and a recorder whose signals the tests emit, plus helpers that render widgets and
 * classify button contents. The order of the fixture's members matters, since later ones use
 * earlier ones and are destroyed before them.
 */
#pragma once

#include "app/audio/AudioRecorder.h"
#include "app/dictation/RecordingViewModel.h"
#include "app/recorder/RecorderHints.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"

#include "app/widgets/CustomSpinner.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Theme/Theme.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A recording view model on the fake clock with its own settings file; the recorder is a real
// one whose level and readiness signals the tests emit themselves.
struct RecorderFixture
{
    RecorderFixture()
    {
        RecordingViewModel::Dependencies deps;
        // The view model is given plain pointers to members of this fixture. They are declared
        // before it, so they outlive it.
        deps.audioRecorder = &recorder;
        deps.defaults = &defaults;
        deps.accessibilityTrustCheck = [] { return true; };
        deps.frontmostAppName = [] { return std::optional<QString>(QStringLiteral("Tests")); };
        deps.openAccessibilitySettings = [] {};
        viewModel = std::make_unique<RecordingViewModel>(deps);
        // The provider is global and captures this fixture, so the destructor must remove it; a
        // later hint would otherwise read a destroyed map.
        RecorderHints::setDescriptionProvider(
            [this](const QString &name) { return descriptions.value(name); });
    }
    ~RecorderFixture() { RecorderHints::setDescriptionProvider({}); }

    void setLevel(float level) { emit recorder.currentLevelChanged(level); }
    void setReady(bool ready) { emit recorder.isEngineReadyChanged(ready); }
    void setState(const RecordingViewModel::State &state) { viewModel->setState(state); }

    // Comes first so that the fake clock is in place before the other members are built and stays
    // until they are gone.
    FakeClockScope clockScope;
    FakeClock &clock = clockScope.clock;
    // Must precede defaults, whose file path is taken from it.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    AudioRecorder recorder;
    std::unique_ptr<RecordingViewModel> viewModel;
    // Shortcut descriptions by name; a missing name has no shortcut.
    QHash<QString, std::optional<QString>> descriptions;
};

// The widget and its children drawn onto a clear image of its size.
inline QImage renderWidget(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so places the widget does not paint
    // stay transparent and can be tested for alpha 0.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Channels within tolerance (antialiasing, colour rounding).
inline ::testing::AssertionResult colorNear(
    const QColor &actual, const QColor &expected, int tolerance = 6)
{
    const int dr = std::abs(actual.red() - expected.red());
    const int dg = std::abs(actual.green() - expected.green());
    const int db = std::abs(actual.blue() - expected.blue());
    // Alpha is compared too, so a half-transparent pixel of the right hue does not pass for an
    // opaque colour.
    const int da = std::abs(actual.alpha() - expected.alpha());
    if (dr <= tolerance && dg <= tolerance && db <= tolerance && da <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
        << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
        << expected.name(QColor::HexArgb).toStdString();
}

inline QColor pixel(const QImage &image, QPointF point)
{
    // toPoint() rounds to the nearest whole pixel, so a coordinate of 33.5 reads column 34.
    return image.pixelColor(point.toPoint());
}

// Opaque colour as the image stores it.
inline QColor opaque(const Color &color)
{
    QColor c = color.toQColor();
    // The alpha is replaced, not blended against a background.
    c.setAlpha(255);
    return c;
}

enum class ButtonContent { symbol, stopSquare, spinner };

// The stop square is what remains when the icon is neither a spinner nor a symbol; a button
// without an icon counts as one as well.
inline ButtonContent contentOf(HUI::IconButton *button)
{
    if (qobject_cast<CustomSpinner *>(button->icon())) {
        return ButtonContent::spinner;
    }
    return qobject_cast<HUI::Icon *>(button->icon()) ? ButtonContent::symbol
                                                     : ButtonContent::stopSquare;
}

inline QString symbolOf(HUI::IconButton *button)
{
    const auto *icon = qobject_cast<HUI::Icon *>(button->icon());
    // An empty string means that the button shows no symbol, so comparing it with a symbol name
    // fails without a crash.
    return icon ? icon->symbolName() : QString();
}
