#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

// Reserves the space of content not loaded yet: a rounded box in bgColor.inset with a thin
// muted border, of a fixed height and a fixed or the full offered width, with an optional muted
// label in its middle. Reads as one busy element named by the label, else
// "Loading placeholder".
class Placeholder
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    Placeholder(std::optional<double> width, double height, QWidget *parent = nullptr);

    Placeholder &label(std::optional<QString> text);
    // Recorded only.
    Placeholder &id(const QString &identifier);

    std::optional<QString> labelText() const { return text; }
    QString identifier() const { return placeholderId; }
    QString accessibleLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> fixedWidth;
    double fixedHeight;
    std::optional<QString> text;
    QString placeholderId;
};

} // namespace HUI
