#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>

namespace HUI {

// The symbol column of a status component: a glyph whose name, size and colour the owner gives
// as functions of the theme, so they follow variant and theme at paint time. The glyph sits
// centred in a column of its box's height (or the minimum height), at the column's top.
class StatusSymbol
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    struct Look
    {
        QString symbol;
        double pixelSize = 14;
        Color colour;
    };
    using LookFunction = std::function<Look(const Theme &)>;

    explicit StatusSymbol(LookFunction look, QWidget *parent = nullptr);

    void setColumnWidth(double width);
    void setMinimumColumnHeight(double height);
    Look look() const { return lookFunction(theme()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    LookFunction lookFunction;
    double columnWidth = -1;
    double minimumHeight = 0;
};

} // namespace HUI
