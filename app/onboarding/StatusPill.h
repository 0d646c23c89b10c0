#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

// The capsule under a consent page's heading: a check and "Granted" in the success colours, or
// a cross and "Not Granted" in the danger colours. Its accessible name says what it is about
// ("Microphone: Granted").
class StatusPill
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int height_ = 32;
    static constexpr int symbolSize = 14;

    StatusPill(QString subject, QString grantedText = QStringLiteral("Granted"),
        QString notGrantedText = QStringLiteral("Not Granted"), QWidget *parent = nullptr);

    void setGranted(bool granted);
    bool isGranted() const { return granted; }
    QString text() const { return granted ? grantedText : notGrantedText; }
    QString symbolName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    QFont textFont() const;

    QString subject;
    QString grantedText;
    QString notGrantedText;
    bool granted = false;
};
