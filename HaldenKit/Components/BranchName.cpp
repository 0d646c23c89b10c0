/*
 * Builds the pill, derives its look and turns mouse events into clicks. The constructors all reach
 * setUp, which puts the content into a row and then calls applyStyle; leadingVisual and
 * themeChanged call applyStyle again, so spacing, font and tint have one source. Whether an action
 * is stored decides both the foreground colour and whether a press can count.
 */
#include "HaldenKit/Components/BranchName.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/LeadingVisual.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace HUI {

BranchName::BranchName(const QString &name, QWidget *parent) : BranchName(name, {}, parent)
{
}

BranchName::BranchName(const QString &name, std::function<void()> action, QWidget *parent)
    : QWidget(parent), ThemeClient(this), action(std::move(action))
{
    // Set before setUp, whose applyStyle gives font and colour only to a non-null nameText.
    nameText = new Text(name);
    setUp(nameText);
}

BranchName::BranchName(QWidget *content, QWidget *parent) : BranchName({}, content, parent)
{
}

// nameText stays null here, so applyStyle leaves the caller's widget with its own font and colour.
BranchName::BranchName(std::function<void()> action, QWidget *content, QWidget *parent)
    : QWidget(parent), ThemeClient(this), action(std::move(action))
{
    setUp(content);
}

void BranchName::setUp(QWidget *content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    contentWidget = content;
    row = new QHBoxLayout(this);
    row->setContentsMargins(
        int(BaseSize::s6), int(BaseSize::s2), int(BaseSize::s6), int(BaseSize::s2));
    row->setSpacing(int(std::round(theme().spacing().xsmall)));
    // Ties the pill to the row's size hint, so it follows its content when that grows or shrinks.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(contentWidget, 0, Qt::AlignVCenter);
    // Presses on the content go to the pill, where the click is tracked.
    contentWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (action) {
        setCursor(Qt::PointingHandCursor);
    }
    applyStyle();
}

BranchName &BranchName::leadingVisual(QWidget *newVisual)
{
    replaceLeadingVisual(row, visual, newVisual, Qt::AlignVCenter);
    applyStyle();
    return *this;
}

Color BranchName::foregroundColor() const
{
    return action ? theme().fgColor.link : theme().fgColor.muted;
}

Color BranchName::backgroundColor() const
{
    return theme().bgColor.accent.muted;
}

QFont BranchName::monoFont() const
{
    return uiFont(
        theme().typography().bodySmall().size, FontWeight::regular, FontDesign::monospaced);
}

void BranchName::applyStyle()
{
    row->setSpacing(int(std::round(theme().spacing().xsmall)));
    if (nameText) {
        nameText->font(monoFont()).foregroundColor(foregroundColor());
    }
    if (auto *icon = qobject_cast<Icon *>(visual)) {
        icon->foregroundColor(foregroundColor());
    }
    update();
}

void BranchName::themeChanged()
{
    applyStyle();
}

void BranchName::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Surface {backgroundColor(), Color::clear(), 0, theme().size().borderRadius.medium}.paint(
        painter, rect());
}

void BranchName::mousePressEvent(QMouseEvent *event)
{
    // False without an action, so a release never calls an empty std::function, which would throw.
    pressed = action && event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BranchName::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    // Cleared whatever the outcome, so a release dragged off the pill leaves nothing armed for the
    // next one.
    pressed = false;
    if (click && isEnabled()) {
        action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace HUI
