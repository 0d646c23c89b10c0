#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace HUI {

// Content hidden by a flag. Built with a factory, hidden content leaves the layout: it is
// deleted and built afresh when it returns. Built with a widget, hidden content keeps its
// space and its state but takes no clicks or focus and is hidden from assistive technology.
//
//     auto *advanced = new HUI::Hidden(!showAdvanced, [] { return new AdvancedPanel; });
class Hidden : public QWidget
{
    Q_OBJECT
public:
    Hidden(bool when, std::function<QWidget *()> factory, QWidget *parent = nullptr);
    Hidden(bool when, QWidget *content, QWidget *parent = nullptr);

    Hidden &when(bool hidden);
    // Keeps shown content out of the accessibility tree too.
    Hidden &hideFromAccessibility(bool on = true);

    bool isConditionHidden() const { return condition; }
    bool removesFromLayout() const { return bool(factory); }
    bool hidesFromAccessibility() const { return hideFromAT; }
    // Null while removed.
    QWidget *content() const { return current; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void apply();

    std::function<QWidget *()> factory;
    QVBoxLayout *column;
    QWidget *current = nullptr;
    bool condition;
    bool hideFromAT = false;
};

} // namespace HUI
