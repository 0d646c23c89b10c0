#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class DesktopBackend;
class QVBoxLayout;

// "This Desktop": one notice per facility the session lacks (hot keys, paste, clipboard,
// selected text, screen capture), in the backend's words with what the user can do. Hidden
// while everything works; follows the backend's later answers (a portal that replies late).
class DesktopFacilitiesSection
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit DesktopFacilitiesSection(DesktopBackend &backend, QWidget *parent = nullptr);

    // The notices' lines as shown, "Paste: …".
    QStringList lines() const { return shown; }
    bool hasNotices() const { return !shown.isEmpty(); }

private:
    void refresh();

    DesktopBackend &backend;
    QVBoxLayout *notices = nullptr;
    QStringList shown;
};
