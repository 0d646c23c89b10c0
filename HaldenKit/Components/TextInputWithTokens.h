#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/TextInputStyle.h"
#include "HaldenKit/Components/Token.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;

namespace HUI {

class FlowLayout;
class TokenInputChip;

// A field for a list of short values shown as chips before the text, editing a caller-owned
// list.
//
//     auto *labels = new HUI::TextInputWithTokens(note.labels);
//     labels->placeholder(tr("Add labels")).separators({",", ";"}).maxHeight(60);
//
// Return or a separator (typed or pasted) turns the text into tokens; a cross removes one.
// From the keyboard it is one Tab stop: Left at the start of the field or Backspace in an empty
// field moves onto the last chip, Left and Right move between chips and back into the field,
// and Delete or Backspace removes the chip (the focus goes to a neighbour, else the field).
// Typed text that is not a token yet stays in the field and is not reported.
class TextInputWithTokens
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit TextInputWithTokens(Binding<QList<Token>> tokens, QWidget *parent = nullptr);

    using QWidget::size;
    TextInputWithTokens &placeholder(const QString &text);
    TextInputWithTokens &size(TokenSize size);
    TextInputWithTokens &validationStatus(TextInputValidationStatus status);
    TextInputWithTokens &block(bool block = true);
    TextInputWithTokens &separators(const QStringList &separators);
    TextInputWithTokens &hideRemoveButtons(bool hide = true);
    // Kept for callers of the other platform; the field's width here never depends on it.
    TextInputWithTokens &preventWrapping(bool prevent = true);
    TextInputWithTokens &maxHeight(double height);
    // Small widgets before and after the tokens, in fgColor.muted; the input owns them.
    TextInputWithTokens &leadingVisual(QWidget *visual);
    TextInputWithTokens &trailingVisual(QWidget *visual);

    TokenSize tokenSize() const { return sizeCase; }
    TokenInputMetrics metrics() const;
    Color borderColor() const;
    bool isFocused() const;
    QLineEdit *editor() const { return field; }
    QList<TokenInputChip *> chips() const { return chipWidgets; }
    const QStringList &separatorList() const { return separatorStrings; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void themeChanged() override;

private:
    void rebuildChips();
    void restyle();
    void relayout();
    // Capped and being typed in: the area scrolls to the field.
    void revealField();
    void fieldEdited(const QString &text);
    void addTokenFromInput();
    void removeChip(TokenInputChip *chip);
    void stepFrom(TokenInputChip *chip, int direction);
    void focusChip(qsizetype index);
    void setVisual(QWidget *&slot, QWidget *visual);
    int areaWidth(int width) const;
    int areaHeight(int areaWidth) const;

    Binding<QList<Token>> tokens;
    QLineEdit *field;
    QScrollArea *scroll;
    QWidget *content;
    FlowLayout *flow;
    QList<TokenInputChip *> chipWidgets;
    QString placeholderText;
    TokenSize sizeCase = TokenSize::medium;
    TextInputValidationStatus statusCase = TextInputValidationStatus::default_;
    bool blockWidth = false;
    QStringList separatorStrings {QStringLiteral(",")};
    bool hideRemove = false;
    bool noWrap = false;
    std::optional<double> heightCap;
    QWidget *leadingWidget = nullptr;
    QWidget *trailingWidget = nullptr;
    bool splitting = false;
};

} // namespace HUI
