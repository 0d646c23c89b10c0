#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

// A badge diameter: small 56, medium 96, large 128 or any custom one.
class CircleBadgeSize
{
public:
    static CircleBadgeSize custom(double diameter) { return CircleBadgeSize(diameter); }
    static CircleBadgeSize small() { return CircleBadgeSize(56); }
    static CircleBadgeSize medium() { return CircleBadgeSize(96); }
    static CircleBadgeSize large() { return CircleBadgeSize(128); }
    double value() const { return diameter; }

private:
    explicit CircleBadgeSize(double d) : diameter(d) { }
    double diameter;
};

enum class CircleBadgeVariant {
    default_,
    primary,
    danger,
    success,
    attention,
    severe,
    accent,
    neutral,
    open,
    closed,
    draft
};

// A large circle with a thin outline around a symbol that fits a box of 0.6 × 0.55 of the
// diameter, with the resting medium shadow.
class CircleBadge
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit CircleBadge(const QString &iconName, QWidget *parent = nullptr);

    using QWidget::size;
    CircleBadge &size(CircleBadgeSize size);
    CircleBadge &variant(CircleBadgeVariant variant);

    double diameter() const { return badgeSize.value(); }
    CircleBadgeVariant badgeVariant() const { return variantCase; }
    double iconMaxWidth() const { return badgeSize.value() * 0.6; }
    double iconMaxHeight() const { return badgeSize.value() * 0.55; }
    // The icon box centred in the circle.
    QRectF iconBox() const;
    Color backgroundColor() const;
    Color borderColor() const;
    Color iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    QString iconName;
    CircleBadgeSize badgeSize = CircleBadgeSize::medium();
    CircleBadgeVariant variantCase = CircleBadgeVariant::default_;
};

} // namespace HUI
