#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

// A 1 px rule in borderColor.muted between rows, inset 12 px on both sides in an inset list
// (and outside any list), edge to edge in a full one.
class ActionListDivider
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit ActionListDivider(QWidget *parent = nullptr);

    double horizontalPadding() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace HUI
