/*
 * Keeps a table of named shortcuts in step with the key grabs made through the backend. define and
 * onKeyUp fill the table in either order, and nothing is grabbed for a name until it has a
 * handler. Changes to the stored choice, the default, the backend's grabs or the suspension lead
 * to apply, which reads the wanted keys afresh, swaps the grab and emits the signals. A key
 * release arrives as an id, which fire turns back into a name to run its handlers.
 */
#include "platform/x11/GlobalShortcutService.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QPointer>

namespace {
const QString prefix = QStringLiteral("KeyboardShortcuts_");
}

GlobalShortcutService::GlobalShortcutService(
    DesktopBackend &backend, UserDefaults &defaults, QObject *parent)
    : QObject(parent), backend(backend), defaults(defaults)
{
    connect(&backend, &DesktopBackend::hotKeyReleased, this, &GlobalShortcutService::fire);
    connect(&backend, &DesktopBackend::hotKeyGrabsChanged, this, [this] {
        // Nothing is lost by returning here: resume applies every name once the last token is
        // gone.
        if (suspensions > 0) {
            return;
        }
        // apply emits signals whose receivers may define names and so rehash the table; walking a
        // copy of the keys keeps the loop valid.
        const QStringList names = entries.keys();
        for (const QString &name : names) {
            // Without this, apply would take an Active entry with unchanged keys as already
            // grabbed and return early.
            entries[name].grabbed.reset();
            apply(name);
        }
    });
    // The settings pane may write the key directly; the keys follow it.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        // A change to "KeyboardShortcuts_open" applies the name "open" if it is defined; other
        // keys in the store are ignored.
        if (key.startsWith(prefix) && entries.contains(key.mid(prefix.size()))) {
            apply(key.mid(prefix.size()));
        }
    });
}

GlobalShortcutService::~GlobalShortcutService()
{
    // The backend is held by reference and used here, so it must outlive the service.
    for (const Entry &entry : std::as_const(entries)) {
        backend.ungrabHotKey(entry.id);
    }
}

QString GlobalShortcutService::storageKey(const QString &name)
{
    return prefix + name;
}

// The first call gives the name an id that it keeps for the life of the service. A later call
// keeps the id and the handlers but replaces the default, even with none; an empty description
// then leaves the earlier one in place.
void GlobalShortcutService::define(const QString &name,
    std::optional<KeyboardShortcut> defaultShortcut, const QString &description)
{
    auto it = entries.find(name);
    if (it == entries.end()) {
        Entry entry;
        entry.id = nextId++;
        namesById.insert(entry.id, name);
        it = entries.insert(name, entry);
        backend.describeHotKey(entry.id, name, description.isEmpty() ? name : description);
    } else if (!description.isEmpty()) {
        backend.describeHotKey(it->id, name, description);
    }
    it->defaultShortcut = defaultShortcut;
    // onKeyUp may have come first and defined the name without a default, so the keys can need
    // grabbing now.
    if (!it->handlers.empty()) {
        apply(name);
    }
}

std::optional<KeyboardShortcut> GlobalShortcutService::defaultShortcut(const QString &name) const
{
    const auto it = entries.constFind(name);
    return it == entries.constEnd() ? std::nullopt : it->defaultShortcut;
}

void GlobalShortcutService::onKeyUp(const QString &name, std::function<void()> handler)
{
    if (!entries.contains(name)) {
        define(name, std::nullopt);
    }
    // Looked up only after define, whose insertion may move the entries of the table.
    Entry &entry = entries[name];
    entry.handlers.push_back(std::move(handler));
    // apply skips names without handlers, so the first handler brings about the grab and later
    // ones share it.
    if (entry.handlers.size() == 1) {
        apply(name);
    }
}

std::optional<KeyboardShortcut> GlobalShortcutService::shortcut(const QString &name) const
{
    const QString key = storageKey(name);
    // Only a stored Bool false means removed; the kind test keeps a value of another kind from
    // being taken as that flag. JSON that does not parse falls through to the default.
    if (const std::optional<bool> flag = defaults.boolValue(key);
        flag && defaults.kind(key) == UserDefaults::Kind::Bool) {
        if (!*flag) {
            return std::nullopt;
        }
    }
    QByteArray json;
    if (const std::optional<QString> text = defaults.stringValue(key)) {
        json = text->toUtf8();
    } else if (const std::optional<QByteArray> data = defaults.dataValue(key)) {
        json = *data;
    }
    if (!json.isEmpty()) {
        if (const std::optional<KeyboardShortcut> stored = KeyboardShortcut::fromJson(json)) {
            return stored;
        }
    }
    return defaultShortcut(name);
}

void GlobalShortcutService::setShortcut(
    const QString &name, const std::optional<KeyboardShortcut> &shortcut)
{
    if (shortcut) {
        defaults.set(storageKey(name), QString::fromUtf8(shortcut->toJson()));
    } else {
        defaults.set(storageKey(name), false);
    }
    apply(name);
}

void GlobalShortcutService::reset(const QString &name)
{
    defaults.remove(storageKey(name));
    apply(name);
}

bool GlobalShortcutService::hasUserChoice(const QString &name) const
{
    // Looks only at whether the key exists, so unreadable JSON counts as a choice too, although
    // shortcut then returns the default.
    return defaults.contains(storageKey(name));
}

void GlobalShortcutService::apply(const QString &name)
{
    const auto it = entries.find(name);
    if (it == entries.end() || it->handlers.empty()) {
        return;
    }
    if (suspensions > 0) {
        return;
    }
    Entry &entry = *it;
    const std::optional<KeyboardShortcut> wanted = shortcut(name);
    if (wanted == entry.grabbed && entry.status == Status::Active) {
        return;
    }
    // The entry's one id is used again for the new keys, so the old ones are let go first.
    backend.ungrabHotKey(entry.id);
    // Stays empty unless the grab succeeds, so a name that was Taken is tried again by the next
    // apply even when its keys are the same.
    entry.grabbed.reset();
    const bool changed = wanted.has_value();
    if (!wanted) {
        setStatus(name, entry, Status::Inactive);
        emit shortcutChanged(name);
        return;
    }
    switch (backend.grabHotKey(entry.id, *wanted)) {
    case GrabResult::Grabbed:
        entry.grabbed = wanted;
        setStatus(name, entry, Status::Active);
        break;
    case GrabResult::Taken:
        Log::line(QStringLiteral("⚠️ Hot key ") + wanted->displayText()
            + QStringLiteral(" for ") + name + QStringLiteral(" is taken by another application"));
        setStatus(name, entry, Status::Taken);
        break;
    case GrabResult::UnknownKey:
        Log::line(QStringLiteral("⚠️ Hot key for ") + name
            + QStringLiteral(" has no key on this keyboard (key code ")
            + QString::number(wanted->carbonKeyCode) + QStringLiteral(")"));
        setStatus(name, entry, Status::UnknownKey);
        break;
    case GrabResult::Unavailable:
        // The reason is the same for every name, so it is logged once per service.
        if (!unavailableLogged) {
            unavailableLogged = true;
            Log::line(QStringLiteral("⚠️ Global hot keys are not available: ")
                + backend.unavailableReason());
        }
        setStatus(name, entry, Status::Unavailable);
        break;
    }
    if (changed) {
        emit shortcutChanged(name);
    }
}

std::shared_ptr<void> GlobalShortcutService::suspend()
{
    if (suspensions++ == 0) {
        for (Entry &entry : entries) {
            // Ungrabbing also forgets presses seen, so keys held now fire nothing on release.
            backend.ungrabHotKey(entry.id);
            entry.grabbed.reset();
        }
    }
    // The token does not own the service; its deleter only calls resume. Copies share that one
    // deleter, so each suspend is undone once, and the QPointer lets a token outlive the service.
    return std::shared_ptr<void>(
        static_cast<void *>(this), [service = QPointer<GlobalShortcutService>(this)](void *) {
            if (service) {
                service->resume();
            }
        });
}

void GlobalShortcutService::resume()
{
    // With two tokens out, dropping the first takes the count from 2 to 1 and returns; dropping
    // the second reaches 0 and goes on to grab.
    if (suspensions == 0 || --suspensions > 0) {
        return;
    }
    const QStringList names = entries.keys();
    for (const QString &name : names) {
        apply(name);
    }
}

GlobalShortcutService::Status GlobalShortcutService::status(const QString &name) const
{
    const auto it = entries.constFind(name);
    return it == entries.constEnd() ? Status::Inactive : it->status;
}

QString GlobalShortcutService::desktopBinding(const QString &name) const
{
    const auto it = entries.constFind(name);
    return it == entries.constEnd() ? QString() : backend.desktopBinding(it->id);
}

QStringList GlobalShortcutService::takenNames() const
{
    QStringList names;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (it->status == Status::Taken) {
            names.append(it.key());
        }
    }
    // QHash iterates in no fixed order; sorting gives the same list for the same names.
    names.sort();
    return names;
}

void GlobalShortcutService::setStatus(const QString &name, Entry &entry, Status status)
{
    // The status is stored before the signal, so a receiver that calls status sees the new value.
    // entry is not touched after it, as a receiver may change the table.
    if (entry.status != status) {
        entry.status = status;
        emit statusChanged(name, status);
    }
}

void GlobalShortcutService::fire(int id)
{
    const QString name = namesById.value(id);
    const auto it = entries.constFind(name);
    if (it == entries.constEnd()) {
        return;
    }
    // A handler may register more handlers; run the ones present at the release.
    const std::vector<std::function<void()>> handlers = it->handlers;
    for (const auto &handler : handlers) {
        handler();
    }
}
