/*
 * Lays out an empty-state panel whose parts scale with the size of the slate around them. A change
 * of size, padding, width or theme goes through relayout(), which sets the panel's margins and
 * width cap and then refreshes the parts below it. Each part walks up its parents to find the
 * slate, turns its size into metrics and applies those in its own applySize(). A part does the
 * same when it gets a new parent, so it can be built before it is added. Layout spacing is zero
 * throughout, and the gaps come from the parts' margins.
 */
#include "HaldenKit/Components/Blankslate.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/BaseSize.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace HUI {

namespace {

// The background of the slate. Without a border it is a plain square-cornered fill; bordered adds
// line and radius together. Setting bordered does not repaint, so border() calls update() after
// it.
class Panel : public ThemedWidget
{
public:
    bool bordered = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = bordered ? theme().size().borderRadius.medium : 0;
        const double line = bordered ? theme().size().borderWidth.thin : 0;
        Surface {theme().bgColor.default_, bordered ? theme().borderColor.default_ : Color::clear(),
            line, radius}
            .paint(painter, QRectF(rect()));
    }
};

} // namespace

// QMargins takes left, top, right, bottom: a spacious small slate has s28 at the sides and s44
// above and below. Medium and large share their padding.
QMargins blankslatePadding(BlankslateSize size, bool spacious)
{
    if (size == BlankslateSize::small) {
        return spacious ? QMargins(BaseSize::s28, BaseSize::s44, BaseSize::s28, BaseSize::s44)
                        : QMargins(BaseSize::s20, BaseSize::s32, BaseSize::s20, BaseSize::s32);
    }
    return spacious ? QMargins(BaseSize::s40, BaseSize::s80, BaseSize::s40, BaseSize::s80)
                    : QMargins(BaseSize::s32, BaseSize::s32, BaseSize::s32, BaseSize::s32);
}

// Only small caps the visual, and only large adds space above the heading and below the
// description. The return after the switch serves values outside the enum and recurses just once,
// as medium is handled.
BlankslatePartMetrics blankslatePartMetrics(BlankslateSize size)
{
    switch (size) {
    case BlankslateSize::small:
        return {int(BaseSize::s24), TextSize::titleSmall, 0, TextSize::bodyMedium, 0,
            ButtonSize::small, int(BaseSize::s12)};
    case BlankslateSize::medium:
        return {0, TextSize::titleMedium, 0, TextSize::bodyLarge, 0, ButtonSize::medium,
            int(BaseSize::s16)};
    case BlankslateSize::large:
        return {0, TextSize::titleLarge, int(BaseSize::s8), TextSize::bodyLarge, int(BaseSize::s8),
            ButtonSize::medium, int(BaseSize::s16)};
    }
    return blankslatePartMetrics(BlankslateSize::medium);
}

// Equal stretches on both sides keep the panel centred. relayout() comes last because it needs the
// column.
Blankslate::Blankslate(QWidget *parent) : ThemedWidget(parent), panelWidget(new Panel)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(panelWidget, 0, Qt::AlignVCenter);
    row->addStretch();
    column = new QVBoxLayout(panelWidget);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignHCenter);
    relayout();
}

Blankslate &Blankslate::size(BlankslateSize size)
{
    sizeCase = size;
    relayout();
    return *this;
}

Blankslate &Blankslate::narrow(bool on)
{
    isNarrow = on;
    relayout();
    return *this;
}

Blankslate &Blankslate::spacious(bool on)
{
    isSpacious = on;
    relayout();
    return *this;
}

// Affects painting only: margins and width cap stay as they are, so no relayout is needed.
Blankslate &Blankslate::border(bool on)
{
    hasBorder = on;
    static_cast<Panel *>(panelWidget)->bordered = on;
    panelWidget->update();
    return *this;
}

// Parts stack from top to bottom in call order. The refresh follows the insertion because the size
// is found through the part's parents. Other widgets are accepted too but are not resized.
Blankslate &Blankslate::addPart(QWidget *part)
{
    column->addWidget(part, 0, Qt::AlignHCenter);
    if (auto *sized = qobject_cast<BlankslatePart *>(part)) {
        sized->refreshSize();
    }
    return *this;
}

// Starts at the parent, so a slate passed in does not count as its own surroundings. With nested
// slates the innermost wins.
BlankslateSize Blankslate::sizeFor(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (const auto *slate = qobject_cast<const Blankslate *>(w)) {
            return slate->sizeCase;
        }
    }
    return BlankslateSize::medium;
}

void Blankslate::themeChanged()
{
    relayout();
}

void Blankslate::relayout()
{
    const QMargins padding = blankslatePadding(sizeCase, isSpacious);
    column->setContentsMargins(padding);
    // The cap holds the column; the padding comes on top of it.
    panelWidget->setMaximumWidth(
        isNarrow ? narrowMaxWidth + padding.left() + padding.right() : QWIDGETSIZE_MAX);
    panelWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The search is recursive and reaches parts inside other widgets. Those of a nested slate are
    // refreshed as well, but still read the size of their own slate.
    for (auto *part : panelWidget->findChildren<BlankslatePart *>()) {
        part->refreshSize();
    }
}

// Does not call refreshSize(), since applySize() is pure virtual here. Subclasses call it once
// their child widget exists.
BlankslatePart::BlankslatePart(QWidget *parent) : QWidget(parent), box(new QVBoxLayout(this))
{
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
}

void BlankslatePart::refreshSize()
{
    applySize(blankslatePartMetrics(Blankslate::sizeFor(this)));
}

bool BlankslatePart::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        refreshSize();
    }
    return QWidget::event(event);
}

BlankslateVisual::BlankslateVisual(QWidget *content, QWidget *parent)
    : BlankslatePart(parent), child(content)
{
    box->addWidget(content, 0, Qt::AlignCenter);
    refreshSize();
}

// With a cap the visual keeps its preferred width up to that limit; without one it expands across
// the column.
void BlankslateVisual::applySize(const BlankslatePartMetrics &metrics)
{
    box->setContentsMargins(0, 0, 0, int(BaseSize::s8));
    setMaximumWidth(metrics.visualMaxWidth > 0 ? metrics.visualMaxWidth : QWIDGETSIZE_MAX);
    setSizePolicy(metrics.visualMaxWidth > 0 ? QSizePolicy::Preferred : QSizePolicy::Expanding,
        QSizePolicy::Preferred);
    applyInheritedTextStyle(child, {std::nullopt, std::nullopt, themeFor(this).fgColor.muted});
}

bool BlankslateVisual::event(QEvent *event)
{
    // The muted colour is the theme's: follow a theme that changes above.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::Show) {
        applyInheritedTextStyle(child, {std::nullopt, std::nullopt, themeFor(this).fgColor.muted});
    }
    // Goes on to the base class, which handles the move to a new parent.
    return BlankslatePart::event(event);
}

BlankslateHeading::BlankslateHeading(const QString &text, QWidget *parent)
    : BlankslatePart(parent), label(new Text(text))
{
    label->variant(TextVariant::default_);
    box->addWidget(label, 0, Qt::AlignHCenter);
    refreshSize();
}

void BlankslateHeading::applySize(const BlankslatePartMetrics &metrics)
{
    label->size(metrics.headingFont);
    box->setContentsMargins(0, metrics.headingAbove, 0, int(BaseSize::s4));
}

// The label is added without alignment, so it fills the width and can wrap; the lines are centred
// by the text alignment instead.
BlankslateDescription::BlankslateDescription(const QString &text, QWidget *parent)
    : BlankslatePart(parent), label(new Text(text))
{
    label->variant(TextVariant::muted).multiline().multilineTextAlignment(TextAlignment::center);
    box->addWidget(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    refreshSize();
}

void BlankslateDescription::applySize(const BlankslatePartMetrics &metrics)
{
    label->size(metrics.descriptionFont);
    box->setContentsMargins(0, 0, 0, metrics.descriptionBelow);
}

BlankslatePrimaryAction::BlankslatePrimaryAction(
    const QString &label, std::function<void()> action, QWidget *parent)
    : BlankslatePart(parent), pushButton(new Button(label, std::move(action)))
{
    pushButton->variant(ButtonVariant::primary);
    box->addWidget(pushButton, 0, Qt::AlignHCenter);
    refreshSize();
}

// The space below adds to the top margin of the next part: a secondary action following in a small
// slate sits s12 + s16 lower.
void BlankslatePrimaryAction::applySize(const BlankslatePartMetrics &metrics)
{
    pushButton->size(metrics.buttonSize);
    box->setContentsMargins(0, int(BaseSize::s16), 0, metrics.buttonBelow);
}

// Its margins are the same at every size and its applySize() is empty, so they are set once here
// without a refresh.
BlankslateSecondaryAction::BlankslateSecondaryAction(
    const QString &label, std::function<void()> action, QWidget *parent)
    : BlankslatePart(parent), linkWidget(new Link(label, std::move(action)))
{
    box->addWidget(linkWidget, 0, Qt::AlignHCenter);
    box->setContentsMargins(0, int(BaseSize::s16), 0, 0);
}

} // namespace HUI
