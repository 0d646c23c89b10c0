#pragma once

#include <QLayout>

#include <optional>

namespace HUI {

// One child in the middle of the width offered, as wide as that width up to a cap, at the top;
// margins lie outside the cap. QBoxLayout cannot do this: aligned children keep their size hint.
class CappedColumnLayout : public QLayout
{
    Q_OBJECT
public:
    explicit CappedColumnLayout(QWidget *parent = nullptr);
    ~CappedColumnLayout() override;

    void setCap(std::optional<int> cap);
    std::optional<int> cap() const { return maxWidth; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override { return index == 0 ? child : nullptr; }
    QLayoutItem *takeAt(int index) override;
    int count() const override { return child ? 1 : 0; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    int columnWidth(int room) const;
    int columnHeight(int width) const;

    QLayoutItem *child = nullptr;
    std::optional<int> maxWidth;
};

} // namespace HUI
