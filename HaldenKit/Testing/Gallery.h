#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <QHash>

class QVBoxLayout;

namespace HUI {

// Every component of the library in every variant and size, on the theme's default
// background, for looking at and for pixel checks: probe(name) finds a shown instance by name
// ("button.primary.medium", "label.accent", "counter.primary" …; probeNames() lists them).
class Gallery : public ThemedWidget
{
    Q_OBJECT
public:
    explicit Gallery(QWidget *parent = nullptr);

    QWidget *probe(const QString &name) const { return probes.value(name); }
    QStringList probeNames() const { return probes.keys(); }
    // The probe's rectangle in gallery coordinates.
    QRect probeRect(const QString &name) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *section(const QString &title);
    void row(QWidget *section, const QList<QWidget *> &items);
    template<typename W>
    W *named(const QString &name, W *widget)
    {
        probes.insert(name, widget);
        return widget;
    }

    void addText();
    void addIcons();
    void addLabels();
    void addHints();
    void addMisc();
    void addButtons();

    QVBoxLayout *column;
    QHash<QString, QWidget *> probes;
};

} // namespace HUI
