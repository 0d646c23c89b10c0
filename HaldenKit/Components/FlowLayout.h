#pragma once

#include <QLayout>
#include <QList>

namespace HUI {

// Places items left to right from the top-leading corner and starts a new line when the next
// item would pass the right edge; spacing between items and between lines. An item wider than
// the line gets a line of its own at its own width. Reports its height for a width.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(double spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void setItemSpacing(double spacing);
    double itemSpacing() const { return gap; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items.size()); }
    QLayoutItem *itemAt(int index) const override { return items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items;
    double gap;
};

} // namespace HUI
