#include "HaldenKit/Components/SelectMenu.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace HUI {

namespace {

class SelectOptionRow : public Pressable
{
public:
    SelectOptionRow(SelectMenu *menu, SelectOption option, std::function<bool()> isChosen,
        std::function<void()> choose, std::function<void()> close)
        : Pressable(std::move(choose))
        , menu(menu)
        , option(std::move(option))
        , isChosen(std::move(isChosen))
        , close(std::move(close))
    {
        setAccessibleRole(this, QAccessible::MenuItem);
        setAccessibleName(this->option.label);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const auto &m = theme().size().control.medium;
        const QFontMetricsF metrics(theme().typography().bodyMedium().font());
        const double w
            = 2 * m.paddingInline.normal + metrics.horizontalAdvance(option.label) + m.gap + 14;
        return QSize(
            int(std::ceil(w)), int(std::max(m.size, metrics.height() + 2 * m.paddingBlock)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        const auto &m = t.size().control.medium;
        setAccessibleChecked(this, isChosen());
        QPainter painter(this);
        if (isHovered() || hasFocus()) {
            painter.fillRect(rect(), t.bgColor.muted.toQColor());
        }
        const QRectF inner
            = QRectF(rect()).adjusted(m.paddingInline.normal, 0, -m.paddingInline.normal, 0);
        const double check = t.typography().caption().size + 2;
        painter.setFont(t.typography().bodyMedium().font());
        painter.setPen(t.fgColor.default_.toQColor());
        painter.drawText(inner.adjusted(0, 0, -(check + m.gap), 0),
            Qt::AlignLeft | Qt::AlignVCenter, selectMenuRowText(t, option.label, width()));
        if (isChosen()) {
            painter.setPen(t.fgColor.accent.toQColor());
            painter.setFont(IconGlyphs::font(check));
            painter.drawText(QRectF(inner.right() - check, inner.top(), check, inner.height()),
                Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("checkmark")));
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const QWidgetList rows = menu->rows();
        const qsizetype at = rows.indexOf(this);
        const qsizetype next = selectMenuRowAfterKey(event->key(), at, rows.size());
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            event->accept();
            close();
            return;
        default:
            Pressable::keyPressEvent(event);
            return;
        }
        if (next >= 0 && next < rows.size()) {
            rows[next]->setFocus(Qt::TabFocusReason);
        }
        event->accept();
    }
    bool event(QEvent *event) override
    {
        // Tab closes the menu instead of moving on.
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(key);
                return true;
            }
        }
        return Pressable::event(event);
    }

private:
    SelectMenu *menu;
    SelectOption option;
    std::function<bool()> isChosen;
    std::function<void()> close;
};

} // namespace

QString selectMenuRowText(const Theme &theme, const QString &label, double rowWidth)
{
    // The menu is as wide as its trigger: a longer label ends in an ellipsis, never mid-letter.
    const auto &m = theme.size().control.medium;
    const double check = theme.typography().caption().size + 2;
    const double room = rowWidth - 2 * m.paddingInline.normal - check - m.gap;
    return QFontMetricsF(theme.typography().bodyMedium().font())
        .elidedText(label, Qt::ElideRight, std::max(0.0, room));
}

qsizetype selectMenuRowAfterKey(int key, qsizetype at, qsizetype count)
{
    switch (key) {
    case Qt::Key_Up:
        return std::max<qsizetype>(0, at - 1);
    case Qt::Key_Down:
        return std::min(count - 1, at + 1);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return -1;
    }
}

SelectMenu::SelectMenu(Select *owner)
    : QWidget(nullptr), ThemeClient(this), owner(owner), column(new QVBoxLayout(this))
{
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Open, it is the menu of its select (named as the select is when it opens), as the
    // generic select's and action menus are: a screen reader finds the focus in a menu of items.
    setAccessibleRole(this, QAccessible::PopupMenu);
}

void SelectMenu::rebuild()
{
    stale = true;
    if (isVisible()) {
        prepare();
    }
}

void SelectMenu::prepare()
{
    if (!stale) {
        return;
    }
    stale = false;
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QString group;
    for (const SelectOption &option : owner->choices) {
        if (!option.group.isEmpty() && option.group != group) {
            group = option.group;
            auto *heading = new Text(group);
            heading->size(TextSize::bodySmall)
                .weight(FontWeight::semibold)
                .variant(TextVariant::muted);
            auto *strip = new QWidget;
            auto *padding = new QVBoxLayout(strip);
            const int h = int(theme().spacing().medium);
            const int v = int(theme().spacing().small);
            padding->setContentsMargins(h, v, h, v);
            padding->addWidget(heading);
            column->addWidget(strip);
        }
        const QString value = option.value;
        column->addWidget(new SelectOptionRow(
            this, option, [this, value] { return owner->selection.get() == value; },
            [this, option] { owner->choose(option); }, [this] { owner->setOpen(false); }));
    }
    updateGeometry();
}

void SelectMenu::refresh()
{
    // Rows not made yet have no check mark to repaint.
    for (int i = 0; i < column->count(); ++i) {
        if (QWidget *row = column->itemAt(i)->widget()) {
            row->update();
        }
    }
}

QSize SelectMenu::sizeHint() const
{
    const_cast<SelectMenu *>(this)->prepare();
    return QWidget::sizeHint();
}

QSize SelectMenu::minimumSizeHint() const
{
    const_cast<SelectMenu *>(this)->prepare();
    return QWidget::minimumSizeHint();
}

QWidgetList SelectMenu::rows() const
{
    const_cast<SelectMenu *>(this)->prepare();
    QWidgetList list;
    for (int i = 0; i < column->count(); ++i) {
        QWidget *w = column->itemAt(i)->widget();
        if (w && dynamic_cast<Pressable *>(w)) {
            list << w;
        }
    }
    return list;
}

} // namespace HUI
