#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QMarginsF>

#include <optional>

class QVBoxLayout;

namespace HUI {

// What padding(edges, length) of a summary or content leaves: no length keeps current; all
// edges, the vertical pair (top and bottom) or the horizontal pair (left and right) take length
// there and 0 elsewhere; any other set gives fallback, the view's own padding.
std::optional<QMarginsF> detailsPadding(const std::optional<QMarginsF> &current,
    const QMarginsF &fallback, Qt::Edges edges, std::optional<double> length);

// Content folded behind a summary row. The open flag is the container's own (closed, or open
// after defaultOpen(true) until the first showing) or the caller's binding. A DetailsSummary
// toggles the nearest container above it; a DetailsContent shows while that container is open.
//
//     auto *details = new HUI::Details;
//     details->bordered()
//         .addWidget(new HUI::DetailsSummary(new HUI::Text(tr("Advanced"))))
//         .addWidget(new HUI::DetailsContent(advancedForm));
class Details : public ThemedWidget
{
    Q_OBJECT
public:
    explicit Details(QWidget *parent = nullptr);
    explicit Details(Binding<bool> isOpen, QWidget *parent = nullptr);

    // Only before the container is first shown, and only for its own flag.
    Details &defaultOpen(bool open);
    Details &showChevron(bool show);
    Details &bordered(bool on = true);
    Details &addWidget(QWidget *widget);

    bool isOpen() const;
    bool isControlled() const { return binding.has_value(); }
    bool showsChevron() const { return chevron; }
    bool isBordered() const { return border; }
    // Flips the flag in effect (the binding's when controlled), animated.
    void toggleOpen();

    // The nearest container above widget, or none.
    static Details *nearest(const QWidget *widget);

signals:
    // animated: the change came from a summary; a caller's write to the binding is not.
    void openChanged(bool open, bool animated);
    void chevronVisibilityChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *column;
    std::optional<Binding<bool>> binding;
    bool internalIsOpen = false;
    bool chevron = true;
    bool border = false;
    bool shown = false;
    bool toggling = false;
};

} // namespace HUI
