/*
 * Builds the gallery page that shows the notes window's drawing from made-up data, so that a test
 * can read sizes and pixels from it. The constructor lays out three sections and gives a probe
 * name, through named(), to the samples a test looks up. The drawing comes from the app's own
 * code: paintCard, the note list's model and delegate, and the two makeEmptyState functions. Two
 * small widgets stand in for the window around them, one as a surface for a card, one as the inset
 * background.
 */
#include "tests/app/notes/NotesGalleryPage.h"

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/NavListItemDelegate.h"
#include "HaldenKit/Testing/Gallery.h"
#include "app/notes/document/AttachmentTextObject.h"
#include "app/notes/model/NoteEditorViewModel.h"
#include "app/notes/views/NoteListModel.h"
#include "app/notes/views/NoteListView.h"
#include "app/notes/views/NotesView.h"
#include "app/notes/views/RichTextEditor.h"

#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One file card as the editor draws it.
class CardSample : public HUI::ThemedWidget
{
public:
    explicit CardSample(AttachmentTextObject::Card card) : card(std::move(card))
    {
        setFixedSize(AttachmentTextObject::cardSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colours are asked for on each paint, so the sample keeps no copy that a theme change
        // could leave stale.
        AttachmentTextObject::paintCard(painter, {0, 0}, card, RichTextEditor::cardColors(theme()));
    }

private:
    AttachmentTextObject::Card card;
};

// The sidebar's inset background behind the list rows, as in the window.
class InsetPanel : public HUI::ThemedWidget
{
public:
    using ThemedWidget::ThemedWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), theme().bgColor.inset);
    }
};

// Each call makes a fresh random id, so two samples with the same title are still different notes
// to the model.
DocumentMeta note(const QString &title, bool pinned)
{
    DocumentMeta meta;
    meta.id = QUuid::createUuid();
    meta.title = title;
    meta.pinned = pinned;
    return meta;
}

} // namespace

NotesGalleryPage::NotesGalleryPage(QWidget *parent) : GalleryPage(QStringLiteral("Notes"), parent)
{
    QWidget *cards = section(QStringLiteral("Attachment cards"));
    row(cards,
        {named(QStringLiteral("card.file"),
             new CardSample(
                 {AttachmentType::file, QStringLiteral("packing-list.txt"), 2048, false})),
            named(QStringLiteral("card.pdf"),
                new CardSample({AttachmentType::pdf,
                    QStringLiteral("a-very-long-itinerary-name-for-the-whole-trip.pdf"), 1'450'000,
                    false})),
            named(QStringLiteral("card.unreadable"),
                new CardSample({AttachmentType::image, QStringLiteral("photo.png"), 0, true}))});

    QWidget *rows = section(QStringLiteral("Note list"));
    auto *panel = new InsetPanel;
    panel->setFixedSize(240, 200);
    auto *list = new QListView(panel);
    auto *model = new NoteListModel(list);
    const DocumentMeta trip = note(QStringLiteral("Trip"), false);
    // One pinned and two other notes make five rows, as each group gets a heading: Pinned 0, Plan
    // 1, Recent 2, Trip 3, Untitled 4. The row constants in the header rest on this order, so a
    // note added here shifts them.
    model->setLists({note(QStringLiteral("Plan"), true)}, {trip, note(QString(), false)}, trip.id);
    list->setModel(model);
    list->setItemDelegate(new HUI::NavListItemDelegate(list));
    // With uniform sizes Qt would use the first row's height, here a heading's, for every row.
    list->setUniformItemSizes(false);
    // A sample, not a control: no keyboard ring on its current row.
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    // Both the viewport and the view must stop filling themselves, or they would cover the inset
    // colour that the panel paints behind the rows.
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->setGeometry(panel->rect());
    named(QStringLiteral("list"), list);
    row(rows, {panel});

    QWidget *empties = section(QStringLiteral("Empty states"));
    auto *sidebar = new InsetPanel;
    sidebar->setFixedWidth(240);
    auto *sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(8, 16, 8, 16);
    sidebarColumn->addWidget(named(QStringLiteral("empty.list"), NoteListView::makeEmptyState()));
    HUI::Blankslate *detail = NotesView::makeEmptyState([] {});
    detail->setFixedWidth(480);
    row(empties, {sidebar, named(QStringLiteral("empty.detail"), detail)});
}

void NotesGalleryPage::registerPage()
{
    HUI::Gallery::addPage(pageName, [] { return new NotesGalleryPage; });
}
