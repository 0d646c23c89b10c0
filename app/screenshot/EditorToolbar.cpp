/*
 * Lays out the editor's top strip and keeps it in step with the session. The tool, colour and
 * width controls read and write through bindings onto the session, so the toolbar keeps no copy of
 * those values. Six session signals lead to refresh(), which decides what is visible and enabled
 * and makes the pickers read their values again. The callbacks that use the session hold it by
 * QPointer: once it is gone, reads give fallback values and writes do nothing.
 */
#include "app/screenshot/EditorToolbar.h"

#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Segment.h"
#include "HaldenKit/Components/SegmentedControl.h"
#include "HaldenKit/Theme/Spacing.h"
#include "app/screenshot/EditorPickers.h"
#include "app/screenshot/ScreenshotSession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace {
// A 12 × 12 dot that is a button: a Tab stop like every clickable, ringed while the keyboard
// has it.
class Light : public HUI::Pressable
{
public:
    Light(QColor color, const QString &name, std::function<void()> action, QWidget *parent)
        : HUI::Pressable(std::move(action), parent), color(color)
    {
        setFixedSize(12, 12);
        setCursor(Qt::ArrowCursor);
        setToolTip(name);
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
        // The corner radius 6 is half of the fixed size of 12, so the ring follows the circle;
        // change the two together.
        paintFocusRing(painter, QRectF(rect()), 6, true);
    }

private:
    QColor color;
};

// Painted as Light is, but a plain widget: it has no action, and with QWidget's default focus
// policy Tab passes over it.
class Dot : public QWidget
{
public:
    Dot(QColor color, QWidget *parent) : QWidget(parent), color(color) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color;
};

struct ToolSegment
{
    AnnotationTool tool;
    const char *icon;
    const char *help;
};

// The segments appear in this order. The help text serves as both tooltip and accessible name; the
// letter in brackets is only text here, and this table binds no key to it.
constexpr ToolSegment toolSegments[] = {
    {AnnotationTool::hand, "hand.point.up", "Select (S)"},
    {AnnotationTool::arrow, "arrow.up.right", "Arrow (A)"},
    {AnnotationTool::line, "line.diagonal", "Line (L)"},
    {AnnotationTool::rectangle, "rectangle", "Rectangle (R)"},
    {AnnotationTool::text, "textformat", "Text (T)"},
    {AnnotationTool::blur, "aqi.medium", "Blur (B)"},
    {AnnotationTool::draw, "pencil", "Draw (D)"},
    {AnnotationTool::highlighter, "highlighter", "Highlighter (H)"},
    {AnnotationTool::numberedMarker, "circle.fill", "Numbered Marker (N)"},
};

// Written as exclusions, so a tool added to the enum shows the colour picker unless it is named
// here.
bool showsColor(AnnotationTool tool)
{
    return tool != AnnotationTool::hand && tool != AnnotationTool::blur;
}

// Written as a list of inclusions, the other way round from showsColor: a new tool has no width
// picker until it is added. Text, highlighter and numbered marker therefore show a colour but no
// width.
bool showsStrokeWidth(AnnotationTool tool)
{
    return tool == AnnotationTool::arrow || tool == AnnotationTool::line
        || tool == AnnotationTool::rectangle || tool == AnnotationTool::draw;
}
} // namespace

TrafficLights::TrafficLights(ScreenshotSession &session, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrafficLights"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Spacing::small));
    QPointer<ScreenshotSession> owner(&session);
    closeLight = new Light(
        QColor(255, 59, 48), QStringLiteral("Close"),
        [owner] {
            if (owner) {
                owner->closeEditor();
            }
        },
        this);
    QColor yellow(255, 204, 0);
    yellow.setAlphaF(0.3f);
    // Only a dimmed dot where the minimise light would be: it does nothing, so it is no button
    // to a screen reader or the pointer.
    auto *minimise = new Dot(yellow, this);
    minimise->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its own window, not the active one: pressed through the accessibility bus the editor
    // need not be active.
    zoomLight = new Light(
        QColor(52, 199, 89), QStringLiteral("Zoom"),
        [this] {
            // Looked up at each press instead of being captured, since the toolbar may be placed
            // in its final window only after construction.
            QWidget *editor = window();
            if (editor->isMaximized()) {
                editor->showNormal();
            } else {
                editor->showMaximized();
            }
        },
        this);
    row->addWidget(closeLight);
    row->addWidget(minimise);
    row->addWidget(zoomLight);
}

EditorToolbar::EditorToolbar(ScreenshotSession &owner, QWidget *parent)
    : WindowDragView(parent), session(&owner)
{
    setObjectName(QStringLiteral("EditorToolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(Spacing::small), 0, 0, 0);
    row->setSpacing(int(Spacing::xsmall));

    trafficLights = new TrafficLights(owner, this);
    row->addWidget(trafficLights);
    row->addSpacing(int(Spacing::medium));

    QList<HUI::Segment *> segments;
    for (const ToolSegment &entry : toolSegments) {
        auto *segment = new HUI::Segment(QString(), entry.tool);
        segment->leadingVisual(QString::fromLatin1(entry.icon))
            .help(QString::fromLatin1(entry.help));
        // The segment has an icon and an empty label, so without this a screen reader would have
        // no text from the label to read.
        segment->setAccessibleName(QString::fromLatin1(entry.help));
        segments.append(segment);
    }
    QPointer<ScreenshotSession> s(&owner);
    HUI::Binding<AnnotationTool> tool([s] { return s ? s->currentTool() : AnnotationTool::arrow; },
        [s](const AnnotationTool &value) {
            if (s) {
                s->setCurrentTool(value);
            }
        });
    auto *picker = new HUI::SegmentedControlBuilder<AnnotationTool>(tool, segments, this);
    picker->size(HUI::SegmentedControlSize::small);
    tools = picker;
    row->addWidget(tools);
    // The tool can also change outside the picker; the binding has no way to notice that by
    // itself, so the session's signal is passed on to it.
    connect(
        &owner, &ScreenshotSession::currentToolChanged, picker, [tool] { tool.notifyChanged(); });

    // The pickers show and change the selected annotation, else the current values.
    HUI::Binding<QColor> color(
        [s] {
            if (!s) {
                return QColor();
            }
            // The selection is looked up on each read and the pointer is not kept, so the getter
            // never holds on to an annotation that has since been removed.
            const Annotation *selected = s->selectedAnnotation();
            return selected ? selected->color() : s->currentColor();
        },
        [s](const QColor &value) {
            // The selection is tested again at the moment of writing, so the value goes to what is
            // selected then, not to what was selected when the picker was built.
            if (s && s->selectedAnnotation()) {
                s->setSelectedAnnotationColor(value);
            } else if (s) {
                s->setCurrentColor(value);
            }
        });
    colors = new ColorSelectDropdown(color, owner.availableColors(), this);
    row->addWidget(colors);

    HUI::Binding<qreal> width(
        [s] {
            if (!s) {
                return qreal(0);
            }
            const Annotation *selected = s->selectedAnnotation();
            return selected ? selected->strokeWidth() : s->currentStrokeWidth();
        },
        [s](const qreal &value) {
            if (s && s->selectedAnnotation()) {
                s->setSelectedAnnotationStrokeWidth(value);
            } else if (s) {
                s->setCurrentStrokeWidth(value);
            }
        });
    // The bars take their colour from the colour binding above, so selecting a red annotation
    // turns the width samples red too.
    widths = new StrokeWidthSelectDropdown(
        width, [color] { return color.get(); }, {2, 3, 5, 8, 16}, this);
    row->addWidget(widths);

    auto *history = new QHBoxLayout;
    history->setSpacing(int(Spacing::xxsmall));
    undo = new HUI::IconButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), [s] {
        if (s) {
            s->undo();
        }
    });
    redo = new HUI::IconButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo"), [s] {
        if (s) {
            s->redo();
        }
    });
    for (HUI::IconButton *button : {undo, redo}) {
        button->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
        history->addWidget(button);
    }
    row->addLayout(history);
    row->addStretch(1);

    // The braced list needs one common type, so a signal with different parameters cannot be added
    // here and needs its own connect.
    for (auto signal :
        {&ScreenshotSession::annotationsChanged, &ScreenshotSession::selectedAnnotationIdChanged,
            &ScreenshotSession::currentToolChanged, &ScreenshotSession::currentColorChanged,
            &ScreenshotSession::currentStrokeWidthChanged, &ScreenshotSession::historyChanged}) {
        connect(&owner, signal, this, &EditorToolbar::refresh);
    }
    // The connections cover later changes only; this call sets the first visibility and the undo
    // and redo states.
    refresh();
}

void EditorToolbar::refresh()
{
    if (!session) {
        return;
    }
    const bool selection = session->selectedAnnotation() != nullptr;
    const AnnotationTool tool = session->currentTool();
    // A selection shows both pickers whatever the tool. With nothing selected, hand shows neither,
    // text shows only the colour and arrow shows both.
    colors->setVisible(selection || showsColor(tool));
    widths->setVisible(selection || showsStrokeWidth(tool));
    colors->refresh();
    // Needed after a colour change as well, since the width samples are painted in that colour.
    widths->refresh();
    undo->setEnabled(session->canUndo());
    redo->setEnabled(session->canRedo());
}
