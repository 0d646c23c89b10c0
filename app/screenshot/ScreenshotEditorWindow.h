#pragma once

#include "app/screenshot/ScreenshotEditorHost.h"

#include <QPointer>
#include <QWidget>

class DragOverlayView;
class QLabel;
class QMessageBox;
class QPushButton;
class ScreenshotSession;

// A plain editor host: the screenshot, a "Copy" and a "Drag me" button, window dragging along
// the top strip, and the alerts. The annotation editor's own views replace its content.
class ScreenshotEditorWindow
    : public QWidget
    , public ScreenshotEditorHost
{
    Q_OBJECT
public:
    explicit ScreenshotEditorWindow(ScreenshotSession &session);
    ~ScreenshotEditorWindow() override;

    void show() override;
    void forceClose() override;
    void showErrorMessage(const QString &message) override;
    void askToDiscard(std::function<void(bool discard)> answer) override;
    QWidget *widget() override { return this; }

    // "Discard screenshot?" with "Discard" (default, Return) and "Cancel".
    static QMessageBox *makeDiscardAlert(QWidget *parent);

    DragOverlayView *dragOverlay() const { return dragOverlayView; }
    QPushButton *dragButton() const { return dragMeButton; }
    QWidget *footer() const { return footerStrip; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshImage();

    QPointer<ScreenshotSession> session;
    QLabel *imageLabel = nullptr;
    QWidget *footerStrip = nullptr;
    QPushButton *dragMeButton = nullptr;
    DragOverlayView *dragOverlayView = nullptr;
    bool forceClosing = false;
    bool registered = false;
};
