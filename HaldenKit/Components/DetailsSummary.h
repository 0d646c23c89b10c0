#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <QMarginsF>

#include <optional>

class QHBoxLayout;
class QVariantAnimation;

namespace HUI {

class Details;

// The row that opens and closes the nearest Details above it: a chevron that turns from right
// to down as the container opens (0.2 s ease-in-out, however the flag changed), then the
// caller's label across the rest of the row. The whole padded row takes clicks; outside a
// container it does nothing and the chevron points right.
class DetailsSummary
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    explicit DetailsSummary(QWidget *label, QWidget *parent = nullptr);
    explicit DetailsSummary(const QString &label, QWidget *parent = nullptr);

    // See detailsPadding; the default is spacing.medium above and below, spacing.large beside.
    DetailsSummary &padding(Qt::Edges edges, std::optional<double> length);

    QMarginsF effectivePadding() const;
    QMarginsF defaultPadding() const;
    bool isOpen() const;
    bool showsChevron() const;
    // 0 closed … 90 open, as drawn now.
    double chevronAngle() const { return angle; }
    QVariantAnimation *chevronAnimation() const { return turn; }
    QWidget *label() const { return labelWidget; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QAccessible::State accessibleState() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void attach();
    void relayout();
    void openChanged(bool open);

    QWidget *labelWidget;
    QWidget *glyph;
    QHBoxLayout *row;
    QVariantAnimation *turn;
    Details *container = nullptr;
    std::optional<QMarginsF> customPadding;
    double angle = 0;
};

} // namespace HUI
