/*
 * Lays out the colour diagnostics in three columns inside a scroll area and switches the theme
 * they see. Every choice goes through the combo box: chooseTheme() selects a row, the index change
 * calls applyChoice(), and that acts on the inner board alone, so the chooser bar keeps the
 * surrounding theme. renderAfterRun() takes the same path, then starts the tests by key events and
 * grabs the board, letting the event loop run in between so that layouts settle.
 */
#include "HaldenKit/Testing/DiagnosticsBoard.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Testing/AutomatedColorTest.h"
#include "HaldenKit/Testing/ColorDiagnostic.h"
#include "HaldenKit/Testing/ComponentBundle.h"
#include "HaldenKit/Testing/ContrastTest.h"
#include "HaldenKit/Testing/DebugIntrospection.h"
#include "HaldenKit/Testing/DebugTest.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"
#include "HaldenKit/Testing/EnvironmentOverrideTest.h"
#include "HaldenKit/Testing/Halden2.h"
#include "HaldenKit/Testing/StyleTest.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace HUI {

namespace {

QVBoxLayout *column(QBoxLayout *parent)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(DiagnosticStyle::padding);
    // Keeps the views at the top when a neighbouring column is taller.
    layout->setAlignment(Qt::AlignTop);
    parent->addLayout(layout);
    return layout;
}

// Nested layouts hand their requests up one level per pass of the event loop.
void settle(DiagnosticsBoard &board)
{
    // The second round picks up layout requests set off by the first resize.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
        }
        board.resize(board.sizeHint());
    }
}

} // namespace

DiagnosticsBoard::DiagnosticsBoard(QWidget *parent)
    : ThemedWidget(parent)
    , chooser(new QComboBox)
    , scroll(new QScrollArea)
    , board(new QWidget)
    , automated(new AutomatedColorTest)
    , diagnostic(new ColorDiagnostic)
    , environment(new EnvironmentOverrideTest)
    , contrast(new ContrastTest)
    , debug(new DebugTest(QStringLiteral("Debug Test")))
    , style(new StyleTest(QStringLiteral("Style Test")))
    , hardcoded(new HardcodedTest(QStringLiteral("HUI Hardcoded")))
    , halden2Hardcoded(new Halden2::HardcodedTest(QStringLiteral("Halden2 Hardcoded")))
    , bundleHardcoded(
          new ComponentBundle::HardcodedTest(QStringLiteral("ComponentBundle Hardcoded")))
    , introspection(new DebugIntrospection)
    , halden2Introspection(new Halden2::DebugIntrospection)
{
    setWindowTitle(QStringLiteral("HaldenKit colour diagnostics"));
    auto *chooserLabel = new QLabel(QStringLiteral("Theme:"));
    chooserLabel->setBuddy(chooser);
    // Rows carry the theme's name as data, and this one an empty name, so lookups do not depend on
    // the displayed text.
    chooser->addItem(QStringLiteral("App theme"), QString());
    for (const Theme &theme : Theme::all()) {
        chooser->addItem(theme.displayName, theme.name);
    }
    chooser->setAccessibleName(QStringLiteral("Theme"));
    // Connected after the rows are added: the first item moves the index from -1 to 0, which would
    // otherwise call applyChoice() while the board is still being built.
    connect(chooser, &QComboBox::currentIndexChanged, this, &DiagnosticsBoard::applyChoice);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(DiagnosticStyle::padding, DiagnosticStyle::spacing,
        DiagnosticStyle::padding, DiagnosticStyle::spacing);
    bar->addWidget(chooserLabel);
    bar->addWidget(chooser);
    bar->addStretch();

    auto *columns = new QHBoxLayout(board);
    columns->setContentsMargins(DiagnosticStyle::padding, DiagnosticStyle::padding,
        DiagnosticStyle::padding, DiagnosticStyle::padding);
    columns->setSpacing(DiagnosticStyle::padding * 2);
    QVBoxLayout *left = column(columns);
    left->addWidget(automated);
    QVBoxLayout *middle = column(columns);
    middle->addWidget(environment);
    // The views have different types, so the list has to name QWidget * as the common one. Left
    // alignment keeps each at its own width instead of stretching it across the column.
    for (QWidget *chip : std::initializer_list<QWidget *> {debug, style, hardcoded,
             halden2Hardcoded, bundleHardcoded, introspection, halden2Introspection}) {
        middle->addWidget(chip, 0, Qt::AlignLeft);
    }
    QVBoxLayout *right = column(columns);
    right->addWidget(diagnostic);
    right->addWidget(contrast);

    board->setAutoFillBackground(true);
    scroll->setWidget(board);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself from becoming a Tab stop.
    scroll->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(scroll);
    // Both widgets must already be in the same window, so this follows the layouts that give them
    // their parents.
    setTabOrder(chooser, automated->runButton());
}

bool DiagnosticsBoard::chooseTheme(const QString &name)
{
    const int index = chooser->findData(name);
    if (index < 0) {
        return false;
    }
    // Selecting the row that is already current emits no change, so nothing is applied again.
    chooser->setCurrentIndex(index);
    return true;
}

void DiagnosticsBoard::applyChoice(int index)
{
    const QString name = chooser->itemData(index).toString();
    // The "App theme" row finds no theme and takes the other branch, which undoes the scheme and
    // the theme in the reverse of the order they are applied.
    if (const Theme *theme = Theme::find(name)) {
        withTheme(board, *theme);
        withThemeColorScheme(board);
    } else {
        withThemeColorScheme(board, false);
        clearTheme(board);
    }
}

QImage DiagnosticsBoard::renderAfterRun(const Theme &theme)
{
    if (!isVisible()) {
        // Has to be set before show() to keep the window off the screen. It stays set, and
        // sizeHint() then stops limiting the size to the screen.
        setAttribute(Qt::WA_DontShowOnScreen);
    }
    chooseTheme(theme.name);
    show();
    settle(*this);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(automated->runButton(), &key);
    }
    settle(*this);
    // Grabbing the board rather than the window leaves out the chooser bar and includes what the
    // scroll area would cut off. RGB32 drops the alpha channel.
    return board->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QSize DiagnosticsBoard::sizeHint() const
{
    const QSize content = board->sizeHint() + QSize(24, 60);
    if (testAttribute(Qt::WA_DontShowOnScreen)) {
        return content;
    }
    // A window fits the screen; the board scrolls inside it.
    const QScreen *shown = screen();
    // An available area of 1920 by 1000 allows 1728 by 900; boundedTo() then limits width and
    // height separately.
    const QSize available = shown ? shown->availableGeometry().size() * 9 / 10 : QSize(1600, 1000);
    return content.boundedTo(available);
}

} // namespace HUI
