#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

class QHBoxLayout;

namespace HUI {

class UnderlineNavItem;

enum class UnderlineNavVariant { inset, flush };

// A row of tabs over a thin full-width rule in borderColor.muted. The row draws each item's
// underline (current, or hovered) 7 below the item. loadingCounters(true) shows a pulsing
// placeholder in place of every item's count. Reads as "<ariaLabel> navigation".
class UnderlineNav : public ThemedWidget
{
    Q_OBJECT
public:
    explicit UnderlineNav(const QString &ariaLabel, QWidget *parent = nullptr);

    UnderlineNav &variant(UnderlineNavVariant variant);
    UnderlineNav &loadingCounters(bool on);
    UnderlineNav &addWidget(QWidget *item);

    UnderlineNavVariant navVariant() const { return variantCase; }
    bool isLoadingCounters() const { return loading; }
    QString accessibleLabel() const;
    // Where an item's underline lies, in row coordinates.
    QRect underlineRect(const UnderlineNavItem *item) const;

    // Loading counters of the nearest row above widget; false outside one.
    static bool loadingCountersFor(const QWidget *widget);

signals:
    void loadingCountersChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void relayout();

    QString label;
    QHBoxLayout *row;
    UnderlineNavVariant variantCase = UnderlineNavVariant::inset;
    bool loading = false;
};

} // namespace HUI
