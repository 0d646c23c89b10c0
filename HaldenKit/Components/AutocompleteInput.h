#pragma once

#include "HaldenKit/Components/AutocompleteState.h"
#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/TextInputStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace HUI {

class EditorTextSync;

// The text field of an autocomplete. It edits the shared text, or the caller's string while
// that is not empty; every edit is written to both, so nothing typed is lost. A change of the
// text opens the panel (not the text a single choice writes).
//
// Keys, the focus staying here: Down and Up open a closed panel, then move the highlight a row;
// Return chooses the highlighted row; Escape clears the text, or closes the panel when there is
// no text; Tab closes the panel and moves on. Assistive technology sees a combo box.
class AutocompleteInput
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit AutocompleteInput(const QString &placeholder = {},
        std::optional<Binding<QString>> value = std::nullopt, QWidget *parent = nullptr);
    ~AutocompleteInput() override;

    using QWidget::size;
    AutocompleteInput &size(TextInputSize size);
    AutocompleteInput &block(bool block = true);
    AutocompleteInput &leadingVisual(QWidget *visual);
    AutocompleteInput &trailingVisual(QWidget *visual);

    QLineEdit *editor() const { return field; }
    AutocompleteState *state() const { return shared; }
    TextInputMetrics metrics() const;
    Color borderColor() const;
    // What the field shows: the caller's string, or the shared text while that is empty.
    QString effectiveValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;

private:
    void attach();
    void effectiveChanged();
    void restyle();
    void setVisual(QWidget *&slot, QWidget *visual);
    bool handleKey(int key);

    Binding<QString> value;
    Binding<QString> effective;
    QPointer<AutocompleteState> shared;
    QLineEdit *field;
    EditorTextSync *sync = nullptr;
    QString shown;
    TextInputSize sizeCase = TextInputSize::medium;
    QWidget *leadingWidget = nullptr;
    QWidget *trailingWidget = nullptr;
    QMetaObject::Connection stateConnections[2];
};

} // namespace HUI
