#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <utility>
#include <vector>

namespace HUI {

// The floating contents of one window, each under an id, in stacking order (newest on top).
// Main thread only; observers hear contentsChanged after every mutating call, also one that
// changed nothing.
class PortalContainer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Stores content under id; an entry already under id is replaced and the new one goes on top.
    void addContent(QWidget *content, const QUuid &id);
    void removeContent(const QUuid &id);
    void clearAllContent();

    // nullptr when no entry has id (or its widget is gone).
    QWidget *content(const QUuid &id) const;
    bool contains(const QUuid &id) const { return content(id) != nullptr; }
    // Bottom to top.
    std::vector<QUuid> ids() const;
    bool isEmpty() const { return entries.empty(); }

signals:
    void contentsChanged();
    // An entry left the container: removed, replaced by another widget, or cleared (cleared true).
    void contentRemoved(const QUuid &id, QWidget *content, bool cleared);

private:
    std::vector<std::pair<QUuid, QPointer<QWidget>>> entries;
};

} // namespace HUI
