#pragma once

#include <QLabel>

namespace HUI {

// The hard-coded chip drawn with a plain QLabel instead of HUI::Text: the label verbatim in the
// standard white at 20 px on the standard blue, padded 8/16/8/16 and rounded to 8. Halden2 and
// ComponentBundle each hold a copy of it.
class PlainHardcodedTest : public QLabel
{
    Q_OBJECT
public:
    explicit PlainHardcodedTest(const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace HUI
