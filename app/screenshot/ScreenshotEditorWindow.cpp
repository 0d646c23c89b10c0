#include "app/screenshot/ScreenshotEditorWindow.h"

#include "app/screenshot/DragOverlayView.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/screenshot/WindowDragView.h"
#include "app/services/ActivationPolicyManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ScreenshotEditorWindow::ScreenshotEditorWindow(ScreenshotSession &owner)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), session(&owner)
{
    setObjectName(QStringLiteral("ScreenshotEditorWindow"));
    setWindowTitle(QStringLiteral("Screenshot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *strip = new WindowDragView(this);
    strip->setFixedHeight(28);
    layout->addWidget(strip);

    imageLabel = new QLabel(this);
    imageLabel->setAlignment(Qt::AlignCenter);
    imageLabel->setMinimumSize(120, 80);
    layout->addWidget(imageLabel, 1);

    footerStrip = new QWidget(this);
    footerStrip->setObjectName(QStringLiteral("ScreenshotEditorFooter"));
    auto *footerLayout = new QHBoxLayout(footerStrip);
    footerLayout->setContentsMargins(8, 6, 8, 6);
    footerLayout->addStretch(1);
    dragMeButton = new QPushButton(QStringLiteral("Drag me"), footerStrip);
    auto *copy = new QPushButton(QStringLiteral("Copy"), footerStrip);
    footerLayout->addWidget(dragMeButton);
    footerLayout->addWidget(copy);
    layout->addWidget(footerStrip);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (session) {
            session->copyToClipboard();
        }
    });

    dragOverlayView = new DragOverlayView(footerStrip);
    dragOverlayView->setManager(&owner);
    dragOverlayView->raise();

    connect(&owner, &ScreenshotSession::annotationsChanged, this,
        &ScreenshotEditorWindow::refreshImage);
    refreshImage();

    const QSizeF points = owner.capturedImageSize();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize wanted = (points.isEmpty() ? QSizeF(480, 320) : points)
                             .toSize()
                             .boundedTo(available.size() * 0.8)
                             .expandedTo(QSize(320, 200));
    resize(wanted.width(), wanted.height() + 28 + 44);
}

ScreenshotEditorWindow::~ScreenshotEditorWindow()
{
    if (registered) {
        ActivationPolicyManager::shared().unregisterRegularWindow(this);
    }
}

void ScreenshotEditorWindow::refreshImage()
{
    if (!session) {
        return;
    }
    const QImage rendered = session->renderAnnotatedImage();
    if (rendered.isNull()) {
        imageLabel->clear();
        return;
    }
    const QSize box = imageLabel->size().expandedTo(QSize(1, 1));
    QPixmap pixmap = QPixmap::fromImage(rendered);
    const QSizeF points = rendered.deviceIndependentSize();
    if (points.width() > box.width() || points.height() > box.height()) {
        pixmap = pixmap.scaled(
            box * pixmap.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    imageLabel->setPixmap(pixmap);
}

void ScreenshotEditorWindow::show()
{
    ActivationPolicyManager::shared().registerRegularWindow(this);
    registered = true;
    QWidget::show();
    raise();
    activateWindow();
}

void ScreenshotEditorWindow::forceClose()
{
    if (registered) {
        ActivationPolicyManager::shared().unregisterRegularWindow(this);
        registered = false;
    }
    forceClosing = true;
    close();
}

void ScreenshotEditorWindow::showErrorMessage(const QString &message)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Screenshot"), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ScreenshotErrorMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
}

QMessageBox *ScreenshotEditorWindow::makeDiscardAlert(QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("DiscardScreenshotAlert"));
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Discard screenshot?"));
    box->setInformativeText(QStringLiteral("Are you sure you want to discard this screenshot?"));
    QPushButton *discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(discard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void ScreenshotEditorWindow::askToDiscard(std::function<void(bool discard)> answer)
{
    QMessageBox *box = makeDiscardAlert(this);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, box,
        [box, answer](int) { answer(box->clickedButton() == box->defaultButton()); });
    box->show();
}

void ScreenshotEditorWindow::closeEvent(QCloseEvent *event)
{
    if (forceClosing) {
        event->accept();
        return;
    }
    // The desktop's close request asks first, like Escape.
    event->ignore();
    if (session) {
        session->closeEditor();
    }
}

void ScreenshotEditorWindow::keyPressEvent(QKeyEvent *event)
{
    if (!session) {
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        session->copyToClipboard();
    } else if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        session->closeEditor();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ScreenshotEditorWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshImage();
}
