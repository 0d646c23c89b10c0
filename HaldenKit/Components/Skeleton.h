#pragma once

#include "HaldenKit/Components/AvatarSize.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QMargins>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace HUI {

// Stacks placeholder shapes (skeleton text, skeleton avatars, anything) leading-aligned, with
// padding and an optional fixed size, and reads as one busy element "Loading content".
class Skeleton
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    // Takes ownership of the children.
    explicit Skeleton(const QList<QWidget *> &children, QWidget *parent = nullptr);

    Skeleton &height(std::optional<double> height);
    Skeleton &width(std::optional<double> width);
    Skeleton &spacing(double spacing);
    Skeleton &padding(double all);
    Skeleton &padding(QMarginsF insets);

    // The set spacing, else spacing.small.
    double effectiveSpacing() const;
    QMarginsF insets() const { return inner; }

protected:
    void themeChanged() override { relayout(); }

private:
    void relayout();

    QVBoxLayout *column;
    std::optional<double> fixedHeight;
    std::optional<double> fixedWidth;
    std::optional<double> gap;
    QMarginsF inner;
};

// Six ready-made loading layouts of skeleton text and avatars, each in a Skeleton, spaced by
// the given theme's spacing tokens. Each call returns a new widget owned by the caller.
class SkeletonPatterns
{
public:
    explicit SkeletonPatterns(const Theme &theme) : theme(theme) { }

    Skeleton *profileCard(AvatarSize avatarSize = AvatarSize::s64, double nameWidth = 180,
        int bioLines = 2, double bioWidth = 250) const;
    Skeleton *listItem(AvatarSize avatarSize = AvatarSize::s32, double primaryTextWidth = 150,
        double secondaryTextWidth = 100) const;
    Skeleton *repositoryCard(AvatarSize avatarSize = AvatarSize::s24, double titleWidth = 200,
        int descriptionLines = 2) const;
    Skeleton *comment(AvatarSize avatarSize = AvatarSize::s32, double usernameWidth = 100,
        int commentLines = 2) const;
    Skeleton *tableRow(const std::vector<double> &columnWidths = {150, 100, 80, 120}) const;
    Skeleton *article(double titleWidth = 500, double subtitleWidth = 350, int bodyLines = 4,
        double bodyWidth = 600) const;

private:
    Theme theme;
};

} // namespace HUI
