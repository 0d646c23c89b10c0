#pragma once

#include "HaldenKit/Components/NavListItemDelegate.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <optional>
#include <vector>

class NotesViewModel;
class NoteListModel;
class QListView;

namespace HUI {
class Blankslate;
class ConfirmationDialog;
class IconButton;
class Overlay;
} // namespace HUI

// The notes window's sidebar: "Notes" with a new-note button, the pinned and recent notes in
// one list view (no widget per note), an empty state, a context menu and the delete question.
class NoteListView : public HUI::ThemedWidget
{
    Q_OBJECT
public:
    NoteListView(NotesViewModel &model, QWidget *dialogHost, QWidget *parent = nullptr);

    QListView *listView() const { return list; }
    NoteListModel *rows() const { return rowModel; }
    HUI::IconButton *newNoteButton() const { return newNote; }
    HUI::Blankslate *emptyState() const { return empty; }
    // Opens the context menu of a note at a point of the list's viewport; the open one, or
    // nullptr.
    HUI::Overlay *openMenu(const QUuid &id, const QPoint &at, bool fromKeyboard = false);
    HUI::Overlay *openedMenu() const;
    void closeMenu();
    void askToDelete(const QUuid &id);
    const std::optional<QUuid> &deleteTarget() const { return deleteTargetId; }
    HUI::ConfirmationDialog *deleteDialog() const { return dialog; }
    // The width the rows ask for: the widest title, at least 200 and at most 320.
    int preferredWidth() const;
    // False while titles beyond the first frame's are still being measured.
    bool widthSettled() const { return pendingRows.empty(); }

    QSize sizeHint() const override;

    // The empty list's card, "No notes yet".
    static HUI::Blankslate *makeEmptyState(QWidget *parent = nullptr);

protected:
    void themeChanged() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void followEditor();
    void showEditedTitle();
    void measureRows();
    void measurePending();
    int measureRow(const HUI::NavListItemDelegate::RowMeter &meter, int row, const QString &key);
    QString measureKey() const;
    void openRow(int row);
    void showMenu(int row, const QPoint &at, bool fromKeyboard);
    std::optional<QUuid> currentNote() const;

    NotesViewModel &viewModel;
    QWidget *host;
    QListView *list;
    NoteListModel *rowModel;
    HUI::IconButton *newNote;
    HUI::Blankslate *empty;
    QWidget *emptyHolder;
    HUI::ConfirmationDialog *dialog = nullptr;
    std::optional<QUuid> deleteTargetId;
    bool showDeleteConfirm = false;
    int widestRow = 0;
    // Row widths by icon, kind and label: a reload measures only titles not seen before.
    QHash<QString, int> rowWidths;
    QString measuredWith;
    // Rows of the current lists whose titles the first frame only estimated, measured after it.
    std::vector<int> pendingRows;
    bool pendingScheduled = false;
    QMetaObject::Connection editedTitle;
    QPointer<HUI::Overlay> contextMenu;
    QPointer<QWidget> menuAnchor;
    bool pressedOtherButton = false;
};
