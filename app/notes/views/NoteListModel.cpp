#include "app/notes/views/NoteListModel.h"

#include "HaldenKit/Components/NavListItemDelegate.h"

void NoteListModel::setLists(const QList<DocumentMeta> &pinned, const QList<DocumentMeta> &recent,
    const std::optional<QUuid> &selected)
{
    beginResetModel();
    rows.clear();
    selection = selected;
    const auto group = [this](const QString &heading, const QList<DocumentMeta> &notes) {
        if (notes.isEmpty())
            return;
        rows.append(Row{heading, std::nullopt});
        for (const DocumentMeta &meta : notes)
            rows.append(Row{{}, meta});
    };
    group(QStringLiteral("Pinned"), pinned);
    group(QStringLiteral("Recent"), recent);
    endResetModel();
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
