#pragma once

#include "HaldenKit/Components/DataTableModel.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVariantAnimation;

namespace HUI {

// (20 + 2v) + rows × (16 + 2v), v the cell padding's vertical padding; no height without
// columns. Negative counts count as 0.
double dataTableSkeletonHeight(int columns, int rows, CellPadding padding, const Theme &theme);

// A table loading: a muted header band and rows of faint bars in the table's border, swept by
// a white highlight that slides 300 points to the trailing side every 1.5 s.
class DataTableSkeleton
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit DataTableSkeleton(int columns = 3, int rows = 5,
        CellPadding cellPadding = CellPadding::normal, QWidget *parent = nullptr);

    int columnCount() const { return columns; }
    int rowCount() const { return rows; }
    double phase() const;
    QVariantAnimation *shimmer() const { return highlight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    int columns;
    int rows;
    CellPadding padding;
    QVariantAnimation *highlight;
};

} // namespace HUI
