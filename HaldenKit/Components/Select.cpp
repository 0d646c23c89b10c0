#include "HaldenKit/Components/Select.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/FocusTrap.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/SelectMenu.h"
#include "HaldenKit/Components/Surface.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <utility>

namespace HUI {

SelectTriggerMetrics selectTriggerMetrics(const Theme &theme, SelectSize size)
{
    const auto &c = theme.size().control;
    const auto &t = theme.typography();
    switch (size) {
    case SelectSize::small:
        return {c.small.size, c.small.paddingBlock, c.small.paddingInline.normal, c.small.gap,
            t.bodySmall()};
    case SelectSize::large:
        return {c.large.size, c.large.paddingBlock, c.large.paddingInline.normal, c.large.gap,
            t.bodyLarge()};
    case SelectSize::medium:
        break;
    }
    return {c.medium.size, c.medium.paddingBlock, c.medium.paddingInline.normal, c.medium.gap,
        t.bodyMedium()};
}

// The bordered field that shows the choice; activating it opens the menu (the anchored
// overlay turns clicks and keys into one change of the open flag).
class SelectTrigger : public Pressable
{
public:
    explicit SelectTrigger(Select *owner) : Pressable([] {}), owner(owner)
    {
        setAccessibleRole(this, QAccessible::ComboBox);
    }

    QSize sizeHint() const override
    {
        const SelectTriggerMetrics m = selectTriggerMetrics(theme(), owner->sizeCase);
        const QFontMetricsF metrics(m.font.font());
        const double text = metrics.horizontalAdvance(owner->displayText());
        const double w = 2 * m.horizontalPadding + text + m.gap + m.font.size + 2;
        const double h = std::max(m.controlHeight, metrics.height() + 2 * m.verticalPadding);
        return QSize(int(std::ceil(w)), int(std::ceil(h)));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        const SelectTriggerMetrics m = selectTriggerMetrics(t, owner->sizeCase);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) {
            painter.setOpacity(0.5);
        }
        const QRectF box = rect();
        Surface {t.bgColor.inset, isEnabled() ? t.borderColor.default_ : t.borderColor.disabled,
            t.size().borderWidth.thin, t.size().borderRadius.medium}
            .paint(painter, box);
        const QFont font = m.font.font();
        const double chevron = m.font.size + 2;
        const QRectF chevronRect(
            box.right() - m.horizontalPadding - chevron, box.top(), chevron, box.height());
        const QRectF textRect(box.left() + m.horizontalPadding, box.top(),
            chevronRect.left() - m.gap - (box.left() + m.horizontalPadding), box.height());
        const bool placeholderShown = owner->selection.get().isEmpty() && owner->placeholder;
        painter.setFont(font);
        painter.setPen((placeholderShown ? t.fgColor.muted : t.fgColor.default_).toQColor());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(owner->displayText(), Qt::ElideRight, textRect.width()));
        painter.setPen(t.fgColor.muted.toQColor());
        painter.setFont(IconGlyphs::font(chevron));
        painter.drawText(chevronRect, Qt::AlignCenter,
            IconGlyphs::glyph(QStringLiteral("chevron.up.chevron.down")));
        painter.setOpacity(1);
        paintFocusRing(painter, box, t.size().borderRadius.medium);
    }

private:
    Select *owner;
};

Select::Select(Binding<QString> selection, std::optional<QString> placeholder, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , selection(std::move(selection))
    , placeholder(std::move(placeholder))
    , rows(new SelectMenu(this))
    , button(new SelectTrigger(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Observed before the overlay is made, so the rows exist before it measures them.
    open.observe(this, [this] {
        if (open.get()) {
            rows->prepare();
            // Named as its trigger reads, by whatever label names it now, before the focus
            // enters it.
            if (QAccessibleInterface *trigger = QAccessible::queryAccessibleInterface(button)) {
                rows->setAccessibleName(trigger->text(QAccessible::Name));
            }
        }
    });
    menu = new AnchoredOverlay(open, button, rows, this);
    layout->addWidget(menu, 0, Qt::AlignLeft);
    menu->onOpen([this](auto) { open.set(true); }).onClose([this](auto) { open.set(false); });
    menu->overlay()->menuLook(true);
    menu->overlay()->focusTrap()->setCyclesTab(false);
    overlayOffset(0, 0);
    this->selection.observe(this, [this] { selectionChanged(); });
    menu->overlay()->setId(menuId);
    // As wide as the trigger once it is laid out: a select opened before it was shown measures
    // again when the menu mounts.
    connect(menu->overlay(), &Portal::mounted, this,
        [this] { menu->overlay()->panelWidth(button->width()); });
    open.observe(this, [this] {
        if (open.get()) {
            menuShown = true;
            menu->overlay()->panelWidth(button->width());
            rows->refresh();
        } else if (std::exchange(menuShown, false)) {
            // Closed under the old id: the next opening hands a fresh menu over under a new one.
            menuId = QUuid::createUuid();
            menu->overlay()->setId(menuId);
            // As wide as the trigger once it is laid out: a select opened before it was shown
            // measures again when the menu mounts.
            connect(menu->overlay(), &Portal::mounted, this,
                [this] { menu->overlay()->panelWidth(button->width()); });
        }
    });
    selectionChanged();
}

QWidget *Select::trigger() const
{
    return button;
}

Select &Select::addOption(const QString &label, const QString &value, const QString &group)
{
    choices.push_back({label, value, group});
    rebuildMenu();
    return *this;
}

Select &Select::setOptions(std::vector<SelectOption> options)
{
    choices = std::move(options);
    rebuildMenu();
    return *this;
}

Select &Select::size(SelectSize size)
{
    sizeCase = size;
    button->updateGeometry();
    button->update();
    return *this;
}

Select &Select::block(bool block)
{
    blockWidth = block;
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    layout->setAlignment(menu, block ? Qt::Alignment() : Qt::AlignLeft);
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    return *this;
}

Select &Select::overlayOffset(double x, double y)
{
    offsetX = x;
    offsetY = y;
    menu->anchorOffset(theme().size().control.small.gap + y).alignmentOffset(x);
    return *this;
}

QString Select::displayText() const
{
    if (!selectedLabel.isEmpty()) {
        return selectedLabel;
    }
    if (!selection.get().isEmpty()) {
        return selection.get();
    }
    return placeholder.value_or(QString());
}

void Select::setOpen(bool value)
{
    open.set(value);
}

void Select::choose(const SelectOption &option)
{
    selection.set(option.value);
    open.set(false);
}

void Select::selectionChanged()
{
    // Derived from the bound value every time, so an outside change shows at once.
    selectedLabel.clear();
    const QString value = selection.get();
    for (const SelectOption &option : choices) {
        if (!value.isEmpty() && option.value == value) {
            selectedLabel = option.label;
            break;
        }
    }
    setAccessibleValue(button, displayText());
    button->updateGeometry();
    button->update();
    rows->refresh();
}

void Select::rebuildMenu()
{
    rows->rebuild();
    selectionChanged();
}

} // namespace HUI
