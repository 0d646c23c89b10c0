#include "HaldenKit/Testing/AutomatedColorTest.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace HUI {

namespace {

// A 100 × 40 host on the standard blue with content centred in it.
std::unique_ptr<QWidget> host(QWidget *content)
{
    auto box = std::make_unique<DiagnosticBox>();
    box->fill(DiagnosticStyle::blue()).centred().add(content);
    box->resize(AutomatedColorTest::renderSize.toSize());
    return box;
}

QString elementLabel(const QString &elementType)
{
    return QStringLiteral("  ") + elementType.toUpper() + QStringLiteral(": ");
}

} // namespace

std::vector<AutomatedColorTest::ColorPath> AutomatedColorTest::colorPaths(const Theme &theme)
{
    return {
        {QStringLiteral("1. theme.fgColor.onEmphasis"), QStringLiteral("from theme"),
            theme.fgColor.onEmphasis},
        {QStringLiteral("2. QColor(Qt::white)"), QStringLiteral("Qt constant"),
            Color::fromQColor(QColor(Qt::white))},
        {QStringLiteral("3. Color::fromHex(\"#ffffff\")"), QStringLiteral("hex parser"),
            Color::fromHex(u"#ffffff")},
        {QStringLiteral("4. Color::rgba(1, 1, 1)"), QStringLiteral("explicit sRGB"),
            Color::rgba(1, 1, 1)},
        {QStringLiteral("5. Color::fromQColor(Qt::white)"), QStringLiteral("from QColor"),
            Color::fromQColor(Qt::white)},
        {QStringLiteral("6. Color::fromQColor(QColor::fromRgbF(1, 1, 1))"),
            QStringLiteral("QColor from floats"), Color::fromQColor(QColor::fromRgbF(1, 1, 1))},
        {QStringLiteral("7. Color::fromHexFixed(\"#ffffff\")"), QStringLiteral("device RGB fix"),
            Color::fromHexFixed(u"#ffffff")},
        {QStringLiteral("8. Color::fromHexStatic(\"#ffffff\")"), QStringLiteral("static RGB fix"),
            Color::fromHexStatic(u"#ffffff")},
    };
}

std::unique_ptr<QWidget> AutomatedColorTest::createTextView(const Color &color)
{
    auto *text = new Text(QStringLiteral("TEST"));
    text->foregroundColor(color).font(DiagnosticStyle::system(20));
    return host(text);
}

std::unique_ptr<QWidget> AutomatedColorTest::createImageView(const Color &color)
{
    auto *icon = new Icon(Icon::starFill());
    icon->pixelSize(20).foregroundColor(color);
    return host(icon);
}

std::unique_ptr<QWidget> AutomatedColorTest::createShapeView(const Color &color)
{
    auto *circle = new DiagnosticBox;
    circle->fill(color).circle();
    circle->setFixedSize(30, 30);
    return host(circle);
}

AutomatedColorTest::AutomatedColorTest(QWidget *parent) : DiagnosticBox(Direction::column, parent)
{
    fill(DiagnosticStyle::gray().opacity(0.2))
        .radius(8)
        .padding(DiagnosticStyle::padding)
        .spacing(16);

    auto *title = new Text(QStringLiteral("Automated Color Test"));
    title->font(DiagnosticStyle::headline());
    add(title);
    environmentLine = new Text;
    environmentLine->font(DiagnosticStyle::caption());
    add(environmentLine);
    button = new Button(QStringLiteral("Run Color Tests"), [this] { runTests(); });
    add(button);
    contents()->addWidget(new Divider);

    logLabel = new QLabel;
    logLabel->setFont(DiagnosticStyle::monospaced(DiagnosticStyle::caption()));
    logLabel->setTextFormat(Qt::PlainText);
    logLabel->setWordWrap(true);
    logLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    logLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logLabel->setFocusPolicy(Qt::StrongFocus);
    logLabel->setAccessibleName(QStringLiteral("Test log"));
    auto *scroll = new QScrollArea;
    scroll->setWidget(logLabel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    logLabel->setAutoFillBackground(false);
    scroll->setFixedHeight(300);
    contents()->addWidget(scroll);

    summary = new QWidget;
    summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(16);
    contents()->addWidget(summary);
    showState();
}

AutomatedColorTest::~AutomatedColorTest() = default;

void AutomatedColorTest::themeChanged()
{
    showState();
}

void AutomatedColorTest::runTests()
{
    // The button stays enabled: the run never turns the event loop, so no press can reach it
    // meanwhile, and disabling the focused button would send the keyboard focus elsewhere.
    running = true;
    log = QStringLiteral("Starting tests...\n");
    results.clear();

    std::vector<TestCase> cases;
    for (const ColorPath &path : colorPaths(theme())) {
        cases.push_back({QUuid::createUuid(), path.name, path.color, QStringLiteral("#FFFFFF"),
            std::nullopt, std::nullopt, std::nullopt});
    }
    struct Rendering
    {
        QString elementType;
        std::unique_ptr<QWidget> (*create)(const Color &);
        std::optional<ColorSampler::ColorTestResult> TestCase::*result;
    };
    const Rendering renderings[] = {
        {QStringLiteral("text"), &createTextView, &TestCase::textResult},
        {QStringLiteral("image"), &createImageView, &TestCase::imageResult},
        {QStringLiteral("shape"), &createShapeView, &TestCase::shapeResult},
    };
    for (TestCase &testCase : cases) {
        log += QStringLiteral("\nTesting: ") + testCase.name + QLatin1Char('\n');
        for (const Rendering &rendering : renderings) {
            const std::unique_ptr<QWidget> view = rendering.create(testCase.color);
            const QImage image = ColorSampler::renderView(*view, renderSize);
            log += judgeRendering(
                testCase.name, rendering.elementType, image, testCase.*rendering.result);
        }
    }
    results = std::move(cases);
    log += QStringLiteral("\n✅ Tests complete!");
    running = false;
    showState();
}

QString AutomatedColorTest::judgeRendering(const QString &caseName, const QString &elementType,
    const QImage &image, std::optional<ColorSampler::ColorTestResult> &result)
{
    // Skipping without a word would let the log end in "Tests complete!" with a measurement
    // missing; a skip is reported and counts as a failure.
    const QString skipped = elementLabel(elementType) + QStringLiteral("⚠️ SKIPPED ") + caseName
        + QStringLiteral(" [") + elementType + QStringLiteral("] - ");
    if (image.isNull()) {
        return skipped + QStringLiteral("nothing rendered\n");
    }
    const std::optional<QColor> sampled = ColorSampler::sampleColor(image, samplingPoint);
    if (!sampled) {
        return skipped + QStringLiteral("no pixel at (50, 20)\n");
    }
    const QColor reference = DiagnosticStyle::white();
    result = ColorSampler::ColorTestResult {caseName, elementType, reference, *sampled,
        samplingPoint, ColorSampler::colorsMatch(reference, *sampled, tolerance),
        ColorSampler::colorDistance(reference, *sampled)};
    return elementLabel(elementType) + result->description() + QLatin1Char('\n');
}

void AutomatedColorTest::showState()
{
    environmentLine->setText(QStringLiteral("Environment: colorScheme=")
        + (colorScheme() == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        + QStringLiteral(", theme.isDark=")
        + (theme().isDark ? QStringLiteral("true") : QStringLiteral("false")));
    logLabel->setText(log);

    while (QLayoutItem *item = summaryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    summary->setVisible(!results.empty());
    if (results.empty()) {
        return;
    }
    summaryLayout->addWidget(new Divider);
    auto *heading = new Text(QStringLiteral("Test Results Summary"));
    heading->font(DiagnosticStyle::subheadline()).weight(FontWeight::bold);
    summaryLayout->addWidget(heading);
    const QFont resultFont = DiagnosticStyle::monospaced(DiagnosticStyle::caption2());
    for (const TestCase &testCase : results) {
        auto *block = new QWidget;
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(4);
        auto *name = new Text(testCase.name);
        name->font(DiagnosticStyle::caption()).weight(FontWeight::semibold);
        lines->addWidget(name);
        for (const auto &result :
            {testCase.textResult, testCase.imageResult, testCase.shapeResult}) {
            if (!result) {
                continue;
            }
            auto *line = new Text(result->description());
            // Wrapped, so a run does not widen the board past its window.
            line->font(resultFont)
                .foregroundColor(
                    result->matches ? DiagnosticStyle::green() : DiagnosticStyle::red())
                .multiline();
            lines->addWidget(line);
        }
        summaryLayout->addWidget(block);
    }
}

} // namespace HUI
