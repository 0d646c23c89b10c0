#include "app/omnibar/IndexedItem.h"

namespace {
template<class... Fs>
struct Overloaded : Fs...
{
    using Fs::operator()...;
};
template<class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;
} // namespace

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString itemIdentifier(const IndexedItemType &type)
{
    return std::visit(Overloaded {
                          [](const IndexedApplication &app) { return app.desktopFileId; },
                          [](const AIShortcut &shortcut) { return uuidText(shortcut.id); },
                          [](const IndexedSettingsPane &pane) { return pane.bundleIdentifier; },
                          [](const TextSnippet &snippet) { return uuidText(snippet.id); },
                      },
        type);
}

QString IndexedItem::displayName() const
{
    return std::visit([](const auto &payload) { return payload.name; }, type);
}
