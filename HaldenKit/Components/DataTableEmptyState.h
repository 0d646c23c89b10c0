#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

// A table without rows: a bordered, rounded panel with a muted symbol above a muted message.
class DataTableEmptyState
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit DataTableEmptyState(const QString &message = QStringLiteral("No data available"),
        std::optional<QString> icon = QStringLiteral("tray"), QWidget *parent = nullptr);

    QString message() const { return text; }
    std::optional<QString> icon() const { return symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    QString text;
    std::optional<QString> symbol;
};

} // namespace HUI
