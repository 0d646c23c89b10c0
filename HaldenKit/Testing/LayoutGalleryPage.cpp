/*
 * Fills a gallery page with stacks, blankslates and a split page. Two local widgets make the
 * layouts visible: Block is a painted child of fixed size, and Frame puts an outline and a fixed
 * outer size around a sample so that its free space shows. Samples go through a Frame before row()
 * or place(), apart from the baseline stack, which is added bare. named() is applied to the
 * component inside the Frame, so probe rectangles leave the outline out.
 */
#include "HaldenKit/Testing/LayoutGalleryPage.h"

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/SplitPageLayout.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

namespace {

// A filled block that shows where a stack put its child.
class Block : public ThemedWidget
{
public:
    // A fixed size means that a stack can only move the block, not stretch it.
    explicit Block(QSize size) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Surface {theme().bgColor.accent.muted, theme().borderColor.accent.emphasis, 1, 3}.paint(
            painter, QRectF(rect()));
    }
};

// The outline of a sample's frame, so free space shows.
class Frame : public ThemedWidget
{
public:
    Frame(QWidget *content, QSize size)
    {
        setFixedSize(size);
        auto *box = new QHBoxLayout(this);
        // Keeps the content one pixel in from the edge, so it doesn't cover the outline painted
        // below it.
        box->setContentsMargins(1, 1, 1, 1);
        box->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Surface {theme().bgColor.default_, theme().borderColor.default_, 1, 0}.paint(
            painter, QRectF(rect()));
    }
};

Blankslate *appBlankslate(const QString &icon, const QString &heading, const QString &text)
{
    auto *slate = new Blankslate;
    auto *visual = new Icon(icon);
    visual->pixelSize(40);
    // Returns the slate without a frame or border, so callers can still add actions, a size or a
    // border.
    slate->addPart(new BlankslateVisual(visual))
        .addPart(new BlankslateHeading(heading))
        .addPart(new BlankslateDescription(text));
    return slate;
}

} // namespace

LayoutGalleryPage::LayoutGalleryPage(QWidget *parent)
    : GalleryPage(QStringLiteral("Layout"), parent)
{
    addStacks();
    addBlankslates();
    addSplitPage();
}

void LayoutGalleryPage::addStacks()
{
    QWidget *box = section(QStringLiteral("Stack"));
    QList<QWidget *> samples;
    const struct
    {
        StackJustify justify;
        StackAlign align;
    } cases[] = {{StackJustify::start, StackAlign::start},
        {StackJustify::center, StackAlign::center}, {StackJustify::end, StackAlign::end}};
    for (const auto &c : cases) {
        auto *stack = new Stack;
        stack->justify(c.justify).align(c.align).padding(StackPadding::condensed);
        // The blocks differ in width and are much smaller than the 140 by 160 frame, which leaves
        // free space for justify and align to show their effect.
        stack->addWidget(new Block({40, 20})).addWidget(new Block({60, 20}));
        samples << new Frame(stack, {140, 160});
    }
    auto *row = new Stack;
    row->direction(StackDirection::horizontal).align(StackAlign::baseline).gap(StackGap::condensed);
    // The two texts differ in size, since equal ones would look the same under baseline and centre
    // alignment.
    auto *large = new Text(QStringLiteral("Baseline"));
    large->size(TextSize::titleLarge);
    auto *small = new Text(QStringLiteral("aligned"));
    small->size(TextSize::caption);
    row->addWidget(large).addWidget(small);
    samples << row;
    // this-> is needed because the local stack named row hides the method.
    this->row(box, samples);
}

void LayoutGalleryPage::addBlankslates()
{
    QWidget *box = section(QStringLiteral("Blankslate"));
    auto *transcripts = named(QStringLiteral("blankslate.transcripts"),
        appBlankslate(QStringLiteral("waveform"), QStringLiteral("No Transcripts Yet"),
            QStringLiteral("Your dictations will appear here.")));
    transcripts->border(true);
    auto *shortcuts = appBlankslate(QStringLiteral("sparkles"), QStringLiteral("No AI Shortcuts"),
        QStringLiteral("Create a shortcut to run a prompt on selected text."));
    shortcuts->size(BlankslateSize::small).border(true);
    row(box, {new Frame(transcripts, {320, 230}), new Frame(shortcuts, {320, 230})});

    auto *notes = appBlankslate(QStringLiteral("note.text"), QStringLiteral("No notes yet"),
        QStringLiteral("Notes you write appear in the sidebar."));
    auto *selectedNote = appBlankslate(QStringLiteral("doc.text"),
        QStringLiteral("No note selected"), QStringLiteral("Pick a note or start a new one."));
    selectedNote->addPart(new BlankslatePrimaryAction(QStringLiteral("New Note"), [] {}))
        .addPart(new BlankslateSecondaryAction(QStringLiteral("Learn more"), [] {}))
        .narrow(true);
    // The second frame is 100 px taller to make room for the two actions.
    row(box, {new Frame(notes, {320, 230}), new Frame(selectedNote, {320, 330})});
}

void LayoutGalleryPage::addSplitPage()
{
    QWidget *box = section(QStringLiteral("Split page layout"));
    auto *list = new NavList;
    for (const char *label : {"General", "Appearance", "About"}) {
        auto *item = new NavListItem(QString::fromUtf8(label));
        // Wrapping the label in a QByteArray compares the characters; comparing the two char
        // pointers would test addresses. Only "General" is selected.
        item->leadingIcon(QStringLiteral("gearshape")).selected(QByteArray(label) == "General");
        list->addItem(item);
    }
    // named() returns the pointer with its own type, so the pane can be configured afterwards. It
    // ends up inside the page, so its probe rectangle lies within that of "split.page".
    auto *pane = named(QStringLiteral("split.pane"), new SplitPageLayoutPane(list));
    pane->width(SplitPaneWidth::small).minWidth(144).padding(SplitLayoutPadding::none);
    auto *text = new Text(QStringLiteral("Content scrolls here."));
    auto *content = new SplitPageLayoutContent(text);
    auto *page = named(QStringLiteral("split.page"),
        new SplitPageLayout(new SplitContainer(pane, content, SplitPanePosition::start)));
    page->withTrafficLights().withTitleBar(QStringLiteral("Settings"));
    page->setFixedSize(600, 220);
    // The frame is the page's 600 by 220 plus one pixel on each side.
    place(box, new Frame(page, {602, 222}));
}

} // namespace HUI
