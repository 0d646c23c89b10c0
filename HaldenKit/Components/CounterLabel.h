#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

enum class CounterLabelVariant { primary, secondary };

// A count as a small pill, shown unchanged (no cap, no abbreviation). An empty count draws
// nothing and measures 0 × 0. Assistive technology reads "(5)" for a count of 5.
class CounterLabel
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit CounterLabel(const QString &count = {}, QWidget *parent = nullptr);
    explicit CounterLabel(qint64 count, QWidget *parent = nullptr);

    CounterLabel &variant(CounterLabelVariant variant);
    void setCount(const QString &count);
    void setCount(qint64 count) { setCount(QString::number(count)); }

    QString count() const { return countText; }
    CounterLabelVariant counterVariant() const { return variantCase; }
    QFont textFont() const;
    Color foregroundColor() const;
    Color backgroundColor() const;
    Color borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    QString countText;
    CounterLabelVariant variantCase = CounterLabelVariant::secondary;
};

} // namespace HUI
