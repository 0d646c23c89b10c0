#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The session's clipboard and PRIMARY, set and read without a focused window of ours (Wayland's
// data-control). A backend without one leaves the clipboard to QClipboard.
class ClipboardControl
{
public:
    enum class Selection { Clipboard, Primary };
    // MIME type → bytes, in full.
    using Contents = QMap<QString, QByteArray>;

    virtual ~ClipboardControl() = default;

    // The types the selection's owner offers now; empty when nothing is selected.
    virtual QStringList offeredTypes(Selection selection) const = 0;
    // One type of the selection, read in full; nullopt when it could not be read, or the
    // selection changed while it was read.
    virtual QCoro::Task<std::optional<QByteArray>> read(Selection selection, QString type) = 0;
    // Makes the contents the selection; empty contents clear it.
    virtual void write(Selection selection, const Contents &contents) = 0;
    // True while the selection is still the one written last.
    virtual bool holdsOwn(Selection selection) const = 0;
    // How many times the selection has had a new owner since the control was ready; what was
    // selected before then counts as no change. 0 when it cannot tell.
    virtual quint64 ownerChanges(Selection selection) const { return 0; }
};
