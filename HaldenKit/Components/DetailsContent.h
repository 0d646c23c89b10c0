#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <QMarginsF>

#include <optional>

class QVBoxLayout;

namespace HUI {

class Details;
class ExpansionAnimator;

// The folded body of the nearest Details above it: shown while that container is open, fading
// in as it unfolds from the top when a summary opens it. Outside a container it never shows.
class DetailsContent : public ThemedWidget
{
    Q_OBJECT
public:
    explicit DetailsContent(QWidget *body, QWidget *parent = nullptr);

    // See detailsPadding; the default is 0 above and spacing.large beside and below.
    DetailsContent &padding(Qt::Edges edges, std::optional<double> length);

    QMarginsF effectivePadding() const;
    QMarginsF defaultPadding() const;
    QWidget *body() const { return bodyWidget; }
    ExpansionAnimator *animator() const { return unfold; }

protected:
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void attach();
    void relayout();

    QWidget *bodyWidget;
    QVBoxLayout *column;
    ExpansionAnimator *unfold = nullptr;
    Details *container = nullptr;
    std::optional<QMarginsF> customPadding;
};

} // namespace HUI
