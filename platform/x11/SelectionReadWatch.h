#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <QAbstractNativeEventFilter>

// Sees, on Qt's own X connection (the one that owns our clipboard), the requests other clients
// make for the data of CLIPBOARD or PRIMARY. Requests for the list of formats are not counted:
// a target that only asked for them has not taken the text yet.
class SelectionReadWatch final : public QAbstractNativeEventFilter
{
public:
    // Installs itself on the application; needs the xcb GUI platform (see isWatching).
    explicit SelectionReadWatch(quint32 clipboardAtom, quint32 targetsAtom, quint32 timestampAtom);
    ~SelectionReadWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    SelectionReads reads() const { return seen; }

private:
    quint32 clipboardAtom;
    quint32 targetsAtom;
    quint32 timestampAtom;
    SelectionReads seen;
};
