#pragma once

#include <QWidget>

namespace HUI {

class PortalContainer;

// The root of a window (or sheet) that shows floating content: hosts the window's own content
// and draws every entry of its container above it, newest on top. Entries are child widgets,
// not top-level windows: they need no compositor, grab no input and can be placed on every
// session. An entry marked full-size (setFullSize) covers the view; others keep their geometry.
//
// Whenever one of the application's windows stops being the focus window (popup and tooltip
// windows aside), every container view on screen drops its entries.
class PortalContainerView : public QWidget
{
    Q_OBJECT
public:
    explicit PortalContainerView(QWidget *content = nullptr, QWidget *parent = nullptr);
    ~PortalContainerView() override;

    void setContent(QWidget *content);
    QWidget *content() const { return hosted; }
    PortalContainer *container() const { return portals; }

    // The innermost container view at or above widget, or nullptr.
    static PortalContainerView *nearest(const QWidget *widget);
    // Marks an entry as covering the whole view (a backdrop).
    static void setFullSize(QWidget *entry, bool fullSize = true);
    static bool isFullSize(const QWidget *entry);

signals:
    // The view's size changed: anchored entries place themselves again.
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void restack();

    PortalContainer *portals;
    QWidget *hosted = nullptr;
};

} // namespace HUI
