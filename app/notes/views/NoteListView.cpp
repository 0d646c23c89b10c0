#include "app/notes/views/NoteListView.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/NavListItemDelegate.h"
#include "HaldenKit/Components/Overlay.h"
#include "app/notes/model/NotesViewModel.h"
#include "app/notes/views/NoteListModel.h"
#include "app/notes/views/SafeAnswerFocus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int minPaneWidth = 200;
constexpr int maxPaneWidth = 320;

// Qt's scrollTo repaints a row that is already in view, and a press calls it again half a
// second later (the delayed auto-scroll): a redraw of nothing new after every click.
class RowListView : public QListView
{
public:
    using QListView::QListView;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        if (hint == EnsureVisible && viewport()->rect().contains(visualRect(index)))
            return;
        QListView::scrollTo(index, hint);
    }
};

} // namespace

NoteListView::NoteListView(NotesViewModel &model, QWidget *dialogHost, QWidget *parent)
    : ThemedWidget(parent)
    , viewModel(model)
    , host(dialogHost)
    , list(new RowListView(this))
    , rowModel(new NoteListModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto &spacing = theme().spacing();

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(
        int(spacing.medium), int(spacing.small), int(spacing.medium), int(spacing.small));
    auto *heading = new HUI::Heading(QStringLiteral("Notes"), header);
    heading->variant(HUI::HeadingVariant::small);
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    newNote = new HUI::IconButton(
        QStringLiteral("plus"), QStringLiteral("New Note"),
        [this] { viewModel.createDocument(QStringLiteral("Untitled")); }, header);
    newNote->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::medium);
    headerRow->addWidget(newNote);
    column->addWidget(header);

    list->setObjectName(QStringLiteral("NoteList"));
    list->setAccessibleName(QStringLiteral("Notes"));
    list->setModel(rowModel);
    list->setItemDelegate(new HUI::NavListItemDelegate(list));
    // Group headings are taller than rows.
    list->setUniformItemSizes(false);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->setContextMenuPolicy(Qt::DefaultContextMenu);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    list->setContentsMargins(0, int(spacing.xsmall), 0, int(spacing.xsmall));
    connect(list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Only the primary button opens a note: the release of the click that opened the
        // context menu would reopen the note and take the keyboard away from the menu.
        if (std::exchange(pressedOtherButton, false))
            return;
        openRow(index.row());
    });
    column->addWidget(list, 1);

    empty = makeEmptyState(this);
    auto *emptyBox = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(int(spacing.small), int(spacing.xlarge), int(spacing.small), 0);
    emptyColumn->addWidget(empty);
    emptyColumn->addStretch(1);
    emptyHolder = emptyBox;
    column->addWidget(emptyBox, 1);

    measuredWith = measureKey();
    connect(&viewModel, &NotesViewModel::documentsChanged, this, &NoteListView::reload);
    connect(&viewModel, &NotesViewModel::selectedDocumentIdChanged, this, &NoteListView::reload);
    connect(&viewModel, &NotesViewModel::currentEditorChanged, this, &NoteListView::followEditor);
    followEditor();
    reload();
}

void NoteListView::followEditor()
{
    disconnect(editedTitle);
    if (NoteEditorViewModel *open = viewModel.currentEditor())
        editedTitle = connect(open, &NoteEditorViewModel::titleChanged, this, [this] {
            showEditedTitle();
            measureRows();
        });
    showEditedTitle();
}

void NoteListView::showEditedTitle()
{
    // The list is saved titles; the open note's row follows its field as the user types.
    const NoteEditorViewModel *open = viewModel.currentEditor();
    // A note that failed to load shows a placeholder title, not its own.
    if (!open || open->isReadOnly())
        return;
    rowModel->setTitle(open->documentId(), open->title());
}

HUI::Blankslate *NoteListView::makeEmptyState(QWidget *parent)
{
    auto *empty = new HUI::Blankslate(parent);
    auto *icon = new HUI::Icon(QStringLiteral("doc.text"));
    icon->pixelSize(32);
    empty->addPart(new HUI::BlankslateVisual(icon))
        .addPart(new HUI::BlankslateHeading(QStringLiteral("No notes yet")))
        .addPart(new HUI::BlankslateDescription(
            QStringLiteral("Create your first note to get started")));
    // The panel paints bgColor.default: on the inset sidebar it stands as a bordered card at the
    // top.
    empty->border(true).size(HUI::BlankslateSize::small);
    return empty;
}

void NoteListView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme().bgColor.inset);
}

void NoteListView::reload()
{
    // Every switch reloads: keep where the list was scrolled to and the keyboard's row.
    const int scroll = list->verticalScrollBar()->value();
    const std::optional<QUuid> current = currentNote();
    rowModel->setLists(
        viewModel.pinnedDocuments(), viewModel.recentDocuments(), viewModel.selectedDocumentId());
    showEditedTitle();
    measureRows();
    const std::optional<QUuid> keep = current ? current : viewModel.selectedDocumentId();
    if (keep) {
        const int row = rowModel->rowOf(*keep);
        if (row >= 0)
            list->setCurrentIndex(rowModel->index(row));
    }
    list->verticalScrollBar()->setValue(scroll);
    const bool none = viewModel.documents().isEmpty();
    list->setVisible(!none);
    emptyHolder->setVisible(none);
    updateGeometry();
}

std::optional<QUuid> NoteListView::currentNote() const
{
    const std::optional<DocumentMeta> note = rowModel->noteAt(list->currentIndex().row());
    return note ? std::optional(note->id) : std::nullopt;
}

void NoteListView::openRow(int row)
{
    if (const std::optional<DocumentMeta> note = rowModel->noteAt(row))
        viewModel.setSelectedDocumentId(note->id);
}

namespace {

// Shaping a title is the costly part of a first show over thousands of notes: the rows widest
// by estimate are shaped before the first frame, the rest in slices after it.
constexpr std::size_t shapedBeforeFrame = 200;
constexpr std::size_t shapedPerSlice = 500;

QString rowKey(const QModelIndex &index)
{
    return index.data(HUI::NavListItemDelegate::LeadingIconRole).toString()
        + QChar(index.data(HUI::NavListItemDelegate::HeadingRole).toBool() ? u'#' : u'|')
        + index.data(Qt::DisplayRole).toString();
}

} // namespace

int NoteListView::measureRow(
    const HUI::NavListItemDelegate::RowMeter &meter, int row, const QString &key)
{
    const int width = meter.width(rowModel->index(row));
    rowWidths.insert(key, width);
    return width;
}

void NoteListView::measureRows()
{
    // Layouts ask for the size hint many times per show: measure once per list, and each
    // title only the first time it is seen. Renames leave old titles behind; they are dropped
    // only under the whole list, as a search's few rows are titles the whole list had.
    pendingRows.clear();
    if (viewModel.searchQuery().isEmpty() && rowWidths.size() > 2 * rowModel->rowCount() + 64)
        rowWidths.clear();
    std::optional<HUI::NavListItemDelegate::RowMeter> meter;
    std::vector<std::pair<double, int>> unknown;
    int widest = minPaneWidth;
    for (int row = 0; row < rowModel->rowCount() && widest < maxPaneWidth; ++row) {
        const QModelIndex index = rowModel->index(row);
        const auto known = rowWidths.constFind(rowKey(index));
        if (known != rowWidths.cend()) {
            widest = std::max(widest, *known);
            continue;
        }
        if (!meter)
            meter.emplace(list);
        unknown.emplace_back(meter->estimate(index), row);
    }
    if (widest < maxPaneWidth && !unknown.empty()) {
        const auto now = unknown.begin() + qsizetype(std::min(unknown.size(), shapedBeforeFrame));
        std::partial_sort(unknown.begin(), now, unknown.end(), std::greater<>());
        for (auto it = unknown.begin(); it != now && widest < maxPaneWidth; ++it)
            widest = std::max(
                widest, measureRow(*meter, it->second, rowKey(rowModel->index(it->second))));
        if (widest < maxPaneWidth)
            for (auto it = now; it != unknown.end(); ++it)
                pendingRows.push_back(it->second);
    }
    widestRow = widest;
    if (!pendingRows.empty())
        list->viewport()->update();
}

void NoteListView::measurePending()
{
    pendingScheduled = false;
    if (pendingRows.empty())
        return;
    const HUI::NavListItemDelegate::RowMeter meter(list);
    int widest = widestRow;
    const std::size_t count = std::min(pendingRows.size(), shapedPerSlice);
    for (std::size_t i = pendingRows.size() - count;
         i < pendingRows.size() && widest < maxPaneWidth; ++i)
        widest = std::max(
            widest, measureRow(meter, pendingRows[i], rowKey(rowModel->index(pendingRows[i]))));
    pendingRows.resize(widest < maxPaneWidth ? pendingRows.size() - count : 0);
    if (widest != widestRow) {
        widestRow = widest;
        updateGeometry();
    }
    if (!pendingRows.empty()) {
        pendingScheduled = true;
        QTimer::singleShot(0, this, &NoteListView::measurePending);
    }
}

int NoteListView::preferredWidth() const
{
    int widest = widestRow;
    if (list->verticalScrollBar()->isVisible())
        widest += list->verticalScrollBar()->width();
    return std::min(widest, maxPaneWidth);
}

QString NoteListView::measureKey() const
{
    return HUI::navListItemFont(theme(), HUI::NavListItemState::default_).key() + QLatin1Char('/')
        + QString::number(theme().spacing().small);
}

void NoteListView::themeChanged()
{
    // Attaching to a window refreshes the theme too; only other type sizes measure again.
    const QString measure = measureKey();
    if (measure == measuredWith)
        return;
    measuredWith = measure;
    rowWidths.clear();
    measureRows();
    updateGeometry();
}

QSize NoteListView::sizeHint() const
{
    return QSize(preferredWidth(), ThemedWidget::sizeHint().height());
}

HUI::Overlay *NoteListView::openMenu(const QUuid &id, const QPoint &at, bool fromKeyboard)
{
    closeMenu();
    const std::optional<DocumentMeta> note = rowModel->noteAt(rowModel->rowOf(id));
    if (!note)
        return nullptr;
    auto *entries = new HUI::ActionList;
    // Rows inside read this to tell assistive technology they are menu items.
    entries->setProperty("_hui_menu_content", true);
    HUI::setAccessibleRole(entries, QAccessible::PopupMenu);
    entries->setAccessibleName(QStringLiteral("Note actions"));
    // Each entry closes the menu first: its action may open a dialog or reload the list.
    const auto item = [&](const QString &label, const QString &symbol, auto action) {
        auto *entry = new HUI::ActionListItem(label);
        entry->leadingVisual(symbol).onSelect([this, action] {
            closeMenu();
            action();
        });
        entries->addItem(entry);
        return entry;
    };
    const bool pinned = note->pinned;
    item(pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
        pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"),
        [this, id] { viewModel.togglePin(id); });
    item(QStringLiteral("Delete"), QStringLiteral("trash"), [this, id] {
        askToDelete(id);
    })->variant(HUI::ActionListItemVariant::danger);

    // The menu hangs from the point clicked (or the row's centre for the keyboard).
    menuAnchor = new QWidget(list->viewport());
    menuAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuAnchor->setFocusPolicy(Qt::NoFocus);
    menuAnchor->setGeometry(at.x(), at.y(), 1, 1);
    menuAnchor->show();
    contextMenu = new HUI::Overlay(entries, this);
    contextMenu->setObjectName(QStringLiteral("noteMenu"));
    contextMenu->menuLook(true)
        .anchor(menuAnchor, HUI::AnchoredOverlaySide::outsideBottom,
            HUI::AnchoredOverlayAlign::start, 0, 0)
        .onClickOutside([this] { closeMenu(); })
        .onEscape([this] {
            closeMenu();
            list->setFocus(Qt::OtherFocusReason);
        });
    contextMenu->setOpenedFromKeyboard(fromKeyboard);
    contextMenu->show();
    return contextMenu;
}

HUI::Overlay *NoteListView::openedMenu() const
{
    return contextMenu;
}

void NoteListView::closeMenu()
{
    // Later: this runs inside the menu's own handlers.
    if (contextMenu) {
        contextMenu->hide();
        contextMenu->deleteLater();
    }
    if (menuAnchor)
        menuAnchor->deleteLater();
    contextMenu = nullptr;
    menuAnchor = nullptr;
}

void NoteListView::showMenu(int row, const QPoint &at, bool fromKeyboard)
{
    const std::optional<DocumentMeta> note = rowModel->noteAt(row);
    if (!note)
        return;
    openMenu(note->id, at, fromKeyboard);
}

void NoteListView::askToDelete(const QUuid &id)
{
    deleteTargetId = id;
    QString title = QStringLiteral("this note");
    for (const DocumentMeta &meta : viewModel.documents())
        if (meta.id == id) {
            title = meta.title;
            break;
        }
    delete dialog;
    showDeleteConfirm = true;
    HUI::Binding<bool> presented(
        [this] { return showDeleteConfirm; }, [this](bool open) { showDeleteConfirm = open; });
    dialog = HUI::ConfirmationDialog::withMessage(presented, QStringLiteral("Delete Note"),
        QStringLiteral("Are you sure you want to delete \"%1\"? This cannot be undone.").arg(title),
        host);
    dialog->confirmButtonContent(QStringLiteral("Delete"))
        .confirmButtonType(HUI::ConfirmationDialog::ConfirmButtonType::danger)
        .onClose([this](HUI::ConfirmationDialog::ConfirmationCloseGesture gesture) {
            const std::optional<QUuid> target = deleteTargetId;
            deleteTargetId.reset();
            if (gesture == HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm && target)
                viewModel.deleteDocument(*target);
            list->setFocus();
        });
    presented.notifyChanged();
    focusCancelWhenShown(*dialog);
}

bool NoteListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = list->currentIndex().row();
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            openRow(row);
            return true;
        case Qt::Key_Delete:
            if (const std::optional<DocumentMeta> note = rowModel->noteAt(row))
                askToDelete(note->id);
            return true;
        case Qt::Key_Menu:
            showMenu(row, list->visualRect(list->currentIndex()).center(), true);
            return true;
        case Qt::Key_F10:
            if (key->modifiers().testFlag(Qt::ShiftModifier)) {
                showMenu(row, list->visualRect(list->currentIndex()).center(), true);
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == list->viewport() && event->type() == QEvent::Paint && !pendingRows.empty()
        && !pendingScheduled) {
        // After the frame, not before it: a zero timer would run ahead of the first paint.
        pendingScheduled = true;
        QTimer::singleShot(0, this, &NoteListView::measurePending);
    }
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress)
        pressedOtherButton = static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton;
    if (watched == list->viewport() && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (menuEvent->reason() == QContextMenuEvent::Mouse)
            showMenu(list->indexAt(menuEvent->pos()).row(), menuEvent->pos(), false);
        return true;
    }
    return ThemedWidget::eventFilter(watched, event);
}
