#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <functional>
#include <vector>

class QHBoxLayout;

namespace HUI {

struct BreadcrumbItem
{
    QString title;
    // None: plain text wherever it stands.
    std::function<void()> action;
};

// The path to the current place: earlier places with an action are links in fgColor.link,
// underlined while hovered; the last place and places without an action are plain text in
// fgColor.default; a slanted slash in fgColor.muted stands between neighbours.
//
//     auto *path = new HUI::Breadcrumbs({{tr("Settings"), openSettings}, {tr("Shortcuts")}});
class Breadcrumbs : public ThemedWidget
{
    Q_OBJECT
public:
    explicit Breadcrumbs(std::vector<BreadcrumbItem> items = {}, QWidget *parent = nullptr);

    void setItems(std::vector<BreadcrumbItem> items);
    const std::vector<BreadcrumbItem> &items() const { return crumbs; }
    // The widgets of the row in order: crumb, separator, crumb …
    QList<QWidget *> parts() const;

    static constexpr double separatorRotation = 15;

protected:
    void themeChanged() override;

private:
    void rebuild();

    std::vector<BreadcrumbItem> crumbs;
    QHBoxLayout *row;
};

} // namespace HUI
