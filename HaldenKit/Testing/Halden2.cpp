/*
 * Builds a green panel with three white labels in a column. The constructor feeds propertyNames()
 * through mirrorInfo() to get the last label's text; as that list is empty, it reads "Children: 0"
 * and a newline. Fonts and colours come from DiagnosticStyle, not from theme tokens.
 */
#include "HaldenKit/Testing/Halden2.h"

#include "HaldenKit/Testing/DiagnosticStyle.h"

#include <QCoreApplication>
#include <QLabel>

namespace Halden2 {

namespace {

QLabel *whiteLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    // Without this QLabel guesses the format, and a text that looks like markup would be shown as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, HUI::DiagnosticStyle::white().toQColor());
    label->setPalette(colours);
    return label;
}

} // namespace

DebugIntrospection::DebugIntrospection(QWidget *parent) : DiagnosticBox(Direction::column, parent)
{
    using HUI::DiagnosticStyle;
    fill(DiagnosticStyle::green()).padding(DiagnosticStyle::padding).spacing(4);
    add(whiteLabel(QCoreApplication::translate("Halden2", "🔍 Halden2 Type Debug"),
        DiagnosticStyle::headline()));
    add(whiteLabel(QCoreApplication::translate("Halden2", "Type: %1").arg(QLatin1String(typeName)),
        DiagnosticStyle::caption()));
    add(whiteLabel(mirrorInfo(propertyNames()), DiagnosticStyle::caption2()));
}

// For the names "a" and "" the result is "Children: 2\n- a\n- ?\n"; the last line also ends in a
// newline.
QString DebugIntrospection::mirrorInfo(const QStringList &properties)
{
    QString info
        = QStringLiteral("Children: ") + QString::number(properties.size()) + QLatin1Char('\n');
    for (const QString &name : properties) {
        info += QStringLiteral("- ") + (name.isEmpty() ? QStringLiteral("?") : name)
            + QLatin1Char('\n');
    }
    return info;
}

} // namespace Halden2
