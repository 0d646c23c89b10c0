#include "HaldenKit/Components/SplitPageLayout.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/TrafficLights.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace HUI {

namespace {

constexpr int buttonSlotWidth = 144;

// Scroll areas show the page's background, not the palette's, and are no Tab stop of their
// own: Tab goes straight to the sidebar and the controls inside. A long sidebar scrolls on
// every arrow press, so its bar is the list bar that repaints only when its handle moves.
QScrollArea *clearScrollArea(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setVerticalScrollBar(new ListScrollBar);
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

QWidget *padBox(QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->addWidget(content);
    layout->addStretch();
    return box;
}

} // namespace

double splitPaneWidthValue(const Theme &theme, SplitPaneWidth width)
{
    switch (width) {
    case SplitPaneWidth::small:
        return 256;
    case SplitPaneWidth::medium:
        return theme.size().overlay.width.small;
    case SplitPaneWidth::large:
        return 400;
    }
    return 256;
}

int splitLayoutPaddingValue(const Theme &theme, SplitLayoutPadding padding)
{
    switch (padding) {
    case SplitLayoutPadding::none:
        return 0;
    case SplitLayoutPadding::condensed:
        return int(theme.spacing().small);
    case SplitLayoutPadding::normal:
        return int(theme.spacing().medium);
    }
    return 0;
}

int splitPaneWidth(const Theme &theme, SplitPaneWidth width, std::optional<double> minWidth,
    std::optional<double> maxWidth, int contentWidth)
{
    if (maxWidth) {
        return int(std::lround(*maxWidth));
    }
    const double floor = minWidth ? *minWidth : splitPaneWidthValue(theme, width);
    return qMax(int(std::lround(floor)), contentWidth);
}

SplitPageTitleBar::SplitPageTitleBar(QWidget *parent)
    : ThemedWidget(parent), buttonSlot(new QWidget)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    auto *slotRow = new QHBoxLayout(buttonSlot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->addStretch();
    buttonSlot->setFixedWidth(buttonSlotWidth);
    row->addWidget(buttonSlot, 0, Qt::AlignVCenter);
    row->addStretch();
    themeChanged();
}

void SplitPageTitleBar::setTrafficLights(std::function<void()> onClose,
    std::function<void()> onMinimize, std::function<void()> onMaximize)
{
    delete lights;
    lights = new TrafficLights(std::move(onClose), std::move(onMinimize), std::move(onMaximize));
    static_cast<QHBoxLayout *>(buttonSlot->layout())->insertWidget(0, lights, 0, Qt::AlignVCenter);
    // With buttons the slot is at least 144 wide; the buttons never get cut.
    buttonSlot->setMinimumWidth(buttonSlotWidth);
    buttonSlot->setMaximumWidth(QWIDGETSIZE_MAX);
}

void SplitPageTitleBar::setTitle(const QString &title)
{
    if (!heading) {
        heading = new Heading(title);
        heading->variant(HeadingVariant::small);
        heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        heading->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = static_cast<QHBoxLayout *>(layout());
        // The stretch after the slot gives way to the title.
        delete row->takeAt(1);
        row->addSpacing(int(theme().spacing().medium));
        row->addWidget(heading, 1, Qt::AlignVCenter);
    } else {
        heading->setText(title);
    }
}

void SplitPageTitleBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme().bgColor.default_.toQColor());
}

bool SplitPageTitleBar::frameless() const
{
    return window()->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void SplitPageTitleBar::mousePressEvent(QMouseEvent *event)
{
    QWindow *handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && frameless() && handle) {
        handle->startSystemMove();
        event->accept();
        return;
    }
    ThemedWidget::mousePressEvent(event);
}

void SplitPageTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && frameless()) {
        QWidget *top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
        event->accept();
        return;
    }
    ThemedWidget::mouseDoubleClickEvent(event);
}

void SplitPageTitleBar::themeChanged()
{
    const int inset = int(theme().spacing().xsmall);
    layout()->setContentsMargins(inset, inset, inset, inset);
}

SplitPageLayout::SplitPageLayout(QWidget *content, QWidget *parent)
    : ThemedWidget(parent), bar(new SplitPageTitleBar), rule(new Divider), page(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(rule);
    column->addWidget(content, 1);
    bar->hide();
    rule->hide();
}

SplitPageLayout &SplitPageLayout::withTrafficLights(std::function<void()> onClose,
    std::function<void()> onMinimize, std::function<void()> onMaximize)
{
    bar->setTrafficLights(std::move(onClose), std::move(onMinimize), std::move(onMaximize));
    showBar();
    return *this;
}

SplitPageLayout &SplitPageLayout::withTitleBar(const QString &title)
{
    bar->setTitle(title);
    showBar();
    return *this;
}

void SplitPageLayout::showBar()
{
    bar->show();
    rule->show();
}

void SplitPageLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme().bgColor.default_.toQColor());
}

SplitPageLayoutPane::SplitPageLayoutPane(QWidget *content, QWidget *parent)
    : ThemedWidget(parent), inner(content), padded(padBox(content)), line(new QWidget(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroller = clearScrollArea(padded, this);
    column->addWidget(scroller);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setAutoFillBackground(false);
    line->installEventFilter(this);
    content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    relayout();
}

SplitPageLayoutPane &SplitPageLayoutPane::position(SplitPanePosition value)
{
    positionValue = value;
    placeLine();
    return *this;
}

SplitPageLayoutPane &SplitPageLayoutPane::width(SplitPaneWidth value)
{
    widthValue = value;
    relayout();
    return *this;
}

SplitPageLayoutPane &SplitPageLayoutPane::minWidth(double value)
{
    minWidthValue = value;
    relayout();
    return *this;
}

SplitPageLayoutPane &SplitPageLayoutPane::maxWidth(double value)
{
    maxWidthValue = value;
    relayout();
    return *this;
}

SplitPageLayoutPane &SplitPageLayoutPane::padding(SplitLayoutPadding value)
{
    paddingValue = value;
    relayout();
    return *this;
}

SplitPageLayoutPane &SplitPageLayoutPane::divider(SplitDivider value)
{
    dividerStyle = value;
    placeLine();
    return *this;
}

SplitPageLayoutPane &SplitPageLayoutPane::sticky(bool on)
{
    stickyValue = on;
    return *this;
}

bool SplitPageLayoutPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == line && event->type() == QEvent::Paint) {
        QPainter(line).fillRect(line->rect(), theme().borderColor.default_.toQColor());
        return true;
    }
    if (watched == inner && event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return ThemedWidget::eventFilter(watched, event);
}

void SplitPageLayoutPane::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme().bgColor.default_.toQColor());
}

void SplitPageLayoutPane::resizeEvent(QResizeEvent *event)
{
    ThemedWidget::resizeEvent(event);
    placeLine();
}

void SplitPageLayoutPane::themeChanged()
{
    relayout();
}

void SplitPageLayoutPane::relayout()
{
    const int pad = splitLayoutPaddingValue(theme(), paddingValue);
    padded->layout()->setContentsMargins(pad, pad, pad, pad);
    const int contentWidth = inner->sizeHint().width() + 2 * pad;
    setFixedWidth(splitPaneWidth(theme(), widthValue, minWidthValue, maxWidthValue, contentWidth));
    placeLine();
}

void SplitPageLayoutPane::placeLine()
{
    const int thin = qMax(1, int(std::lround(theme().size().borderWidth.thin)));
    const int x = positionValue == SplitPanePosition::start ? QWidget::width() - thin : 0;
    line->setGeometry(x, 0, thin, height());
    line->setVisible(dividerStyle == SplitDivider::line);
    line->raise();
}

SplitPageLayoutContent::SplitPageLayoutContent(QWidget *content, QWidget *parent)
    : QWidget(parent), padded(padBox(content))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroller = clearScrollArea(padded, this);
    column->addWidget(scroller);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    relayout();
}

SplitPageLayoutContent &SplitPageLayoutContent::padding(SplitLayoutPadding value)
{
    paddingValue = value;
    relayout();
    return *this;
}

void SplitPageLayoutContent::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        relayout();
    }
    QWidget::changeEvent(event);
}

void SplitPageLayoutContent::relayout()
{
    const int pad = splitLayoutPaddingValue(themeFor(this), paddingValue);
    padded->layout()->setContentsMargins(pad, pad, pad, pad);
}

SplitPageLayoutBand::SplitPageLayoutBand(QWidget *content, bool ruleBelow, QWidget *parent)
    : QWidget(parent), holder(new QWidget), line(new Divider)
{
    auto *inset = new QVBoxLayout(holder);
    inset->addWidget(content);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (ruleBelow) {
        column->addWidget(holder);
        column->addWidget(line);
    } else {
        column->addWidget(line);
        column->addWidget(holder);
    }
    relayout();
}

SplitPageLayoutBand &SplitPageLayoutBand::padding(SplitLayoutPadding value)
{
    paddingValue = value;
    relayout();
    return *this;
}

SplitPageLayoutBand &SplitPageLayoutBand::divider(SplitDivider value)
{
    line->setVisible(value == SplitDivider::line);
    return *this;
}

void SplitPageLayoutBand::relayout()
{
    const int pad = splitLayoutPaddingValue(themeFor(this), paddingValue);
    holder->layout()->setContentsMargins(pad, pad, pad, pad);
}

SplitContainer::SplitContainer(
    QWidget *pane, QWidget *content, SplitPanePosition panePosition, QWidget *parent)
    : QWidget(parent), side(panePosition)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (panePosition == SplitPanePosition::start) {
        row->addWidget(pane);
        row->addWidget(content, 1);
    } else {
        row->addWidget(content, 1);
        row->addWidget(pane);
    }
}

} // namespace HUI
