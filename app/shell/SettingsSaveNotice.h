#pragma once

#include <QObject>
#include <QString>

class UserDefaults;

// Tells the user, once per start, that changes to the settings cannot be saved and why (a
// read-only or full config folder): otherwise each change would last until quit and vanish
// without a word.
class SettingsSaveNotice : public QObject
{
    Q_OBJECT
public:
    struct Text
    {
        QString summary;
        QString body;
    };

    explicit SettingsSaveNotice(UserDefaults &defaults, QObject *parent = nullptr);

    // reason: UserDefaults' message for the failed write ("Cannot write <path>: <why>").
    static Text text(const QString &reason);

private:
    bool told = false;
};
