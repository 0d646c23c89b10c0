#pragma once

#include "HaldenKit/Testing/ColorSampler.h"
#include "HaldenKit/Testing/DiagnosticBox.h"

#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace HUI {

class Button;
class Text;

// Checks at the press of "Run Color Tests" whether eight ways of making white come out white:
// each is drawn as text, as a symbol and as a filled circle on the standard blue, rendered off
// screen, sampled at (50, 20) and compared with white within 0.15. Shows a selectable log and,
// after a run, one green or red line per measurement. The run is synchronous.
//
// The text sample is a reading of what lies at (50, 20), not of the glyphs: with Inter at 20 px
// that point is the gap between the "E" and the "S" of "TEST", so every text line reads the blue.
class AutomatedColorTest : public DiagnosticBox
{
    Q_OBJECT
public:
    struct TestCase
    {
        QUuid id = QUuid::createUuid();
        QString name;
        Color color;
        QString expectedRGB;
        std::optional<ColorSampler::ColorTestResult> textResult;
        std::optional<ColorSampler::ColorTestResult> imageResult;
        std::optional<ColorSampler::ColorTestResult> shapeResult;
    };

    // One way of making white, as the colour diagnostic view shows it too.
    struct ColorPath
    {
        QString name;
        QString description;
        Color color;
    };
    // The eight, in run order; the first reads theme.fgColor.onEmphasis.
    static std::vector<ColorPath> colorPaths(const Theme &theme);

    static constexpr QSizeF renderSize {100, 40};
    static constexpr QPointF samplingPoint {50, 20};
    static constexpr double tolerance = 0.15;

    explicit AutomatedColorTest(QWidget *parent = nullptr);
    ~AutomatedColorTest() override;

    const std::vector<TestCase> &testResults() const { return results; }
    const QString &testLog() const { return log; }
    bool isRunning() const { return running; }
    Button *runButton() const { return button; }

    // Unlike the sample boxes, the log and the summary wrap: a run never widens the board past
    // the window it opened in.
    QSize minimumSizeHint() const override { return ThemedWidget::minimumSizeHint(); }

    // One rendering's line of the log, against white at the sampling point; result is set only
    // when the image gave a pixel to judge.
    static QString judgeRendering(const QString &caseName, const QString &elementType,
        const QImage &image, std::optional<ColorSampler::ColorTestResult> &result);

    // The three renderings of a colour, each a 100 × 40 widget on the standard blue.
    static std::unique_ptr<QWidget> createTextView(const Color &color);
    static std::unique_ptr<QWidget> createImageView(const Color &color);
    static std::unique_ptr<QWidget> createShapeView(const Color &color);

protected:
    void themeChanged() override;

private:
    void runTests();
    void showState();

    Text *environmentLine;
    Button *button;
    QLabel *logLabel;
    QWidget *summary;
    QVBoxLayout *summaryLayout;

    std::vector<TestCase> results;
    bool running = false;
    QString log = QStringLiteral("Ready to run tests");
};

} // namespace HUI
