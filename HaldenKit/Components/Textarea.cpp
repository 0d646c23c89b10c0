#include "HaldenKit/Components/Textarea.h"

#include "HaldenKit/Components/EditorTextSync.h"
#include "HaldenKit/Components/Graphemes.h"
#include "HaldenKit/Components/PlainTextLoader.h"
#include "HaldenKit/Components/PlainTextMirror.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/WrappedPlainTextLayout.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace HUI {

namespace {

// Fixed factors of the default height: seven lines of one and a half line spacing.
constexpr double defaultLineFactor = 1.5;
constexpr double defaultLines = 7;

bool isFocusLeavingKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Tab && mods == Qt::ControlModifier)
        || (key->key() == Qt::Key_Backtab
            && (mods == (Qt::ControlModifier | Qt::ShiftModifier) || mods == Qt::ControlModifier));
}

// The editor with its viewport inset, so the text starts inside the box's padding while the
// editor itself (and its clicks) fills the box.
class PaddedEditor : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    void setPadding(const QMargins &margins) { setViewportMargins(margins); }
    QMargins padding() const { return viewportMargins(); }
};

} // namespace

Textarea::Textarea(const QString &placeholder, Binding<QString> text, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , field(new PaddedEditor(this))
    , placeholderView(new Text(placeholder, this))
{
    auto *document = new QTextDocument(field);
    document->setDocumentLayout(new WrappedPlainTextLayout(document));
    field->setDocument(document);
    field->setFrameShape(QFrame::NoFrame);
    field->setTabChangesFocus(false);
    field->setAccessibleName(placeholder);
    field->viewport()->setAutoFillBackground(false);
    // The document's own margin would move the first line off the placeholder's place.
    field->document()->setDocumentMargin(0);
    field->installEventFilter(this);
    setFocusProxy(field);
    setFocusPolicy(Qt::StrongFocus);
    placeholderView->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholderView->lineLimit(std::nullopt);
    auto *plain = new PlainTextMirror(field->document());
    auto *loader = new PlainTextLoader(field);
    sync = new EditorTextSync(
        field, std::move(text),
        [plain, loader] { return loader->isLoading() ? loader->text() : plain->text(); },
        [this, loader](const QString &value) {
            revealScrollBarFor(value);
            loader->load(value);
        });
    sync->setLoneSurrogateTest([plain] { return plain->hasLoneSurrogates(); });
    // While a long text goes in, the document holds only part of what the binding already has.
    connect(field, &QPlainTextEdit::textChanged, sync, [this, loader] {
        if (!loader->isLoading()) {
            sync->editorChanged();
        }
    });
    connect(field, &QPlainTextEdit::textChanged, this, &Textarea::refreshPlaceholder);
    GraphemeKeys::install(field);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restyle();
}

Textarea &Textarea::validationStatus(TextInputValidationStatus status)
{
    statusCase = status;
    update();
    return *this;
}

Textarea &Textarea::block(bool block)
{
    blockWidth = block;
    setSizePolicy(
        block ? QSizePolicy::Expanding : QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    updateGeometry();
    return *this;
}

Textarea &Textarea::contrast(bool contrast)
{
    isContrast = contrast;
    return *this;
}

Textarea &Textarea::resize(TextareaResizeMode mode)
{
    resizeMode = mode;
    return *this;
}

Textarea &Textarea::minHeight(double height)
{
    minimum = height;
    applyHeightLimits();
    return *this;
}

Textarea &Textarea::maxHeight(double height)
{
    maximum = height;
    applyHeightLimits();
    return *this;
}

Textarea &Textarea::autoFocus(bool autoFocus)
{
    shouldAutoFocus = autoFocus;
    return *this;
}

void Textarea::setAccessibleName(const QString &name)
{
    QWidget::setAccessibleName(name);
    field->setAccessibleName(name);
}

double Textarea::defaultMinHeight() const
{
    return theme().typography().bodyMedium().size * defaultLineFactor * defaultLines
        + 2 * theme().spacing().small;
}

double Textarea::effectiveMinHeight() const
{
    return minimum.value_or(defaultMinHeight());
}

Color Textarea::borderColor() const
{
    return textInputBorderColor(theme(), isEnabled(), statusCase);
}

bool Textarea::showsPlaceholder() const
{
    return field->document()->isEmpty() && !field->hasFocus();
}

QPointF Textarea::textOrigin() const
{
    const auto &spacing = theme().spacing();
    const double x = layoutDirection() == Qt::RightToLeft ? width() - spacing.small : spacing.small;
    return {x, spacing.small + spacing.xxsmall};
}

void Textarea::applyHeightLimits()
{
    setMinimumHeight(int(std::ceil(effectiveMinHeight())));
    setMaximumHeight(maximum ? int(std::floor(*maximum)) : QWIDGETSIZE_MAX);
    updateGeometry();
}

void Textarea::restyle()
{
    const QFont font = textInputMetrics(theme(), TextInputSize::medium).font();
    field->setFont(font);
    field->setPalette(textEditorPalette(theme(), field->palette()));
    field->viewport()->setPalette(field->palette());
    placeholderView->font(font).foregroundColor(theme().fgColor.muted);
    applyHeightLimits();
    relayout();
    refreshPlaceholder();
    update();
}

void Textarea::relayout()
{
    const auto &spacing = theme().spacing();
    const int border = int(std::ceil(theme().size().borderWidth.thin));
    // The editor fills the box so a click anywhere lands in it; its viewport starts where the
    // placeholder's text does.
    field->setGeometry(rect().adjusted(border, border, -border, -border));
    const int side = int(spacing.small) - border;
    const int top = int(spacing.small + spacing.xxsmall) - border;
    static_cast<PaddedEditor *>(field)->setPadding(
        QMargins(side, top, side, int(spacing.small) - border));
    const int inner = std::max(0, width() - 2 * int(spacing.small));
    const int textHeight = placeholderView->heightForWidth(inner);
    placeholderView->setGeometry(int(spacing.small), int(spacing.small + spacing.xxsmall), inner,
        std::max(0, std::min(textHeight, height() - int(spacing.small * 2 + spacing.xxsmall))));
    placeholderView->raise();
}

void Textarea::revealScrollBarFor(const QString &value)
{
    // When a long text arrives the scroll bar appears and narrows the viewport, which makes the
    // editor lay out every block again (20 000 of them in a 1 MB note). Showing the bar first,
    // while the old text is still there, spares that; a text that wraps into overflow without
    // its line breaks saying so takes the ordinary way.
    QScrollBar *bar = field->verticalScrollBar();
    if (field->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded || bar->isVisible()
        || !field->isVisible()) {
        return;
    }
    const double lines = double(value.count(QLatin1Char('\n')) + 1);
    if (lines * QFontMetricsF(field->font()).lineSpacing() <= field->viewport()->height()) {
        return;
    }
    bar->setRange(0, 1);
    // Setting the margins lays the scroll area out at once (a range change alone does so
    // later, after the new text).
    auto *padded = static_cast<PaddedEditor *>(field);
    padded->setPadding(padded->padding());
}

void Textarea::refreshPlaceholder()
{
    placeholderView->setVisible(showsPlaceholder() && !placeholderView->text().isEmpty());
}

QSize Textarea::sizeHint() const
{
    const double h = maximum ? std::min(effectiveMinHeight(), *maximum) : effectiveMinHeight();
    return {320, int(std::ceil(h))};
}

QSize Textarea::minimumSizeHint() const
{
    return {int(4 * theme().spacing().small), int(std::ceil(effectiveMinHeight()))};
}

void Textarea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTextInputBox(painter, rect(), theme(), borderColor(), isEnabled());
}

void Textarea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void Textarea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shouldAutoFocus) {
        QTimer::singleShot(0, field, [field = field] { field->setFocus(Qt::OtherFocusReason); });
    }
}

void Textarea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        relayout();
    }
    QWidget::changeEvent(event);
}

bool Textarea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            QMetaObject::invokeMethod(this, &Textarea::refreshPlaceholder, Qt::QueuedConnection);
            break;
        case QEvent::ShortcutOverride:
            if (isFocusLeavingKey(static_cast<QKeyEvent *>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isFocusLeavingKey(key)) {
                // Qt's text editors keep Ctrl+Tab for themselves; here it leaves the box.
                focusNextPrevChild(key->key() == Qt::Key_Tab);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Textarea::themeChanged()
{
    restyle();
}

} // namespace HUI
