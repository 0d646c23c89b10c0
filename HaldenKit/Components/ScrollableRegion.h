#pragma once

#include <QScrollArea>

namespace HUI {

// A scroll area that reads as one region: named by its own label (verbatim, an empty one stays
// empty), or unnamed and described as "Labeled by: " and the text that labels it elsewhere.
// The content's own elements stay reachable inside it.
//
//     auto *results = HUI::ScrollableRegion::labelled(tr("Results"), list);
class ScrollableRegion : public QScrollArea
{
    Q_OBJECT
public:
    static ScrollableRegion *labelled(const QString &label, QWidget *content,
        Qt::Orientations axes = Qt::Vertical, bool showsIndicators = true,
        QWidget *parent = nullptr);
    static ScrollableRegion *labelledBy(const QString &labelText, QWidget *content,
        Qt::Orientations axes = Qt::Vertical, bool showsIndicators = true,
        QWidget *parent = nullptr);

    Qt::Orientations axes() const { return scrollAxes; }
    bool showsIndicators() const { return indicators; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ScrollableRegion(
        QWidget *content, Qt::Orientations axes, bool showsIndicators, QWidget *parent);
    void fitContent();

    Qt::Orientations scrollAxes;
    bool indicators;
};

} // namespace HUI
