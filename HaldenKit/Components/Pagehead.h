#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

namespace HUI {

// A plain page heading band: the content at the leading edge with spacing.large above and
// below, a thin borderColor.default rule at the band's bottom, then spacing.large of space.
// It sets no font or colour and draws no background.
class Pagehead : public ThemedWidget
{
    Q_OBJECT
public:
    explicit Pagehead(QWidget *content = nullptr, QWidget *parent = nullptr);

    // The rule, in the page head's coordinates.
    QRectF ruleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;
};

} // namespace HUI
