#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

// The notes window's own drawing on one gallery page: the attachment cards, the note list's
// rows (heading, plain, selected, pinned) and both empty states. Probes: "card.file",
// "card.pdf", "card.unreadable", "list", "empty.list", "empty.detail".
class NotesGalleryPage : public HUI::GalleryPage
{
    Q_OBJECT
public:
    static inline const QString pageName = QStringLiteral("notes");

    explicit NotesGalleryPage(QWidget *parent = nullptr);

    // Adds the page to the gallery under pageName.
    static void registerPage();
    // The list's rows in order: "Pinned", "Plan", "Recent", "Trip" (selected), "Untitled".
    static constexpr int pinnedRow = 1;
    static constexpr int selectedRow = 3;
    static constexpr int plainRow = 4;
};
