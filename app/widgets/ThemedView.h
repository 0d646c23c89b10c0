#pragma once

#include <QWidget>

class ThemeManager;

// The root of every window's content: sets the manager's resolved theme and its colour scheme
// on the content's subtree, and sets them again whenever the manager announces a change.
class ThemedView : public QWidget
{
    Q_OBJECT
public:
    ThemedView(ThemeManager &themeManager, QWidget *content, QWidget *parent = nullptr);

    ThemeManager &themeManager() const { return manager; }
    QWidget *content() const { return contentWidget; }

protected:
    bool event(QEvent *event) override;

private:
    void attach();
    void applyTheme();

    ThemeManager &manager;
    QWidget *contentWidget;
    bool attached = false;
};
