/*
 * Builds the bands, main column, side panes and row that fill a page, and the rules beside them.
 * Setters for padding, width or position store a case and call relayout(), which a theme change
 * also runs, so sizes are derived anew from the current theme. A rule keeps its own style and
 * thickness. The region and container constructors build their layouts before the closing
 * relayout() or themeChanged() call, which writes into them.
 */
#include "HaldenKit/Components/PageLayoutRegions.h"

#include "HaldenKit/Components/CappedColumnLayout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace HUI {

PageLayoutDividerView::PageLayoutDividerView(Qt::Orientation orientation, QWidget *parent)
    : ThemedWidget(parent), axis(orientation)
{
    apply();
}

void PageLayoutDividerView::setStyle(PageLayoutDivider style)
{
    styleCase = style;
    apply();
}

int PageLayoutDividerView::thickness() const
{
    const Theme &t = theme();
    switch (styleCase) {
    case PageLayoutDivider::none:
        return 0;
    case PageLayoutDivider::line:
        return qRound(t.size().borderWidth.thin);
    case PageLayoutDivider::filled:
        return qRound(t.spacing().small);
    }
    return 0;
}

QSize PageLayoutDividerView::sizeHint() const
{
    return axis == Qt::Horizontal ? QSize(0, thickness()) : QSize(thickness(), 0);
}

void PageLayoutDividerView::apply()
{
    if (axis == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(thickness());
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setFixedWidth(thickness());
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Nothing takes no space: also no gap from the layout around it.
    if (parentWidget()) {
        // Without a parent, setVisible(true) would open the rule as a window of its own.
        setVisible(styleCase != PageLayoutDivider::none);
    }
    // The surrounding layout must hear of a new thickness, while a theme change can alter the
    // colours alone, so both calls are needed.
    updateGeometry();
    update();
}

void PageLayoutDividerView::themeChanged()
{
    apply();
}

void PageLayoutDividerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme &t = theme();
    const QColor line = t.borderColor.default_.toQColor();
    const double thin = t.size().borderWidth.thin;
    if (styleCase == PageLayoutDivider::line) {
        painter.fillRect(rect(), line);
    } else if (styleCase == PageLayoutDivider::filled) {
        painter.fillRect(rect(), t.bgColor.inset.toQColor());
        if (axis == Qt::Horizontal) {
            painter.fillRect(QRectF(0, 0, width(), thin), line);
            // The far line is measured back from the edge: in a band 8 high with a thin width of
            // 1, the lines start at 0 and 7.
            painter.fillRect(QRectF(0, height() - thin, width(), thin), line);
        } else {
            painter.fillRect(QRectF(0, 0, thin, height()), line);
            painter.fillRect(QRectF(width() - thin, 0, thin, height()), line);
        }
    }
}

// A region without a parent is not shown here, as it would become a top-level window. The flag is
// stored first so that changeEvent() can apply it later.
void PageLayoutRegion::setRegionHidden(bool hidden)
{
    regionHidden = hidden;
    if (parentWidget() || hidden) {
        setVisible(!hidden);
    }
}

void PageLayoutRegion::changeEvent(QEvent *event)
{
    // A region hidden before it is placed in a page is hidden again when it gets its new parent.
    if (event->type() == QEvent::ParentChange && regionHidden) {
        hide();
    }
    ThemedWidget::changeEvent(event);
}

PageLayoutBand::PageLayoutBand(QWidget *content, bool ruleBelow, QWidget *parent)
    : PageLayoutRegion(parent)
    , child(content)
    , holder(new QWidget(this))
    , rule(new PageLayoutDividerView(Qt::Horizontal, this))
{
    // The padding goes on the holder and not on the band, so the rule outside it still spans the
    // full width.
    auto *inner = new QVBoxLayout(holder);
    inner->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!ruleBelow) {
        column->addWidget(rule);
    }
    column->addWidget(holder);
    if (ruleBelow) {
        column->addWidget(rule);
    }
    rule->setVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

PageLayoutBand &PageLayoutBand::padding(PageLayoutSpacing spacing)
{
    paddingCase = spacing;
    relayout();
    return *this;
}

PageLayoutBand &PageLayoutBand::divider(PageLayoutDivider style)
{
    // No relayout() is needed: the rule resizes itself and notifies the band's layout.
    rule->setStyle(style);
    return *this;
}

PageLayoutBand &PageLayoutBand::hidden(bool hidden)
{
    setRegionHidden(hidden);
    return *this;
}

void PageLayoutBand::relayout()
{
    const int pad = pageLayoutSpacingValue(theme(), paddingCase);
    holder->layout()->setContentsMargins(pad, pad, pad, pad);
}

// Two layouts are nested: the outer one caps the column, the inner one pads the content within it.
// The stretch keeps the content at the top when the column is taller.
PageLayoutContent::PageLayoutContent(QWidget *content, QWidget *parent)
    : PageLayoutRegion(parent), columnWidget(new QWidget(this))
{
    auto *inner = new QVBoxLayout(columnWidget);
    inner->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    inner->addStretch(1);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new CappedColumnLayout(this);
    outer->addWidget(columnWidget);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    relayout();
}

PageLayoutContent &PageLayoutContent::width(PageContentWidth width)
{
    widthCase = width;
    relayout();
    return *this;
}

PageLayoutContent &PageLayoutContent::padding(PageLayoutSpacing spacing)
{
    paddingCase = spacing;
    relayout();
    return *this;
}

PageLayoutContent &PageLayoutContent::hidden(bool hidden)
{
    setRegionHidden(hidden);
    return *this;
}

void PageLayoutContent::relayout()
{
    // Padding counts inside the cap: with a cap of 1012 and 16 of padding per side, the content
    // has at most 980.
    const int pad = pageLayoutSpacingValue(theme(), paddingCase);
    columnWidget->layout()->setContentsMargins(pad, pad, pad, pad);
    // The cast holds because the constructor installs a CappedColumnLayout on this widget before
    // the first relayout().
    static_cast<CappedColumnLayout *>(layout())->setCap(pageMaxWidth(widthCase));
}

PageLayoutPane::PageLayoutPane(QWidget *content, QWidget *parent)
    : PageLayoutRegion(parent)
    , row(new QHBoxLayout(this))
    , scroller(new QScrollArea(this))
    , padded(new QWidget)
    , rule(new PageLayoutDividerView(Qt::Vertical, this))
{
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *inner = new QVBoxLayout(padded);
    inner->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    inner->addStretch(1);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setWidget(padded);
    // Comes after setWidget(), which turns filling on, so that the scroller's Window colour from
    // relayout() shows through.
    padded->setAutoFillBackground(false);
    rule->setVisible(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    relayout();
}

PageLayoutPane &PageLayoutPane::position(PanePosition position)
{
    positionCase = position;
    relayout();
    return *this;
}

PageLayoutPane &PageLayoutPane::width(PaneWidth width)
{
    widthCase = width;
    relayout();
    return *this;
}

PageLayoutPane &PageLayoutPane::padding(PageLayoutSpacing spacing)
{
    paddingCase = spacing;
    relayout();
    return *this;
}

PageLayoutPane &PageLayoutPane::divider(PageLayoutDivider style)
{
    rule->setStyle(style);
    return *this;
}

PageLayoutPane &PageLayoutPane::sticky(bool on)
{
    stickyValue = on;
    return *this;
}

PageLayoutPane &PageLayoutPane::hidden(bool hidden)
{
    setRegionHidden(hidden);
    return *this;
}

void PageLayoutPane::relayout()
{
    const Theme &t = theme();
    const int pad = pageLayoutSpacingValue(t, paddingCase);
    padded->layout()->setContentsMargins(pad, pad, pad, pad);
    // The width is fixed on the scroller, not on the pane, so a rule 1 thick makes a medium pane
    // 296 + 1 = 297 wide.
    scroller->setFixedWidth(paneWidthValue(widthCase));
    QPalette palette = scroller->palette();
    palette.setColor(QPalette::Window, t.bgColor.default_.toQColor());
    scroller->setPalette(palette);
    scroller->setAutoFillBackground(true);
    // Both items are taken out and put back in the order the position asks for, so the rule faces
    // the content. On the first call, from the constructor, neither is in the row yet and the
    // removal does nothing.
    row->removeWidget(rule);
    row->removeWidget(scroller);
    if (positionCase == PanePosition::end) {
        row->addWidget(rule);
        row->addWidget(scroller);
    } else {
        row->addWidget(scroller);
        row->addWidget(rule);
    }
}

PageLayoutContainer::PageLayoutContainer(QWidget *parent)
    : ThemedWidget(parent), row(new QHBoxLayout(this))
{
    row->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    themeChanged();
}

PageLayoutContainer &PageLayoutContainer::addWidget(QWidget *widget)
{
    // Widgets stand in the order they are added. A pane's position() changes only the side of its
    // rule, so the caller has to add the pane at the matching end.
    row->addWidget(widget);
    return *this;
}

PageLayoutContainer &PageLayoutContainer::columnGap(PageLayoutSpacing spacing)
{
    gapCase = spacing;
    themeChanged();
    return *this;
}

void PageLayoutContainer::themeChanged()
{
    row->setSpacing(pageLayoutSpacingValue(theme(), gapCase));
}

} // namespace HUI
