/*
 * Lists the desktop facilities that do not work, one notice for each that has a text to show. The
 * constructor builds the heading and an empty inner layout, connects refresh to the backend's
 * change signal and then runs it once for the state at hand. Each refresh compares the new lines
 * with those shown and rebuilds the notices only when they differ.
 */
#include "app/settings/DesktopFacilitiesSection.h"

#include "app/settings/AttentionNotice.h"
#include "app/settings/SettingsFormPane.h"

#include "HaldenKit/Components/Heading.h"
#include "platform/desktop/DesktopBackend.h"

#include <QVBoxLayout>

DesktopFacilitiesSection::DesktopFacilitiesSection(DesktopBackend &backend, QWidget *parent)
    : QWidget(parent), ThemeClient(this), backend(backend)
{
    setObjectName(QStringLiteral("desktopFacilities"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const int gap = int(theme().spacing().medium);
    column->setSpacing(gap);
    column->addWidget(settingsSectionHeading(QStringLiteral("This Desktop")));
    notices = new QVBoxLayout;
    notices->setContentsMargins(0, 0, 0, 0);
    notices->setSpacing(gap);
    column->addLayout(notices);
    connect(&backend, &DesktopBackend::facilitiesChanged, this, &DesktopFacilitiesSection::refresh);
    refresh();
}

void DesktopFacilitiesSection::refresh()
{
    QStringList lines;
    for (const FacilityStatus &status : backend.facilities()) {
        if (!status.works && !status.text.isEmpty()) {
            lines.append(facilityTitle(status.facility) + QStringLiteral(": ") + status.text);
        }
    }
    if (lines == shown) {
        return;
    }
    shown = lines;
    // Taking an item out of the layout hands it over but leaves its widget a child of this
    // section, so both are deleted.
    while (QLayoutItem *item = notices->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &line : lines) {
        notices->addWidget(new AttentionNotice(line));
    }
    // Not shown before it has a parent: it would open as a window of its own.
    if (lines.isEmpty()) {
        hide();
    } else if (parentWidget()) {
        show();
    }
}
