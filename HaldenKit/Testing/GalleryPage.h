#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <QHash>

class QVBoxLayout;

namespace HUI {

// One page of the gallery: a titled column of sections on the theme's default background.
// probe(name) finds a shown sample by name, for pixel checks; probeNames() lists them.
class GalleryPage : public ThemedWidget
{
    Q_OBJECT
public:
    explicit GalleryPage(const QString &title, QWidget *parent = nullptr);

    QWidget *probe(const QString &name) const { return probes.value(name); }
    QStringList probeNames() const { return probes.keys(); }
    // The probe's rectangle in page coordinates.
    QRect probeRect(const QString &name) const;

    static constexpr int sectionWidth = 1000;

protected:
    void paintEvent(QPaintEvent *event) override;

    // A titled section of sectionWidth added to the column; add rows or widgets to it.
    QWidget *section(const QString &title);
    // A wrapping row of items inside section.
    void row(QWidget *section, const QList<QWidget *> &items);
    // Adds widget to section on a line of its own.
    void place(QWidget *section, QWidget *widget);
    template<typename W>
    W *named(const QString &name, W *widget)
    {
        probes.insert(name, widget);
        return widget;
    }

    QVBoxLayout *column;

private:
    QHash<QString, QWidget *> probes;
};

} // namespace HUI
