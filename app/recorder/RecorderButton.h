#pragma once

#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;

// The circular icon-only button of the recorder bar, in the medium control size: a symbol, the
// stop square or the progress spinner, in the button family's colours for its variant.
class RecorderButton
    : public QAbstractButton
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    enum class Content { symbol, stopSquare, spinner };

    explicit RecorderButton(QWidget *parent = nullptr);

    // Reconfigures the button in place; the accessibility label doubles as the object name's
    // readable form for tests.
    void configure(Content content, const QString &symbolName, const QString &ariaLabel,
        HUI::ButtonVariant variant);
    void setVariant(HUI::ButtonVariant variant);

    Content content() const { return kind; }
    QString symbolName() const { return symbol; }
    QString ariaLabel() const { return accessibleName(); }
    HUI::ButtonVariant variant() const { return buttonVariant; }
    bool isHovered() const { return hovered; }
    // The keyboard modifiers held at the last click (the bar's developer unlock reads them).
    Qt::KeyboardModifiers clickModifiers() const { return modifiersAtClick; }

    QSize sizeHint() const override;

signals:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateSpinner();

    Content kind = Content::symbol;
    QString symbol;
    HUI::ButtonVariant buttonVariant = HUI::ButtonVariant::default_;
    bool hovered = false;
    Qt::KeyboardModifiers modifiersAtClick;
    QPointer<QVariantAnimation> spin;
    double rotation = 0;
};
