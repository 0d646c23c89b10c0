#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <vector>

class QPainter;

class AIResultView;
class CustomTextField;
class OmnibarViewModel;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class ResultRowContent;

// The omnibar panel's root: a rounded card with border and shadow, 24 points of transparent
// margin around it for the shadow, holding the search bar and the rows or, while a shortcut
// runs, the AI result view. Up, Down, Return and Escape drive the view model. The view is as
// tall as its card; it keeps its top edge when that changes (the window's concern).
class OmnibarView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int shadowMargin = 24;
    static constexpr int searchBarHeight = 52;
    static constexpr int maxDirectRows = 7;
    static constexpr int scrollHeight = 7 * 72;

    explicit OmnibarView(OmnibarViewModel &viewModel, QWidget *parent = nullptr);
    ~OmnibarView() override;

    OmnibarViewModel &viewModel() const { return model; }
    CustomTextField *searchField() const { return field; }
    AIResultView *aiResultView() const { return aiView; }
    QScrollArea *resultList() const { return list; }
    QAbstractButton *clearButton() const { return clear; }
    // The rows on show, in order.
    std::vector<ResultRowContent *> visibleRows() const;
    // The card inside the shadow margin, in this widget's coordinates.
    QRect cardRect() const;
    int cardHeight() const;
    QSize sizeHint() const override;
    // The height of the search card at its longest list, with the shadow margin.
    static constexpr int tallestSearchHeight()
    {
        return searchBarHeight + 1 + scrollHeight + 2 * shadowMargin;
    }

    // Puts the keyboard where the state wants it: the search field, the input area or the
    // result view.
    void focusContent();

signals:
    // The card's size changed; the window follows.
    void cardResized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void themeChanged() override;

private:
    void showResults();
    void showSelection();
    void switchContent();
    enum class Repaint { All, Changed };
    void relayout(Repaint repaint = Repaint::All);
    const QImage &shadowFor(const QSize &card);
    int shortShadowHeight() const;
    void prepareShadows();
    void paintShadow(QPainter &painter, const QRect &card);
    void prepareEmoji(QStringList pending);

    OmnibarViewModel &model;
    QWidget *searchContent;
    CustomTextField *field;
    QAbstractButton *clear;
    QWidget *divider;
    QScrollArea *list;
    QWidget *listBody;
    QVBoxLayout *rowsLayout;
    std::vector<ResultRowContent *> rows;
    int shownRows = 0;
    int shownSelection = -1;
    // The list's area with its bottom corners rounded as the card's, and what it was made for.
    QRegion listShape;
    QSize shapedArea;
    int shapedRadius = -1;
    AIResultView *aiView;
    QWidget *outline;
    // A few card sizes' shadows: the short card's and the one the taller cards stretch.
    struct CardShadow
    {
        QSize card;
        double radius = 0;
        QImage image;
    };
    std::vector<CardShadow> shadows;
};
