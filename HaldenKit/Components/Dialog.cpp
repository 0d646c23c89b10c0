/*
 * Builds a modal dialog as a child widget stretched over its host, with a dimmed backdrop and a
 * centred or side-aligned panel holding header, scrolling body and footer. The bound flag drives
 * visibility: sync() shows or hides the widget to match it, and closeDialog() clears the flag,
 * then reports the gesture. Setters, theme changes and host resizes end in relayout(), which
 * measures the panel and caps its height to the host. The show and hide events open and close the
 * focus trap. The panel passes Escape and Return back to the dialog.
 */
#include "HaldenKit/Components/Dialog.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/FocusTrap.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/ShadowUnderlay.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace HUI {

double width(DialogWidth width)
{
    // No default label, and the last case breaks out to the final return, so xlarge yields 640.
    switch (width) {
    case DialogWidth::small:
        return 296;
    case DialogWidth::medium:
        return 320;
    case DialogWidth::large:
        return 480;
    case DialogWidth::xlarge:
        break;
    }
    return 640;
}

std::optional<double> height(DialogHeight height)
{
    // The empty result for auto_ tells relayout() to measure the content instead of using a fixed
    // height.
    switch (height) {
    case DialogHeight::small:
        return 480;
    case DialogHeight::large:
        return 640;
    case DialogHeight::auto_:
        break;
    }
    return std::nullopt;
}

// The panel: fill, large radius, medium floating shadow, the header and footer rules, and the
// keys that reach it from inside.
class DialogPanel
    : public QWidget
    , public ThemeClient
{
public:
    DialogPanel(Dialog *owner)
        : QWidget(owner), ThemeClient(this), owner(owner), underlay(new ShadowUnderlay(this))
    {
        // Click focus lets a click on an empty part of the panel move focus to the panel itself,
        // so Escape and Return still arrive in keyPressEvent.
        setFocusPolicy(Qt::ClickFocus);
        // Without this, a mouse event ignored inside the panel would travel up to the Dialog,
        // which takes a press and release as a click on the backdrop and closes.
        setAttribute(Qt::WA_NoMousePropagation);
        themeChanged();
    }
    // Set by the Dialog constructor straight after creation; paintEvent and Dialog::relayout() use
    // it with no null check.
    QWidget *header = nullptr;

protected:
    void themeChanged() override
    {
        underlay->shadow(theme().shadow.floating.medium).radius(theme().size().borderRadius.large);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Theme &t = theme();
        Surface {t.bgColor.default_, Color::clear(), 0, t.size().borderRadius.large}.paint(
            painter, rect());
        const double line = t.size().borderWidth.thin;
        const QColor rule = t.borderColor.default_.toQColor();
        // QRect::bottom() is the last row inside, so adding 1 gives the lower edge. With a header
        // 48 high at the top and a line of 1, bottom() is 47 and the rule covers 47 to 48, inside
        // the header.
        painter.fillRect(QRectF(0, header->geometry().bottom() + 1 - line, width(), line), rule);
        if (owner->footer->isVisible()) {
            painter.fillRect(QRectF(0, owner->footer->geometry().top(), width(), line), rule);
        }
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter on the numeric keypad carries KeypadModifier, so that flag is masked out before
        // testing for no modifiers. Keys come here only when the focused child ignored them, which
        // is how a focused button can handle Return itself.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            owner->closeDialog(DialogCloseGesture::escape);
            return;
        }
        // handleReturn() must stay last in this condition, because it runs the action as part of
        // the test.
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && owner->handleReturn()) {
            event->accept();
            return;
        }
        // An ignored key goes on to the parent widgets, so keys the panel has no use for are not
        // swallowed.
        event->ignore();
    }

private:
    Dialog *owner;
    ShadowUnderlay *underlay;
};

// The host must not be null. The widgets are built first, since themeChanged() and relayout()
// dereference them; the flag is read last, so a dialog whose flag is already true appears
// complete.
Dialog::Dialog(Binding<bool> isPresented, const QString &title, QWidget *content, QWidget *host)
    : QWidget(host)
    , ThemeClient(this)
    , presented(std::move(isPresented))
    , host(host)
    , content(content)
{
    auto *panel = new DialogPanel(this);
    panelWidget = panel;
    trap = new FocusTrap(panelWidget);
    auto *column = new QVBoxLayout(panelWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    panel->header = new QWidget;
    auto *headerRow = new QHBoxLayout(panel->header);
    titles = new QVBoxLayout;
    titleText = new Text(title);
    titleText->size(TextSize::bodyMedium).weight(FontWeight::semibold);
    subtitleText = new Text;
    subtitleText->size(TextSize::bodySmall).variant(TextVariant::muted);
    subtitleText->hide();
    titles->addWidget(titleText);
    titles->addWidget(subtitleText);
    headerRow->addLayout(titles, 1);
    auto *close = new IconButton(QStringLiteral("xmark"), tr("Close"),
        [this] { closeDialog(DialogCloseGesture::closeButton); });
    close->variant(ButtonVariant::invisible);
    close->setToolTip(tr("Close"));
    closer = close;
    headerRow->addWidget(closer, 0, Qt::AlignVCenter);
    // The body gives way when the panel is capped; the header and footer never do.
    panel->header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(panel->header);

    scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFocusPolicy(Qt::NoFocus);
    // The body takes what the header and footer leave, down to nothing: its scroll bar's
    // minimum would otherwise squeeze the header.
    scroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroller->viewport()->setAutoFillBackground(false);
    auto *bodyHolder = new QWidget;
    bodyHolder->setAutoFillBackground(false);
    auto *bodyColumn = new QVBoxLayout(bodyHolder);
    if (content) {
        // The layout reparents the content, so it is destroyed together with the panel.
        bodyColumn->addWidget(content);
    }
    // Takes up spare height, so a short body stays at the top of a tall panel.
    bodyColumn->addStretch(1);
    scroller->setWidget(bodyHolder);
    column->addWidget(scroller, 1);

    footer = new QWidget;
    footerRow = new QHBoxLayout(footer);
    // The leading stretch pushes the footer buttons, added after it, to the trailing end.
    footerRow->addStretch(1);
    footer->hide();
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(footer);

    setAccessibleRole(panelWidget, QAccessible::Dialog);
    panelWidget->setAccessibleName(title);
    host->installEventFilter(this);
    panelWidget->installEventFilter(this);
    themeChanged();
    // An explicit hide keeps Qt from showing this child along with its host; from here on only
    // sync() decides.
    hide();
    presented.observe(this, [this] { sync(); });
    sync();
}

Dialog::~Dialog()
{
    // When the host is deleting its children, its QObject part still exists, so this call is
    // valid.
    host->removeEventFilter(this);
}

Dialog &Dialog::subtitle(const QString &subtitle)
{
    subtitleText->setText(subtitle);
    subtitleText->show();
    relayout();
    return *this;
}

Dialog &Dialog::width(DialogWidth width)
{
    widthCase = width;
    relayout();
    return *this;
}

Dialog &Dialog::height(DialogHeight height)
{
    heightCase = height;
    relayout();
    return *this;
}

Dialog &Dialog::position(DialogPosition position)
{
    positionCase = position;
    relayout();
    return *this;
}

Dialog &Dialog::role(const QString &role)
{
    roleName = role;
    // The text is kept as given, but anything other than "alertdialog" is exposed as a plain
    // dialog.
    setAccessibleRole(panelWidget,
        role == QStringLiteral("alertdialog") ? QAccessible::AlertMessage : QAccessible::Dialog);
    return *this;
}

Dialog &Dialog::footerButtons(std::vector<DialogButton> list)
{
    buttons = std::move(list);
    rebuildFooter();
    return *this;
}

Dialog &Dialog::onClose(std::function<void(DialogCloseGesture)> action)
{
    closeAction = std::move(action);
    return *this;
}

Dialog &Dialog::onConfirm(std::function<void()> action)
{
    confirmAction = std::move(action);
    return *this;
}

void Dialog::closeDialog(DialogCloseGesture gesture)
{
    // The flag is cleared before the action runs, so the action already finds it false and may set
    // it again.
    presented.set(false);
    if (closeAction) {
        closeAction(gesture);
    }
}

bool Dialog::handleReturn()
{
    // Returns whether Return was consumed. A confirm action takes precedence over the buttons, and
    // a last button with an empty action still consumes the key. Nothing here closes the dialog;
    // that is left to the action.
    if (confirmAction) {
        confirmAction();
        return true;
    }
    if (!buttons.empty()) {
        // A copy: the action may replace the buttons.
        const auto action = buttons.back().action;
        if (action) {
            action();
        }
        return true;
    }
    return false;
}

void Dialog::rebuildFooter()
{
    // Deleting a button also removes it from footerRow, which leaves just the leading stretch for
    // the new buttons to follow.
    for (Button *button : footerWidgets) {
        delete button;
    }
    footerWidgets.clear();
    for (const DialogButton &entry : buttons) {
        auto *button = new Button(entry.content, entry.action);
        button->variant(entry.variant).size(ButtonSize::medium);
        footerRow->addWidget(button);
        footerWidgets.push_back(button);
    }
    // A hidden footer gets no rule in the panel's paintEvent and adds no height in relayout().
    footer->setVisible(!buttons.empty());
    relayout();
}

double Dialog::maxDialogHeight() const
{
    // The host's height, not the screen's: the dialog covers the host only.
    return host->height() - 2 * theme().spacing().xxlarge;
}

QRect Dialog::panelGeometry() const
{
    return panelWidget->geometry();
}

void Dialog::relayout()
{
    // The dialog is a child of the host, so the host's own rect covers it exactly.
    setGeometry(host->rect());
    // Qualified because inside Dialog the plain name finds the member functions and hides the free
    // one; the same goes for the height below.
    const double w = HUI::width(widthCase);
    // A nested layout keeps its measure until its own turn comes: a subtitle shown just now
    // would not count yet.
    QWidget *header = static_cast<DialogPanel *>(panelWidget)->header;
    titles->invalidate();
    header->layout()->invalidate();
    header->layout()->activate();
    panelWidget->layout()->activate();
    // What was invalidated above is measured afresh now, and the layout requests it posted
    // would only bring the panel back here on the next turn, and again, each time repainted.
    QCoreApplication::removePostedEvents(header, QEvent::LayoutRequest);
    QCoreApplication::removePostedEvents(panelWidget, QEvent::LayoutRequest);
    double h = 0;
    if (auto fixed = HUI::height(heightCase)) {
        h = *fixed;
    } else {
        QWidget *inner = scroller->widget();
        const int bodyHeight = inner->hasHeightForWidth() ? inner->heightForWidth(int(w))
                                                          : inner->sizeHint().height();
        const auto *panel = static_cast<DialogPanel *>(panelWidget);
        // isVisibleTo() asks whether the footer would show if the panel did, so the sum is also
        // right while the dialog is hidden. A header of 48, a body of 200 and a footer of 56 give
        // 304.
        h = panel->header->sizeHint().height() + bodyHeight
            + (footer->isVisibleTo(panelWidget) ? footer->sizeHint().height() : 0);
    }
    // Fixed heights are capped too: large asks for 640 but gets 520 if that is the maximum. The
    // body then scrolls.
    h = std::max(0.0, std::min(h, maxDialogHeight()));
    // In a host 1000 wide, a panel of 320 sits at 340 when centred, 0 at the left and 680 at the
    // right. Vertically it is centred in each case.
    double x = (width() - w) / 2;
    if (positionCase == DialogPosition::left) {
        x = 0;
    } else if (positionCase == DialogPosition::right) {
        x = width() - w;
    }
    // toAlignedRect() rounds outwards to whole pixels: x 340.5 with width 320 becomes 340 to 661,
    // so the panel can be a pixel larger than asked.
    panelWidget->setGeometry(QRectF(x, (QWidget::height() - h) / 2, w, h).toAlignedRect());
    update();
}

void Dialog::themeChanged()
{
    const Theme &t = theme();
    auto *panel = static_cast<DialogPanel *>(panelWidget);
    const int headerPadding = int(t.spacing().small);
    const int contentPadding = int(t.spacing().small);
    const int vertical = int(t.spacing().xsmall);
    // The sides differ: the title is inset by both paddings, the close button by the header
    // padding alone.
    panel->header->layout()->setContentsMargins(headerPadding + contentPadding,
        headerPadding + vertical, headerPadding, headerPadding + vertical);
    titles->setSpacing(int(t.spacing().xsmall));
    const int bodyPadding = int(t.spacing().large);
    scroller->widget()->layout()->setContentsMargins(
        bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    footerRow->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    footerRow->setSpacing(int(t.spacing().small));
    relayout();
}

void Dialog::sync()
{
    const bool open = presented.get();
    // Both tests are needed. Under a hidden host isVisible() is false even for a dialog that was
    // shown, so a flag turning false would look already applied; isHidden() tells that the
    // explicit hide is still missing.
    if (open == isVisible() && open == !isHidden()) {
        return;
    }
    setVisible(open);
}

void Dialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    // Layout requests are ignored while the dialog is hidden, so changes made in that time are
    // measured here.
    relayout();
    // On the next turn: the caller may still be adding the footer buttons.
    QTimer::singleShot(0, this, [this] {
        // The flag may have been cleared again before this turn came.
        if (!isVisible()) {
            return;
        }
        QWidget *first = FocusTrap::firstTabStopIn(scroller->widget());
        if (!first && !footerWidgets.empty()) {
            first = footerWidgets.back();
        }
        trap->open({first, false, false});
    });
}

void Dialog::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    trap->close();
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host && event->type() == QEvent::Resize) {
        relayout();
    }
    // A subtitle, a footer or the body changed size after the panel was measured.
    if (watched == panelWidget && event->type() == QEvent::LayoutRequest && isVisible()) {
        // Deferred because this filter runs before the panel has handled the request itself.
        // relayout() removes the requests it causes, which keeps this from repeating without end.
        QTimer::singleShot(0, this, [this] { relayout(); });
    }
    return QWidget::eventFilter(watched, event);
}

void Dialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor dim = theme().bgColor.black.toQColor();
    dim.setAlphaF(0.4f);
    painter.fillRect(rect(), dim);
}

void Dialog::mousePressEvent(QMouseEvent *event)
{
    // Arms the release, so a release without a press on the backdrop closes nothing.
    backdropPressed = true;
    event->accept();
}

void Dialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Disarmed before closing, so one press leads to at most one close.
    if (std::exchange(backdropPressed, false)) {
        closeDialog(DialogCloseGesture::escape);
    }
}

} // namespace HUI
