#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

class Text;

// A title (an accessible heading) and a muted subtitle above a table or any content, in a
// leading-aligned column 16 apart.
class DataTableContainer
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    // Takes ownership of content.
    DataTableContainer(std::optional<QString> title, std::optional<QString> subtitle,
        QWidget *content, QWidget *parent = nullptr);

    Text *titleText() const { return title; }
    Text *subtitleText() const { return subtitle; }

protected:
    void themeChanged() override { restyle(); }

private:
    void restyle();

    Text *title = nullptr;
    Text *subtitle = nullptr;
};

} // namespace HUI
