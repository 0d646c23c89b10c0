/*
 * Keeps floating widgets as an ordered list of ids and guarded pointers, and reports changes by
 * signals. Each mutating call edits the list first, then emits contentRemoved for what left and
 * contentsChanged last, so a listener already sees the new state.
 */
#include "HaldenKit/Components/PortalContainer.h"

#include <algorithm>

namespace HUI {

void PortalContainer::addContent(QWidget *content, const QUuid &id)
{
    QPointer<QWidget> replaced;
    auto found = std::find_if(
        entries.begin(), entries.end(), [&](const auto &entry) { return entry.first == id; });
    if (found != entries.end()) {
        replaced = found->second;
        entries.erase(found);
    }
    // With entries A, B, adding under A gives B, A. Passing the widget A already holds just moves
    // it to the top, without contentRemoved.
    entries.emplace_back(id, content);
    if (replaced && replaced != content) {
        emit contentRemoved(id, replaced, false);
    }
    emit contentsChanged();
}

void PortalContainer::removeContent(const QUuid &id)
{
    auto found = std::find_if(
        entries.begin(), entries.end(), [&](const auto &entry) { return entry.first == id; });
    if (found != entries.end()) {
        const QPointer<QWidget> removed = found->second;
        entries.erase(found);
        emit contentRemoved(id, removed, false);
    }
    emit contentsChanged();
}

void PortalContainer::clearAllContent()
{
    // The list is emptied before the signals, so content a listener adds meanwhile is kept.
    const auto removed = std::exchange(entries, {});
    // Top first: the newest entry's owner hears first, like Escape would close it first.
    for (auto entry = removed.rbegin(); entry != removed.rend(); ++entry) {
        emit contentRemoved(entry->first, entry->second, true);
    }
    emit contentsChanged();
}

QWidget *PortalContainer::content(const QUuid &id) const
{
    for (const auto &entry : entries) {
        if (entry.first == id) {
            return entry.second;
        }
    }
    return nullptr;
}

std::vector<QUuid> PortalContainer::ids() const
{
    std::vector<QUuid> result;
    for (const auto &entry : entries) {
        // An entry whose widget was destroyed stays in the list, so it is left out here to give
        // callers ids that have a widget.
        if (entry.second) {
            result.push_back(entry.first);
        }
    }
    return result;
}

} // namespace HUI
