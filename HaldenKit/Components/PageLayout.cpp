/*
 * Turns width and spacing cases into numbers and builds the scrolling page on them. The setters
 * for container width and padding store their case and call relayout(), which pushes margins and
 * cap into the host's layout; a theme change takes the same path and then repaints. Added widgets
 * go into an inner column, so the host's layout has just that one column to cap.
 */
#include "HaldenKit/Components/PageLayout.h"

#include "HaldenKit/Components/CappedColumnLayout.h"

#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

namespace {

// Both width enums are cast to an index here, so their order must match the table: large is 2 and
// gives 1012. Index 0 means no cap, and its table entry is not used.
std::optional<int> capFor(int index)
{
    static constexpr int caps[] = {0, 768, 1012, 1280};
    return index == 0 ? std::nullopt : std::optional(caps[index]);
}

} // namespace

std::optional<int> pageMaxWidth(PageContainerWidth width)
{
    return capFor(int(width));
}

std::optional<int> pageMaxWidth(PageContentWidth width)
{
    return capFor(int(width));
}

int paneWidthValue(PaneWidth width)
{
    switch (width) {
    case PaneWidth::small:
        return 256;
    case PaneWidth::medium:
        return 296;
    case PaneWidth::large:
        return 320;
    }
    return 296;
}

int pageLayoutSpacingValue(const Theme &theme, PageLayoutSpacing spacing)
{
    switch (spacing) {
    case PageLayoutSpacing::none:
        return 0;
    case PageLayoutSpacing::condensed:
        return qRound(theme.spacing().medium);
    case PageLayoutSpacing::normal:
        return qRound(theme.spacing().large);
    }
    return 0;
}

PageLayout::PageLayout(QWidget *parent)
    : QScrollArea(parent)
    , ThemeClient(this)
    , host(new QWidget)
    , hostLayout(new CappedColumnLayout(host))
    , columnWidget(new QWidget)
    , columnLayout(new QVBoxLayout(columnWidget))
{
    // The page is no Tab stop of its own, only the controls on it.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the host fills itself, so the colour laid down in paintEvent()
    // shows through.
    viewport()->setAutoFillBackground(false);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addStretch(1);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    hostLayout->addWidget(columnWidget);
    setWidget(host);
    // setWidget turns filling on; the page paints its own background.
    host->setAutoFillBackground(false);
    relayout();
}

PageLayout &PageLayout::containerWidth(PageContainerWidth width)
{
    widthCase = width;
    relayout();
    return *this;
}

PageLayout &PageLayout::padding(PageLayoutSpacing spacing)
{
    paddingCase = spacing;
    relayout();
    return *this;
}

PageLayout &PageLayout::rowGap(PageLayoutSpacing spacing)
{
    rowGapCase = spacing;
    return *this;
}

PageLayout &PageLayout::columnGap(PageLayoutSpacing spacing)
{
    columnGapCase = spacing;
    return *this;
}

PageLayout &PageLayout::addWidget(QWidget *widget)
{
    // The stretch has to stay last: with two children already added, count() is 3 and the new one
    // goes in at 2.
    columnLayout->insertWidget(columnLayout->count() - 1, widget);
    return *this;
}

void PageLayout::relayout()
{
    const int pad = pageLayoutSpacingValue(theme(), paddingCase);
    hostLayout->setContentsMargins(pad, pad, pad, pad);
    hostLayout->setCap(pageMaxWidth(widthCase));
}

void PageLayout::themeChanged()
{
    relayout();
    // Painting happens on the viewport, so that is the widget to refresh.
    viewport()->update();
}

void PageLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), theme().bgColor.default_.toQColor());
}

} // namespace HUI
