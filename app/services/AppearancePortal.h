#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusMessage;

// The desktop's light or dark preference, from the XDG desktop portal's
// org.freedesktop.appearance color-scheme (1 = prefer dark; 0 and 2 = light), and whether it
// asks for less motion (org.gnome.desktop.interface enable-animations false). Read once without
// blocking and then followed through SettingChanged; light and full motion until (or unless) a
// portal answers.
class AppearancePortal : public QObject
{
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");
    static inline const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString enableAnimationsKey = QStringLiteral("enable-animations");

    static AppearancePortal &shared();

    // service: the bus name to ask; tests give their own portal's.
    explicit AppearancePortal(QObject *parent = nullptr);
    explicit AppearancePortal(QString service, QObject *parent = nullptr);

    bool prefersDark() const { return dark; }
    bool reducesMotion() const { return reduce; }
    // True once the portal answered the first reads (either way).
    bool hasAnswered() const { return answered; }

    // Reads the values again (the first reads start in the constructor).
    void refresh();

    // The portal's value, wrapped in one or two variants, as a colour-scheme number; -1 when it
    // is not one.
    static int colorSchemeFromReply(const QVariant &value);
    // The same for a boolean; nullopt when it is not one.
    static std::optional<bool> booleanFromReply(const QVariant &value);

signals:
    void prefersDarkChanged(bool dark);
    void reducesMotionChanged(bool reduce);
    // After the answers (or failures) of every read of a refresh.
    void readFinished();

private slots:
    void settingChanged(const QDBusMessage &message);

private:
    void read(const QString &group, const QString &key);
    void answer(const QString &group, const QString &key, const QVariant &value);
    void apply(int colorScheme);
    void applyAnimations(bool enabled);

    QString service;
    // The unique bus name of the portal that answered; signals from any other sender are
    // dropped (Qt 6.4 does not filter a message-taking slot by the service it was bound to).
    QString owner;
    bool dark = false;
    bool reduce = false;
    bool answered = false;
    int pendingReads = 0;
};
