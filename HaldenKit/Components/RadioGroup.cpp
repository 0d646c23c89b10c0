#include "HaldenKit/Components/RadioGroup.h"

#include "HaldenKit/Components/RadioCircle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

QWidget *makeRadioGroupLabel(const QString &text)
{
    return new Text(text);
}

RadioGroupBase::RadioGroupBase(QWidget *label, QWidget *parent)
    : QWidget(parent), ThemeClient(this), parts(this, label, theme().spacing().xsmall, {})
{
    connect(this, &RadioGroupBase::selectionChanged, this, &RadioGroupBase::refreshTabStops);
}

RadioGroupBase &RadioGroupBase::required(bool required)
{
    parts.setRequired(required);
    return *this;
}

RadioGroupBase &RadioGroupBase::requiredIndicator(bool shown)
{
    parts.setIndicatorShown(shown);
    return *this;
}

RadioGroupBase &RadioGroupBase::requiredText(const QString &text)
{
    parts.setMarker(text);
    return *this;
}

RadioGroupBase &RadioGroupBase::caption(const std::optional<QString> &text)
{
    parts.setCaption(text, theme(), isEnabled());
    return *this;
}

RadioGroupBase &RadioGroupBase::validationMessage(
    const std::optional<QString> &text, ValidationVariant variant)
{
    parts.setValidationMessage(text, variant);
    return *this;
}

RadioGroupBase &RadioGroupBase::addItem(RadioGroupItem *item)
{
    parts.addControl(item);
    refreshTabStops();
    return *this;
}

QList<RadioGroupItem *> RadioGroupBase::items() const
{
    QList<RadioGroupItem *> found;
    for (int i = 0; i < parts.controlsLayout()->count(); ++i) {
        if (auto *item
            = qobject_cast<RadioGroupItem *>(parts.controlsLayout()->itemAt(i)->widget())) {
            found << item;
        }
    }
    return found;
}

void RadioGroupBase::step(RadioGroupItem *from, int delta)
{
    const QList<RadioGroupItem *> all = items();
    qsizetype index = all.indexOf(from);
    if (index < 0 || all.isEmpty()) {
        return;
    }
    for (qsizetype tried = 0; tried < all.size(); ++tried) {
        index = (index + delta + all.size()) % all.size();
        RadioGroupItem *next = all.at(index);
        if (!next->isItemDisabled()) {
            next->setFocus(Qt::TabFocusReason);
            choose(next->itemValue());
            return;
        }
    }
}

void RadioGroupBase::refreshTabStops()
{
    // One Tab stop for the group: the chosen item, else the first one that can be chosen.
    const QList<RadioGroupItem *> all = items();
    RadioGroupItem *stop = nullptr;
    for (RadioGroupItem *item : all) {
        if (!item->isItemDisabled() && item->isSelected()) {
            stop = item;
            break;
        }
    }
    for (RadioGroupItem *item : all) {
        if (!stop && !item->isItemDisabled()) {
            stop = item;
        }
    }
    for (RadioGroupItem *item : all) {
        item->setFocusPolicy(item == stop || item->hasFocus() ? Qt::TabFocus : Qt::NoFocus);
    }
}

void RadioGroupBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        parts.restyle(theme(), isEnabled());
        refreshTabStops();
    }
    QWidget::changeEvent(event);
}

void RadioGroupBase::themeChanged()
{
    parts.restyle(theme(), isEnabled());
}

RadioGroupItem::RadioGroupItem(QVariant value, const QString &label, QWidget *parent, int)
    : Pressable([this] { choose(); }, parent)
    , AccessibleControl(this)
    , value(std::move(value))
    , labelText(new Text(label, this))
{
    auto *layout = new QVBoxLayout(this);
    const int circle = int(BaseSize::s16);
    layout->setContentsMargins(circle + int(theme().spacing().small), 0, 0, 0);
    layout->setSpacing(int(theme().spacing().xxsmall));
    layout->addWidget(labelText);
    labelText->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    findGroup();
    refreshStyle();
}

RadioGroupItem &RadioGroupItem::caption(const std::optional<QString> &text)
{
    delete captionText;
    captionText = nullptr;
    if (text) {
        captionText = new Text(*text, this);
        captionText->setAttribute(Qt::WA_TransparentForMouseEvents);
        captionText->size(TextSize::bodySmall);
        static_cast<QVBoxLayout *>(layout())->addWidget(captionText);
        setAccessibleDescription(*text);
    }
    refreshStyle();
    return *this;
}

bool RadioGroupItem::isSelected() const
{
    return owner && owner->holdsValue(value);
}

bool RadioGroupItem::isItemDisabled() const
{
    return !isEnabled() || (owner && !owner->isEnabled());
}

QRectF RadioGroupItem::circleRect() const
{
    const double side = BaseSize::s16;
    const double line = QFontMetricsF(labelText->resolvedFont()).height();
    return {0, std::max(0.0, (line - side) / 2), side, side};
}

QAccessible::State RadioGroupItem::accessibleState() const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = isSelected();
    return s;
}

void RadioGroupItem::choose()
{
    if (isItemDisabled() || !owner) {
        return;
    }
    owner->choose(value);
}

void RadioGroupItem::findGroup()
{
    RadioGroupBase *found = nullptr;
    for (QWidget *w = parentWidget(); w && !found; w = w->parentWidget()) {
        found = qobject_cast<RadioGroupBase *>(w);
    }
    if (found == owner) {
        return;
    }
    disconnect(ownerConnection);
    owner = found;
    if (owner) {
        ownerConnection = connect(owner, &RadioGroupBase::selectionChanged, this, [this] {
            update();
            QAccessible::State changed;
            changed.checked = true;
            announceStateChange(changed);
        });
    }
    update();
}

bool RadioGroupItem::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        findGroup();
    }
    return Pressable::event(event);
}

void RadioGroupItem::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && owner) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            owner->step(this, -1);
            return;
        case Qt::Key_Down:
        case Qt::Key_Right:
            owner->step(this, 1);
            return;
        default:
            break;
        }
    }
    Pressable::keyPressEvent(event);
}

void RadioGroupItem::refreshStyle()
{
    const bool enabled = isEnabled();
    labelText->size(TextSize::bodyMedium)
        .foregroundColor(enabled ? theme().fgColor.default_ : theme().fgColor.muted);
    if (captionText) {
        captionText->foregroundColor(enabled ? theme().fgColor.muted : theme().fgColor.disabled);
    }
    update();
}

void RadioGroupItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF circle = circleRect();
    paintRadioCircle(painter, circle,
        radioCircleStyle(theme(), RadioKind::groupItem, !isItemDisabled(), isSelected()));
    paintFocusRing(painter, circle, 0, true);
}

} // namespace HUI
