#pragma once

#include "app/notes/storage/DocumentMeta.h"

#include <QAbstractListModel>

#include <optional>

// The sidebar's rows: "Pinned" and its notes, then "Recent" and its notes; a group without
// notes has no heading.
class NoteListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setLists(const QList<DocumentMeta> &pinned, const QList<DocumentMeta> &recent,
        const std::optional<QUuid> &selected);
    // The selected note's look moves without a reset.
    void setSelection(const std::optional<QUuid> &selected);
    // The note's row shows this title until the next setLists (the open note's title as typed).
    void setTitle(const QUuid &id, const QString &title);
    // The row of that note; -1 without one.
    int rowOf(const QUuid &id) const;
    // The note of a row; none for a heading.
    std::optional<DocumentMeta> noteAt(int row) const;
    static QString shownTitle(const DocumentMeta &meta);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        QString heading;
        std::optional<DocumentMeta> note;
    };
    static bool sameLook(const QList<Row> &a, const QList<Row> &b);

    QList<Row> rows;
    std::optional<QUuid> selection;
};
