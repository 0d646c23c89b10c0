/*
 * Logs when a panel and its two texts are shown and when the theme changes. The texts report
 * through an event filter that the constructor installs on them, the panel through its own show
 * event. A flag tells the first show from later ones, so showing the panel again repeats the
 * "appeared" lines but not the "evaluated" one.
 */
#include "HaldenKit/Testing/DebugIntrospection.h"

#include "HaldenKit/Components/LibraryLog.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QEvent>

namespace HUI {

namespace {

Text *coloured(const QString &content, const Color &color)
{
    auto *text = new Text(content);
    text->foregroundColor(color);
    return text;
}

} // namespace

DebugIntrospection::DebugIntrospection(QWidget *parent)
    : DiagnosticBox(Direction::column, parent)
    , whiteText(coloured(QStringLiteral("WHITE TEXT TEST"), DiagnosticStyle::white()))
    , redText(coloured(QStringLiteral("RED TEXT TEST"), DiagnosticStyle::red()))
{
    fill(DiagnosticStyle::blue()).padding(DiagnosticStyle::padding).spacing(4);
    add(whiteText).add(redText);
    // A show event is delivered to the text itself, so the panel sees it only through a filter.
    whiteText->installEventFilter(this);
    redText->installEventFilter(this);
}

bool DebugIntrospection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (watched == whiteText) {
            logLine(QStringLiteral("🔴 Halden Text rendered with .foregroundColor(.white)"));
            logLine(QStringLiteral("🔴 Type: ") + QLatin1String(typeName));
            logLine(QStringLiteral("🔴 Module: ") + QLatin1String(qualifiedTypeName));
        } else if (watched == redText) {
            logLine(QStringLiteral("🔴 Halden Text rendered with .foregroundColor(.red)"));
        }
    }
    // The filter only watches; the base class decides whether the event goes on.
    return DiagnosticBox::eventFilter(watched, event);
}

void DebugIntrospection::showEvent(QShowEvent *event)
{
    DiagnosticBox::showEvent(event);
    if (!evaluated) {
        evaluated = true;
        logLine(QStringLiteral("HUI.DebugIntrospection: evaluated (first show)"));
    }
    logLine(QStringLiteral("🔴🔴🔴 Halden.DebugIntrospection appeared"));
    logLine(QStringLiteral("🔴 Full type: ") + QLatin1String(qualifiedTypeName));
}

// Leaves the evaluated flag alone, so a theme change before the first show does not suppress the
// first show's line.
void DebugIntrospection::themeChanged()
{
    logLine(QStringLiteral("HUI.DebugIntrospection: evaluated (theme changed)"));
}

} // namespace HUI
