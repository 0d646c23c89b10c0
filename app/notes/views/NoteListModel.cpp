#include "app/notes/views/NoteListModel.h"

#include "HaldenKit/Components/NavListItemDelegate.h"

#include <algorithm>
#include <utility>

void NoteListModel::setLists(const QList<DocumentMeta> &pinned, const QList<DocumentMeta> &recent,
    const std::optional<QUuid> &selected)
{
    QList<Row> next;
    next.reserve(pinned.size() + recent.size() + 2);
    const auto group = [&next](const QString &heading, const QList<DocumentMeta> &notes) {
        if (notes.isEmpty())
            return;
        next.append(Row {heading, std::nullopt});
        for (const DocumentMeta &meta : notes)
            next.append(Row {{}, meta});
    };
    group(QStringLiteral("Pinned"), pinned);
    group(QStringLiteral("Recent"), recent);
    // Every switch reloads the same list, its dates touched: a reset would make the view lay
    // out every row again for nothing it shows.
    if (sameLook(next, rows)) {
        rows = std::move(next);
        setSelection(selected);
        return;
    }
    beginResetModel();
    rows = std::move(next);
    selection = selected;
    endResetModel();
}

bool NoteListModel::sameLook(const QList<Row> &a, const QList<Row> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Row &x, const Row &y) {
        if (x.note.has_value() != y.note.has_value())
            return false;
        if (!x.note)
            return x.heading == y.heading;
        return x.note->id == y.note->id && x.note->title == y.note->title
            && x.note->pinned == y.note->pinned;
    });
}

void NoteListModel::setSelection(const std::optional<QUuid> &selected)
{
    if (selected == selection)
        return;
    const std::optional<QUuid> previous = std::exchange(selection, selected);
    for (const std::optional<QUuid> &id : {previous, selected}) {
        const int row = id ? rowOf(*id) : -1;
        if (row >= 0)
            emit dataChanged(index(row), index(row), {HUI::NavListItemDelegate::SelectedRole});
    }
}

void NoteListModel::setTitle(const QUuid &id, const QString &title)
{
    const int row = rowOf(id);
    if (row < 0 || rows.at(row).note->title == title)
        return;
    rows[row].note->title = title;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

int NoteListModel::rowOf(const QUuid &id) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).note && rows.at(i).note->id == id)
            return i;
    return -1;
}

std::optional<DocumentMeta> NoteListModel::noteAt(int row) const
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return rows.at(row).note;
}

QString NoteListModel::shownTitle(const DocumentMeta &meta)
{
    return meta.title.isEmpty() ? QStringLiteral("Untitled") : meta.title;
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const Row &row = rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.note ? shownTitle(*row.note) : row.heading;
    case HUI::NavListItemDelegate::HeadingRole:
        return !row.note.has_value();
    case HUI::NavListItemDelegate::LeadingIconRole:
        return row.note && row.note->pinned ? QStringLiteral("pin.fill") : QString();
    case HUI::NavListItemDelegate::SelectedRole:
        return row.note && selection == row.note->id;
    default:
        return {};
    }
}

Qt::ItemFlags NoteListModel::flags(const QModelIndex &index) const
{
    // Headings are not rows the keyboard stops on.
    const std::optional<DocumentMeta> note = noteAt(index.row());
    return note ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
