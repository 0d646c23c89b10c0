#include "HaldenKit/Components/Skeleton.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/SkeletonAvatar.h"
#include "HaldenKit/Components/SkeletonText.h"

#include <QBoxLayout>

#include <cmath>

namespace HUI {

Skeleton::Skeleton(const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent), ThemeClient(this), column(new QVBoxLayout(this))
{
    for (QWidget *child : children) {
        column->addWidget(child);
    }
    column->addStretch();
    describeAccessible(this,
        {.role = QAccessible::Grouping,
            .name = [] { return QStringLiteral("Loading content"); },
            .busy = true});
    relayout();
}

Skeleton &Skeleton::height(std::optional<double> value)
{
    fixedHeight = value;
    relayout();
    return *this;
}

Skeleton &Skeleton::width(std::optional<double> value)
{
    fixedWidth = value;
    relayout();
    return *this;
}

Skeleton &Skeleton::spacing(double value)
{
    gap = value;
    relayout();
    return *this;
}

Skeleton &Skeleton::padding(double all)
{
    return padding(QMarginsF(all, all, all, all));
}

Skeleton &Skeleton::padding(QMarginsF insets)
{
    inner = insets;
    relayout();
    return *this;
}

double Skeleton::effectiveSpacing() const
{
    return gap.value_or(theme().spacing().small);
}

void Skeleton::relayout()
{
    column->setSpacing(int(std::lround(effectiveSpacing())));
    column->setContentsMargins(inner.toMargins());
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (fixedWidth) {
        setFixedWidth(int(std::ceil(*fixedWidth)));
    }
    if (fixedHeight) {
        setFixedHeight(int(std::ceil(*fixedHeight)));
    }
    updateGeometry();
}

namespace {

SkeletonText *text(SkeletonTextSize size, int lines, std::optional<double> maxWidth)
{
    auto *bar = new SkeletonText;
    bar->size(size).lines(lines).maxWidth(maxWidth);
    return bar;
}

SkeletonAvatar *avatar(AvatarSize size, bool square = false)
{
    auto *shape = new SkeletonAvatar;
    shape->square(square).size(size);
    return shape;
}

QWidget *stack(QBoxLayout::Direction direction, double spacing, Qt::Alignment alignment,
    const QList<QWidget *> &items, bool fill = false)
{
    auto *box = new QWidget;
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(std::lround(spacing)));
    for (QWidget *item : items) {
        layout->addWidget(item, fill ? 1 : 0, alignment);
    }
    if (direction == QBoxLayout::LeftToRight && !fill) {
        layout->addStretch();
    }
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

} // namespace

Skeleton *SkeletonPatterns::profileCard(
    AvatarSize avatarSize, double nameWidth, int bioLines, double bioWidth) const
{
    const double small = theme.spacing().small;
    QWidget *card = stack(QBoxLayout::TopToBottom, small, Qt::AlignHCenter,
        {avatar(avatarSize), text(SkeletonTextSize::titleMedium, 1, nameWidth),
            text(SkeletonTextSize::bodyMedium, bioLines, bioWidth)});
    return new Skeleton({card});
}

Skeleton *SkeletonPatterns::listItem(
    AvatarSize avatarSize, double primaryTextWidth, double secondaryTextWidth) const
{
    const SpacingTokens &spacing = theme.spacing();
    QWidget *texts = stack(QBoxLayout::TopToBottom, spacing.xsmall, Qt::AlignLeft,
        {text(SkeletonTextSize::bodyMedium, 1, primaryTextWidth),
            text(SkeletonTextSize::bodySmall, 1, secondaryTextWidth)});
    return new Skeleton({stack(
        QBoxLayout::LeftToRight, spacing.small, Qt::AlignTop, {avatar(avatarSize), texts}, true)});
}

Skeleton *SkeletonPatterns::repositoryCard(
    AvatarSize avatarSize, double titleWidth, int descriptionLines) const
{
    const SpacingTokens &spacing = theme.spacing();
    QWidget *header = stack(QBoxLayout::LeftToRight, spacing.small, Qt::AlignVCenter,
        {avatar(avatarSize, true), text(SkeletonTextSize::titleSmall, 1, titleWidth)}, true);
    QWidget *footer = stack(QBoxLayout::LeftToRight, spacing.medium, Qt::AlignVCenter,
        {text(SkeletonTextSize::bodySmall, 1, 60), text(SkeletonTextSize::bodySmall, 1, 80)});
    QWidget *card = stack(QBoxLayout::TopToBottom, spacing.small, Qt::Alignment(),
        {header, text(SkeletonTextSize::bodyMedium, descriptionLines, std::nullopt), footer});
    Skeleton *skeleton = new Skeleton({card});
    skeleton->padding(spacing.medium);
    return skeleton;
}

Skeleton *SkeletonPatterns::comment(
    AvatarSize avatarSize, double usernameWidth, int commentLines) const
{
    const double small = theme.spacing().small;
    QWidget *texts = stack(QBoxLayout::TopToBottom, small, Qt::Alignment(),
        {text(SkeletonTextSize::bodyMedium, 1, usernameWidth),
            text(SkeletonTextSize::bodyMedium, commentLines, std::nullopt)});
    return new Skeleton(
        {stack(QBoxLayout::LeftToRight, small, Qt::AlignTop, {avatar(avatarSize), texts}, true)});
}

Skeleton *SkeletonPatterns::tableRow(const std::vector<double> &columnWidths) const
{
    QList<QWidget *> cells;
    for (double width : columnWidths) {
        cells << text(SkeletonTextSize::bodyMedium, 1, width);
    }
    Skeleton *skeleton = new Skeleton(
        {stack(QBoxLayout::LeftToRight, theme.spacing().medium, Qt::AlignVCenter, cells, true)});
    skeleton->padding(theme.spacing().medium);
    return skeleton;
}

Skeleton *SkeletonPatterns::article(
    double titleWidth, double subtitleWidth, int bodyLines, double bodyWidth) const
{
    QWidget *body = stack(QBoxLayout::TopToBottom, theme.spacing().medium, Qt::Alignment(),
        {text(SkeletonTextSize::titleLarge, 1, titleWidth),
            text(SkeletonTextSize::subtitle, 1, subtitleWidth),
            text(SkeletonTextSize::bodyMedium, bodyLines, bodyWidth)});
    return new Skeleton({body});
}

} // namespace HUI
