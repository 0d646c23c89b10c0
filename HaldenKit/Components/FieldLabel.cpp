#include "HaldenKit/Components/FieldLabel.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Text.h"

#include <QEvent>
#include <QHBoxLayout>

namespace HUI {

FieldLabel::FieldLabel(QWidget *label, double markerSpacing, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , labelView(label)
    , markerView(new Text)
    , spacing(markerSpacing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(spacing));
    if (labelView) {
        row->addWidget(labelView);
    }
    row->addWidget(markerView);
    row->addStretch(1);
    markerView->hide();
    restyle();
}

void FieldLabel::setMarker(bool shown, const QString &text)
{
    markerView->setText(text);
    markerView->setVisible(shown);
}

QString FieldLabel::labelText() const
{
    if (const auto *text = qobject_cast<const Text *>(labelView)) {
        return text->text();
    }
    return {};
}

void FieldLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    }
    QWidget::changeEvent(event);
}

void FieldLabel::themeChanged()
{
    restyle();
}

void FieldLabel::restyle()
{
    const Color colour = isEnabled() ? theme().fgColor.default_ : theme().fgColor.muted;
    const TypographyToken body = theme().typography().bodyMedium();
    if (auto *heading = qobject_cast<Heading *>(labelView)) {
        // A heading's variant colour wins over an explicit one: the variants are the two colours.
        static_cast<Text *>(heading)->variant(
            isEnabled() ? TextVariant::default_ : TextVariant::muted);
    } else if (auto *text = qobject_cast<Text *>(labelView)) {
        // Only what the label left at the text defaults is the control's to set.
        const QFont font = text->resolvedFont();
        if (font.pixelSize() == int(defaultTextPixelSize) && font.weight() == QFont::Normal) {
            text->font(uiFont(body.size, FontWeight::semibold));
            styledFont = true;
        }
        if (styledFont || text->resolvedColor() == text->defaultTextColor()) {
            text->foregroundColor(colour);
        }
    }
    markerView->font(uiFont(body.size, FontWeight::regular))
        .foregroundColor(theme().fgColor.danger);
}

} // namespace HUI
