#include "HaldenKit/Components/SelectV2.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/FocusTrap.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/SelectMenu.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include <utility>

namespace HUI {

namespace {

struct TriggerMetrics
{
    double horizontalPadding, verticalPadding, minimumHeight;
    TypographyToken chevronFont;
};

TriggerMetrics triggerMetrics(const Theme &theme, SelectSize size)
{
    const auto &s = theme.spacing();
    const auto &c = theme.size().control;
    const auto &t = theme.typography();
    switch (size) {
    case SelectSize::small:
        return {s.small, s.xxsmall, c.small.size, t.caption()};
    case SelectSize::large:
        return {s.medium, s.small, c.large.size, t.bodyMedium()};
    case SelectSize::medium:
        break;
    }
    return {s.medium, s.xsmall, c.medium.size, t.bodySmall()};
}

} // namespace

// The framed trigger: the caller's content, then the chevron, in a bordered box.
class SelectV2Trigger : public Pressable
{
public:
    SelectV2Trigger(SelectV2Core *owner, QWidget *content)
        : Pressable([] {})
        , owner(owner)
        , chevron(new Icon(QStringLiteral("chevron.up.chevron.down")))
    {
        setAccessibleRole(this, QAccessible::ComboBox);
        row = new QHBoxLayout(this);
        if (content) {
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(content);
        }
        chevron->color(Icon::ColorToken::muted);
        row->addWidget(chevron);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        restyle();
    }
    void restyle()
    {
        const Theme &t = theme();
        const TriggerMetrics m = triggerMetrics(t, owner->sizeCase);
        row->setContentsMargins(int(m.horizontalPadding), int(m.verticalPadding),
            int(m.horizontalPadding), int(m.verticalPadding));
        row->setSpacing(int(t.spacing().xsmall));
        chevron->pixelSize(m.chevronFont.size);
        setMinimumHeight(int(m.minimumHeight));
        updateGeometry();
        update();
    }

protected:
    void themeChanged() override
    {
        Pressable::themeChanged();
        restyle();
    }
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Surface {isEnabled() ? t.bgColor.inset : t.bgColor.disabled,
            textInputBorderColor(t, isEnabled(), owner->status, false, false),
            t.size().borderWidth.thin, t.size().borderRadius.medium}
            .paint(painter, rect());
        paintFocusRing(painter, rect(), t.size().borderRadius.medium);
    }

private:
    SelectV2Core *owner;
    QHBoxLayout *row;
    Icon *chevron;
};

// The open menu's column of rows; rows find their context here.
class SelectV2Menu
    : public QWidget
    , public ThemeClient
{
public:
    explicit SelectV2Menu(SelectV2Core *owner)
        : ThemeClient(this), owner(owner), column(new QVBoxLayout(this))
    {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        setProperty("_hui_menu_content", true);
        // Its rows are menu items: open, it is the menu a screen reader finds the focus in.
        setAccessibleRole(this, QAccessible::PopupMenu);
    }
    SelectV2Core *owner;
    QVBoxLayout *column;

    QList<SelectV2Option *> options() const
    {
        QList<SelectV2Option *> list;
        for (int i = 0; i < column->count(); ++i) {
            if (auto *row = qobject_cast<SelectV2Option *>(column->itemAt(i)->widget())) {
                if (row->isEnabled()) {
                    list << row;
                }
            }
        }
        return list;
    }
};

SelectV2Core::SelectV2Core(
    SelectV2OptionContextBox context, QWidget *triggerContent, QWidget *parent)
    : QWidget(parent), ThemeClient(this), box(std::move(context))
{
    box.onSelect = [this] { open.set(false); };
    button = new SelectV2Trigger(this, triggerContent);
    rows = new SelectV2Menu(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    overlay = new AnchoredOverlay(open, button, rows, this);
    layout->addWidget(overlay, 0, Qt::AlignLeft);
    overlay->onOpen([this](auto) { open.set(true); }).onClose([this](auto) { open.set(false); });
    overlay->overlay()->menuLook(true);
    overlay->overlay()->focusTrap()->setCyclesTab(false);
    overlay->anchorOffset(theme().spacing().xxsmall);
    overlay->overlay()->setId(menuId);
    open.observe(this, [this] {
        if (open.get()) {
            menuShown = true;
            // The menu is named as the select is, by whatever name it was given last.
            rows->setAccessibleName(accessibleName());
            overlay->overlay()->panelWidth(menuWidth());
            selectionChanged();
        } else if (std::exchange(menuShown, false)) {
            // Closed under the old id: the next opening hands the menu over under a new one.
            menuId = QUuid::createUuid();
            overlay->overlay()->setId(menuId);
        }
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

SelectV2Core &SelectV2Core::size(SelectSize size)
{
    sizeCase = size;
    button->restyle();
    return *this;
}

SelectV2Core &SelectV2Core::validationStatus(TextInputValidationStatus value)
{
    status = value;
    button->update();
    return *this;
}

SelectV2Core &SelectV2Core::block(bool block)
{
    blockWidth = block;
    // The box keeps its content's width, centred; the click area and the menu take the row.
    static_cast<QHBoxLayout *>(layout())->setAlignment(
        overlay, block ? Qt::Alignment() : Qt::AlignLeft);
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    return *this;
}

SelectV2Core &SelectV2Core::dropdownWidth(double width)
{
    fixedWidth = width;
    return *this;
}

SelectV2Core &SelectV2Core::addRow(QWidget *row)
{
    rows->column->addWidget(row);
    if (auto *option = qobject_cast<SelectV2Option *>(row)) {
        option->update();
    }
    overlay->overlay()->place();
    return *this;
}

void SelectV2Core::selectionChanged()
{
    for (SelectV2Option *option : rows->findChildren<SelectV2Option *>()) {
        setAccessibleChecked(option, option->isSelected());
        option->update();
    }
}

void SelectV2Core::setOpen(bool value)
{
    open.set(value);
}

double SelectV2Core::menuWidth() const
{
    const double triggerWidth = blockWidth ? overlay->width() : button->width();
    return fixedWidth.value_or(std::max(120.0, double(triggerWidth)));
}

QWidget *SelectV2Core::trigger() const
{
    return button;
}

QWidget *SelectV2Core::menu() const
{
    return rows;
}

SelectV2Option::SelectV2Option(QVariant value, QWidget *content, QWidget *parent)
    : Pressable([this] { choose(); }, parent), optionValue(std::move(value)), content(content)
{
    auto *row = new QHBoxLayout(this);
    const auto &m = theme().size().control.medium;
    row->setContentsMargins(int(m.paddingInline.normal), int(m.paddingBlock),
        int(m.paddingInline.normal + m.gap + theme().typography().caption().size),
        int(m.paddingBlock));
    if (content) {
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(content);
        // The caller's content is painted: the row reads as the texts in it ("Red", "4 pt").
        QStringList texts;
        if (auto *text = qobject_cast<Text *>(content)) {
            texts << text->text();
        }
        for (const Text *text : content->findChildren<Text *>()) {
            texts << text->text();
        }
        texts.removeAll(QString());
        if (!texts.isEmpty()) {
            setAccessibleName(texts.join(u' '));
        }
    }
    row->addStretch(1);
    setMinimumHeight(int(m.size));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    contextChanged();
}

SelectV2Option &SelectV2Option::hideCheckmark(bool hide)
{
    checkmark = !hide;
    update();
    return *this;
}

const SelectV2OptionContextBox *SelectV2Option::context() const
{
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *menu = dynamic_cast<const SelectV2Menu *>(w)) {
            return &menu->owner->context();
        }
    }
    return nullptr;
}

bool SelectV2Option::isSelected() const
{
    const SelectV2OptionContextBox *box = context();
    return box && box->isSelected(optionValue);
}

QSize SelectV2Option::sizeHint() const
{
    return QWidget::sizeHint().expandedTo(QSize(0, minimumHeight()));
}

QSize SelectV2Option::minimumSizeHint() const
{
    return QWidget::minimumSizeHint();
}

void SelectV2Option::choose()
{
    const SelectV2OptionContextBox *box = context();
    if (!box) {
        return;
    }
    // A copy: closing the menu may rebuild what holds the box.
    const SelectV2OptionContextBox current = *box;
    current.setValue(optionValue);
    current.onSelect();
}

void SelectV2Option::contextChanged()
{
    const bool inMenu = context() != nullptr;
    if (content) {
        content->setVisible(inMenu);
    }
    setAccessibleRole(this, QAccessible::MenuItem);
    setAccessibleChecked(this, inMenu ? std::optional(isSelected()) : std::nullopt);
    update();
}

void SelectV2Option::paintEvent(QPaintEvent *)
{
    if (!context()) {
        return;
    }
    const Theme &t = theme();
    QPainter painter(this);
    if (isHovered() || hasFocus()) {
        painter.fillRect(rect(), t.bgColor.muted.toQColor());
    }
    if (checkmark && isSelected()) {
        const auto &m = t.size().control.medium;
        const double check = t.typography().caption().size;
        painter.setPen(t.fgColor.accent.toQColor());
        painter.setFont(IconGlyphs::font(check));
        painter.drawText(QRectF(width() - m.paddingInline.normal - check, 0, check, height()),
            Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("checkmark")));
    }
}

bool SelectV2Option::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        contextChanged();
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *menu = dynamic_cast<SelectV2Menu *>(parentWidget());
        if (menu) {
            const QList<SelectV2Option *> rows = menu->options();
            const qsizetype at = rows.indexOf(this);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Tab closes the menu instead of moving on.
                menu->owner->setOpen(false);
                return true;
            }
            const qsizetype next = selectMenuRowAfterKey(key->key(), at, rows.size());
            if (next >= 0 && next < rows.size()) {
                rows[next]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return Pressable::event(event);
}

SelectV2Divider::SelectV2Divider(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    const int pad = int(SpacingTokens::normal().xxsmall);
    column->setContentsMargins(0, pad, 0, pad);
    column->addWidget(new Divider);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace HUI
