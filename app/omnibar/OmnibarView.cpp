/*
 * Draws the search panel and keeps it in step with an OmnibarViewModel, which holds the query, the
 * results and the selection. Typing, keys and clicks go into the model, and its signals come back
 * here to refill rows, move the highlight or swap the search card for the AI view. cardHeight() is
 * the root of the geometry: sizeHint(), cardRect() and the list's height follow from it, and
 * relayout() applies them and emits cardResized() when the size differs. Row widgets are pooled,
 * and blurred shadows are cached and prepared before they are needed, so that a keystroke costs
 * little.
 */
#include "app/omnibar/OmnibarView.h"

#include "app/omnibar/AIResultView.h"
#include "app/omnibar/CustomTextField.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "app/omnibar/OmnibarViewModel.h"
#include "app/omnibar/ResultRowContent.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

namespace {

// Black at 30 %, radius 4: the card's own shadow inside the transparent margin.
const ShadowToken &cardShadow()
{
    static const ShadowToken token = ShadowToken::layer({Color::rgba(0, 0, 0, 0.3), 0, 0, 8});
    return token;
}

// The clear button: the symbol alone, in the muted colour, outside the Tab order.
class ClearButton
    : public QAbstractButton
    , public HUI::ThemeClient
{
public:
    ClearButton() : ThemeClient(this)
    {
        // A click must not take the keyboard away from the search field.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setAccessibleName(QObject::tr("Clear search"));
        const int side = qRound(theme().typography().bodyLarge().size);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(HUI::IconGlyphs::font(theme().typography().bodyLarge().size));
        painter.setPen(theme().fgColor.muted.toQColor());
        painter.drawText(
            rect(), Qt::AlignCenter, HUI::IconGlyphs::glyph(QStringLiteral("xmark.circle.fill")));
    }
};

// The line between the search bar and the rows.
class Divider
    : public QWidget
    , public HUI::ThemeClient
{
public:
    Divider() : ThemeClient(this) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), theme().borderColor.muted.toQColor());
    }
};

// The card's outline, drawn over the content so that a selected last row does not cover the
// rounded corners; it takes no input.
class CardOutline
    : public QWidget
    , public HUI::ThemeClient
{
public:
    explicit CardOutline(QWidget *parent) : QWidget(parent), ThemeClient(this)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        const double radius = t.size().borderRadius.large;
        const double border = t.size().borderWidth.thin;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(t.borderColor.default_.toQColor(), border));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path is moved in by half the border to keep the
        // whole stroke inside the widget. The radius shrinks by the same amount, which leaves the
        // outer edge at the full radius: a border of 1 and a radius of 12 give an inset of 0.5 and
        // a path radius of 11.5.
        const double half = border / 2;
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(half, half, -half, -half), radius - half, radius - half);
    }
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

OmnibarView::OmnibarView(OmnibarViewModel &viewModel, QWidget *parent)
    : QWidget(parent), ThemeClient(this), model(viewModel)
{
    setObjectName(QStringLiteral("OmnibarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    const Theme &t = theme();
    const auto &spacing = t.spacing();
    const int cardWidth = qRound(t.size().overlay.width.large);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    column->setSpacing(0);
    // The layout must not impose a size of its own: relayout() fixes the view's size from
    // sizeHint().
    column->setSizeConstraint(QLayout::SetNoConstraint);

    searchContent = new QWidget;
    searchContent->setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(searchContent);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *bar = new QWidget;
    bar->setFixedHeight(searchBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setSpacing(int(spacing.small));
    barRow->setContentsMargins(
        int(spacing.large), int(spacing.medium), int(spacing.large), int(spacing.medium));
    auto *magnifier = new HUI::Icon(QStringLiteral("magnifyingglass"));
    magnifier->pixelSize(t.typography().titleMedium().size).color(HUI::Icon::ColorToken::muted);
    barRow->addWidget(magnifier);
    // The binding holds no text itself; it reads from and writes to the model, so each edit runs a
    // search through setSearchText().
    HUI::Binding<QString> text([this] { return model.searchText(); },
        [this](const QString &value) { model.setSearchText(value); });
    field = new CustomTextField(tr("Search apps or calculate..."), text, [this] {
        Log::line(
            QStringLiteral("🔵 OMNIBAR: search field submit - RETURN - executing selected result"));
        model.executeSelectedResult();
    });
    // Text that changes in the model rather than by typing, as with the clear button, reaches the
    // field through this.
    connect(&model, &OmnibarViewModel::searchTextChanged, field, [text] { text.notifyChanged(); });
    barRow->addWidget(field, 1);
    clear = new ClearButton;
    // Clearing goes through the model, so the default rows come back as well, and the keyboard
    // then returns to the field.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        model.setSearchText(QString());
        field->setFocus(Qt::OtherFocusReason);
    });
    barRow->addWidget(clear);
    stack->addWidget(bar);

    divider = new Divider;
    stack->addWidget(divider);
    list = new QScrollArea;
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    list->viewport()->setAutoFillBackground(false);
    listBody = new QWidget;
    listBody->setAutoFillBackground(false);
    rowsLayout = new QVBoxLayout(listBody);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // The stretch stays the last item of the layout and takes up spare height; showResults()
    // inserts rows before it.
    rowsLayout->addStretch(1);
    list->setWidget(listBody);
    // setWidget fills the widget with the palette's window colour; the card shows instead.
    listBody->setAutoFillBackground(false);
    stack->addWidget(list);
    column->addWidget(searchContent);

    aiView = new AIResultView(model);
    aiView->hide();
    column->addWidget(aiView);
    // The outline is a child outside the layout, so relayout() has to place it and keep it on top.
    outline = new CardOutline(this);

    connect(&model, &OmnibarViewModel::resultsChanged, this, &OmnibarView::showResults);
    connect(&model, &OmnibarViewModel::selectedIndexChanged, this, &OmnibarView::showSelection);
    connect(&model, &OmnibarViewModel::searchTextChanged, this,
        [this] { clear->setVisible(!model.searchText().isEmpty()); });
    connect(&model, &OmnibarViewModel::showAIResultViewChanged, this, [this](bool old) {
        Log::line(QStringLiteral("🔄 showAIResultView changed: %1 -> %2")
                      .arg(boolText(old), boolText(model.showAIResultView())));
        switchContent();
    });
    connect(&model, &OmnibarViewModel::needsManualTextInputChanged, this, [this](bool old) {
        // While the search card shows there is nothing to do: switchContent() lays out and focuses
        // when the AI view comes up.
        if (model.showAIResultView()) {
            if (old) {
                Log::line(QStringLiteral(
                    "🔄 Manual input mode ended - focusing AI Result View container"));
            }
            relayout();
            focusContent();
        }
    });
    connect(&model, &OmnibarViewModel::aiStateChanged, this, [this] {
        if (model.showAIResultView()) {
            relayout();
        }
    });
    NotificationCenter::shared().observe(
        OmnibarNotifications::omnibarDidShow, this, [this](const Notification &) {
            Log::line(QStringLiteral("📢 OmnibarView: Received .omnibarDidShow, "
                                     "showAIResultView=%1, needsManualTextInput=%2")
                          .arg(boolText(model.showAIResultView()),
                              boolText(model.needsManualTextInput())));
            focusContent();
            // Shortcuts added since are prepared too, once the panel has drawn.
            QTimer::singleShot(0, this, [this] { prepareEmoji(model.resultEmoji()); });
        });
    // The model has already searched in its own constructor, before the connections above existed,
    // so its present state is fetched once by hand.
    clear->setVisible(!model.searchText().isEmpty());
    showResults();
    switchContent();
    prepareShadows();
    QTimer::singleShot(0, this, [this] { prepareEmoji(model.resultEmoji()); });
}

OmnibarView::~OmnibarView() = default;

std::vector<ResultRowContent *> OmnibarView::visibleRows() const
{
    // The pool can be longer than the result list; the hidden rows at its end are left out.
    return {rows.begin(), rows.begin() + shownRows};
}

// Fills the pooled rows from the model's results, adds rows when there are too few, and scrolls
// back to the top. The pool never shrinks: after 5 results, a search with 2 hides rows 2 to 4 and
// keeps them for later.
void OmnibarView::showResults()
{
    const QList<OmnibarResult> &results = model.results();
    // Rows are kept and refilled: a keystroke changes texts, not widgets.
    while (int(rows.size()) < results.size()) {
        auto *row = new ResultRowContent;
        // The index is looked up at the time of the click and made the selection first, so a click
        // then runs the same way as Return.
        row->onClick = [this](ResultRowContent *clicked) {
            const auto it = std::find(rows.begin(), rows.end(), clicked);
            if (it == rows.end()) {
                return;
            }
            model.setSelectedIndex(int(it - rows.begin()));
            model.executeSelectedResult();
        };
        // listShape is in the list's coordinates and the row wants its own: a row that starts 144
        // down the list gets the shape moved up by 144.
        row->highlightArea = [this](const QWidget *shown) {
            return listShape.translated(-shown->mapTo(list, QPoint()));
        };
        // The pool's size is the index just before the stretch, so the row must be inserted before
        // it is added to the pool.
        rowsLayout->insertWidget(int(rows.size()), row);
        rows.push_back(row);
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        if (i < results.size()) {
            // The model emits resultsChanged before it resets the index, so this can still be the
            // old one: with index 5 and 3 results no row is marked until showSelection() runs with
            // 0.
            rows[i]->setResult(results.at(i), i == model.selectedIndex());
            rows[i]->show();
        } else {
            rows[i]->hide();
        }
    }
    shownRows = int(results.size());
    shownSelection = model.selectedIndex();
    list->verticalScrollBar()->setValue(0);
    // The rows repaint what changed in them, and a new card size repaints the view; the
    // shadow and the search bar stay as they were.
    relayout(Repaint::Changed);
}

// Moves the highlight by touching at most two rows. Both indices are range-checked, because the
// remembered one may lie beyond a list that has become shorter, and an empty list has no row at
// index 0.
void OmnibarView::showSelection()
{
    const int index = model.selectedIndex();
    if (shownSelection >= 0 && shownSelection < shownRows) {
        rows[shownSelection]->setSelected(false);
    }
    if (index >= 0 && index < shownRows) {
        rows[index]->setSelected(true);
    }
    shownSelection = index;
}

// Height of the card without the shadow margin. No rows give the bar alone, 52; three rows of 72
// give 52 + 1 for the divider + 216 = 269; more than seven rows give 52 + 1 + 504 = 557, and the
// list scrolls.
int OmnibarView::cardHeight() const
{
    if (model.showAIResultView()) {
        return aiView->sizeHint().height();
    }
    if (shownRows == 0) {
        return searchBarHeight;
    }
    int listHeight = 0;
    if (shownRows > maxDirectRows) {
        listHeight = scrollHeight;
    } else {
        // Up to seven rows are measured one by one, since their heights need not be alike. The
        // result then counts on the rows having been refilled already.
        const int width = qRound(theme().size().overlay.width.large);
        for (int i = 0; i < shownRows; ++i) {
            listHeight += rows[i]->heightForWidth(width);
        }
    }
    return searchBarHeight + 1 + listHeight;
}

// Brings the divider, list, highlight shape, outline and widget size in line with the present
// state. It must run after shownRows and the row contents are set, because cardHeight() reads
// them.
void OmnibarView::relayout(Repaint repaint)
{
    const bool any = shownRows > 0;
    divider->setVisible(any);
    list->setVisible(any);
    if (any) {
        // For the search card this takes the bar and the divider back off the sum made in
        // cardHeight(): 269 - 52 - 1 = 216.
        list->setFixedHeight(cardHeight() - searchBarHeight - 1);
    }
    const int radius = qRound(theme().size().borderRadius.large);
    // The maximum height is the one just fixed above. The theme's card width stands in when the
    // list has no width.
    const QSize area(list->width() > 0 ? list->width() : qRound(theme().size().overlay.width.large),
        list->maximumHeight());
    if (any && (area != shapedArea || radius != shapedRadius)) {
        shapedArea = area;
        shapedRadius = radius;
        // The last row's highlight stops at the card's rounded corners. The rows clip their own
        // highlight to it: a mask on the list would cut every repaint of the rows into a band per
        // line of the corners, which Qt then paints and sends to the X server piece by piece.
        listShape = QRegion(0, 0, area.width(), area.height() - radius);
        // The shape is a full-width block that ends one radius above the bottom, this narrower
        // block down to the bottom, and a circle in each lower corner. For 600 by 216 and radius
        // 12 these are 600 by 204, 576 by 216 from x = 12, and two circles of 24 that start at y =
        // 192. The upper corners stay square because the search bar lies above them.
        listShape += QRegion(radius, 0, area.width() - 2 * radius, area.height());
        listShape
            += QRegion(0, area.height() - 2 * radius, 2 * radius, 2 * radius, QRegion::Ellipse);
        listShape += QRegion(area.width() - 2 * radius, area.height() - 2 * radius, 2 * radius,
            2 * radius, QRegion::Ellipse);
    }
    outline->setGeometry(cardRect());
    // Siblings lower in the stacking order are covered, so the outline has to be raised to stay
    // visible over the content.
    outline->raise();
    const QSize next = sizeHint();
    // The signal goes out after the new size is set, and not at all when the size stays the same,
    // so a listener can read size() at once.
    if (next != size()) {
        setFixedSize(next);
        emit cardResized();
    }
    if (repaint == Repaint::All) {
        update();
    }
}

// The margin counts on both sides: a card of 600 by 269 makes a widget of 648 by 317.
QSize OmnibarView::sizeHint() const
{
    const int cardWidth = qRound(theme().size().overlay.width.large);
    return {cardWidth + 2 * shadowMargin, cardHeight() + 2 * shadowMargin};
}

QRect OmnibarView::cardRect() const
{
    return QRect(
        shadowMargin, shadowMargin, qRound(theme().size().overlay.width.large), cardHeight());
}

void OmnibarView::switchContent()
{
    const bool ai = model.showAIResultView();
    // Visibility and size change before the focus does, so that the keyboard goes to content that
    // is already on show.
    searchContent->setVisible(!ai);
    aiView->setVisible(ai);
    relayout();
    focusContent();
}

void OmnibarView::focusContent()
{
    if (!model.showAIResultView()) {
        Log::line(QStringLiteral("🎯 SearchField showing - focusing the text field"));
        field->setFocus(Qt::OtherFocusReason);
    } else if (model.needsManualTextInput()) {
        Log::line(QStringLiteral("🎯 Manual input mode - letting textarea keep focus"));
        aiView->takeFocus();
    } else {
        Log::line(QStringLiteral("🎯 Set focus to AI Result View"));
        // Both AI cases make the same call and differ in the log line; the AI view settles which
        // of its parts takes the keyboard.
        aiView->takeFocus();
    }
}

void OmnibarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

// Qt hands a key to the parent when the focused child ignores it, which is how keys typed in the
// search field can arrive here. While the AI view shows, they get the default handling, so the
// arrows do not move a hidden selection.
void OmnibarView::keyPressEvent(QKeyEvent *event)
{
    if (model.showAIResultView()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        Log::line(QStringLiteral("🔵 OMNIBAR: search content key - ESC - hiding omnibar"));
        NotificationCenter::shared().post(OmnibarNotifications::hideOmnibar);
        break;
    case Qt::Key_Up:
        Log::line(QStringLiteral("🔵 OMNIBAR: search content key - UP ARROW - moving selection up"));
        model.moveSelection(-1);
        break;
    case Qt::Key_Down:
        Log::line(
            QStringLiteral("🔵 OMNIBAR: search content key - DOWN ARROW - moving selection down"));
        model.moveSelection(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Log::line(
            QStringLiteral("🔵 OMNIBAR: search content key - RETURN - executing selected result"));
        model.executeSelectedResult();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returning here skips accept() below, so a key that means nothing to the panel can travel
        // on to the parent.
        return;
    }
    event->accept();
}

void OmnibarView::mousePressEvent(QMouseEvent *event)
{
    // The card's background moves the panel, as a title bar would.
    if (QWindow *handle = window()->windowHandle(); handle && event->button() == Qt::LeftButton) {
        // The window system takes over the drag from here. Before the native window exists, or
        // with another button, the press gets the default handling instead.
        handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OmnibarView::themeChanged()
{
    // The new theme's shadows are blurred first, then the rows drop their cached size hints, so
    // that relayout() measures them afresh and repaints the whole view.
    prepareShadows();
    for (ResultRowContent *row : rows) {
        row->updateGeometry();
    }
    relayout();
}

// Returns the shadow for a card size, blurring it on the first request. Size, radius and pixel
// ratio form the key, so a theme or screen change makes a new entry. The reference points into the
// vector and may dangle after the next call, so use it before asking for another.
const QImage &OmnibarView::shadowFor(const QSize &card)
{
    const qreal ratio = devicePixelRatioF();
    const double radius = theme().size().borderRadius.large;
    for (const CardShadow &shadow : shadows) {
        if (shadow.card == card && shadow.radius == radius
            && qFuzzyCompare(shadow.image.devicePixelRatio(), ratio)) {
            return shadow.image;
        }
    }
    // The oldest entry goes, not the least used one; this keeps the cache at four images at most.
    if (shadows.size() >= 4) {
        shadows.erase(shadows.begin());
    }
    // The image is allocated in device pixels but painted in logical ones: a card of 600 by 52 at
    // ratio 2 takes 1200 by 104 pixels, and the drawing below still uses 600 by 52.
    QImage shape(card * ratio, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(ratio);
    shape.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // blur reads it.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(card)), radius, radius);
    }
    shadows.push_back({card, radius, HUI::primerShadowLayer(shape, cardShadow())});
    return shadows.back().image;
}

// Smallest card height whose middle row is out of reach of the rounded ends. Half of it exceeds
// the radius plus both vertical margins by one: with margins of 8 and 8 and a radius of 12 it is 2
// * (16 + 12) + 2 = 58.
int OmnibarView::shortShadowHeight() const
{
    const QMargins margins = HUI::shadowMargins(cardShadow());
    const int radius = qCeil(theme().size().borderRadius.large);
    return 2 * (margins.top() + margins.bottom() + radius) + 2;
}

void OmnibarView::prepareShadows()
{
    // The empty card's and the one every longer list stretches: blurred before the first show
    // and the first key need them.
    const int width = qRound(theme().size().overlay.width.large);
    shadowFor(QSize(width, searchBarHeight));
    shadowFor(QSize(width, shortShadowHeight()));
}

void OmnibarView::prepareEmoji(QStringList pending)
{
    // One emoji per turn of the event loop, so that a key pressed meanwhile waits for one at most.
    if (pending.isEmpty()) {
        return;
    }
    ResultRowContent::prepareEmoji(pending.takeFirst(), theme(), devicePixelRatioF());
    // The shortened list travels by value into the next turn, and the chain ends when it is empty.
    // The timer is bound to this view, so a destroyed view ends it too.
    QTimer::singleShot(0, this, [this, pending] { prepareEmoji(pending); });
}

void OmnibarView::paintShadow(QPainter &painter, const QRect &card)
{
    const QMargins margins = HUI::shadowMargins(cardShadow());
    const QPoint origin = card.topLeft() - QPoint(margins.left(), margins.top());
    // Rows of the shadow far enough from the card's rounded ends are all alike, so a taller card
    // stretches the middle row of a short one's shadow: the blur is computed once per width, not
    // for every height the list takes while the user types.
    const int shortHeight = shortShadowHeight();
    if (card.height() <= shortHeight) {
        // A short card has no stretchable middle, so it gets a shadow blurred for its exact size.
        painter.drawImage(origin, shadowFor(card.size()));
        return;
    }
    const QImage &image = shadowFor(QSize(card.width(), shortHeight));
    const qreal ratio = image.devicePixelRatio();
    const int width = qRound(image.width() / ratio);
    // The image is cut into an upper part, one middle row and a lower part. With margins of 8 and
    // 8 and a short height of 58 it is 74 high: upper is 37, lower is 36, and a card of 269 leaves
    // a gap of 285 - 37 - 36 = 212 for the middle row to fill.
    const int upper = margins.top() + shortHeight / 2;
    const int lower = qRound(image.height() / ratio) - upper - 1;
    const int gap = card.height() + margins.top() + margins.bottom() - upper - lower;
    // Source rectangles count device pixels and targets count logical ones, hence the ratio here
    // alone.
    const auto source = [ratio, &image](int y, int height) {
        return QRectF(0, y * ratio, image.width(), height * ratio);
    };
    painter.drawImage(QRectF(origin.x(), origin.y(), width, upper), image, source(0, upper));
    painter.drawImage(QRectF(origin.x(), origin.y() + upper, width, gap), image, source(upper, 1));
    painter.drawImage(QRectF(origin.x(), origin.y() + upper + gap, width, lower), image,
        source(upper + 1, lower));
}

// Paints the background and the shadow in two passes: plain fills where the card is flat and
// opaque, then the shadow with the rounded card over it for what is left of the dirty region.
void OmnibarView::paintEvent(QPaintEvent *event)
{
    const Theme &t = theme();
    const QRect card = cardRect();
    const double radius = t.size().borderRadius.large;
    const QColor background = t.bgColor.default_.toQColor();
    QPainter painter(this);
    QRegion edges = event->region();
    // A key repaints the field and rows, inside the card: where the card is opaque and away from
    // its rounded corners nothing of the shadow or the edge shows, so that part is a plain fill
    // (the scaled shadow under it cost more than the rows themselves).
    if (background.alpha() == 255) {
        // The two rectangles, one inset at the sides and one at top and bottom, together cover the
        // card except for a square at each corner. With a radius of 12 these are four squares of
        // 12 by 12.
        const int corner = qCeil(radius);
        const QRegion flat = QRegion(card.adjusted(corner, 0, -corner, 0))
            + QRegion(card.adjusted(0, corner, 0, -corner));
        for (const QRect &rect : edges &flat) {
            painter.fillRect(rect, background);
        }
        edges -= flat;
    }
    // With a translucent background the dirty region is still whole here, as the shadow shows
    // through the card.
    QPainterPath path;
    path.addRoundedRect(QRectF(card), radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    // One rectangle at a time: Qt's quick image paths take a rectangular clip only.
    for (const QRect &rect : edges) {
        painter.setClipRect(rect);
        // The shadow goes first because its image also extends under the card; rectangles that lie
        // wholly in the margin need no fill over it.
        paintShadow(painter, card);
        if (rect.intersects(card)) {
            painter.fillPath(path, background);
        }
    }
}
