#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

#include <functional>

namespace HUI {

// The gallery: pages of samples of every component in every variant and state, for looking at
// and for pixel checks. Gallery itself is the first page (text, icons, labels, hints, buttons);
// more pages register by name (HaldenKit's own in registerBuiltInPages, the app's from
// outside) and `haldenkit-gallery --page NAME` shows one. Rendered pages go into the
// per-theme pictures; the others are windows of their own.
class Gallery : public GalleryPage
{
    Q_OBJECT
public:
    explicit Gallery(QWidget *parent = nullptr);

    using PageFactory = std::function<QWidget *()>;
    // A page of the same name is replaced.
    static void addPage(const QString &name, PageFactory factory, bool rendered = true);
    // In registration order; "components" (this class) first.
    static QStringList pageNames(bool renderedOnly = false);
    // A new page, owned by the caller; null for an unknown name.
    static QWidget *createPage(const QString &name);

private:
    // HaldenKit's own pages (GalleryPages.cpp); runs once, before any other registration.
    static void registerBuiltInPages();

    void addText();
    void addIcons();
    void addLabels();
    void addHints();
    void addMisc();
    void addButtons();
};

} // namespace HUI
