/*
 * Frames the notes view in a top-level window that is hidden and shown again rather than rebuilt.
 * present() places it once, loads the notes if needed and brings it to the front; closeEvent()
 * saves and can hold the window open. Both share closeRefused with allowUnsavedClose(): false
 * means that a failed save may still stop a close, true lets the next one through.
 */
#include "app/shell/NotesWindow.h"

#include "app/notes/model/NotesViewModel.h"
#include "app/notes/views/NotesView.h"
#include "app/services/ThemeManager.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/Log.h"
#include "platform/x11/PanelWindowHints.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

NotesWindow::NotesWindow(NotesViewModel &model, QWidget *parent)
    : QWidget(parent), viewModel(model), view(new NotesView(model))
{
    setObjectName(QStringLiteral("NotesWindow"));
    // The window has to survive its close, since present() shows the same object and view again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 700);
    setMinimumSize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedView(ThemeManager::shared(), view));

    const auto updateTitle = [this] { setWindowTitle(view->windowTitleText()); };
    connect(view, &NotesView::windowTitleTextChanged, this, updateTitle);
    // The signal reports later changes only, so the first title is set by hand.
    updateTitle();
    connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &NotesWindow::applyTheme);

    auto *closeWindow = new QShortcut(QKeySequence::Close, this);
    connect(closeWindow, &QShortcut::activated, this, &QWidget::close);
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &NotesWindow::quitRequested);
    auto *newNote = new QShortcut(QKeySequence::New, this);
    connect(newNote, &QShortcut::activated, this,
        [this] { viewModel.createDocument(QStringLiteral("Untitled")); });
}

void NotesWindow::applyTheme()
{
    // There is no native window before the first show. Skipping is harmless then, because event()
    // calls this again once one exists.
    if (windowHandle())
        PanelWindowHints::setThemeVariant(
            windowHandle(), ThemeManager::shared().resolvedTheme().isDark);
}

void NotesWindow::present()
{
    // Only the first show centres the window; later ones leave it where the user moved it.
    if (!centred) {
        centred = true;
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // Each show gives back the one refusal, also after allowUnsavedClose() had used it up.
    closeRefused = false;
    // A list that could not be read is tried again at every show.
    if (!viewModel.workspace() || viewModel.errorMessage())
        viewModel.loadDocuments();
    show();
    raise();
    activateWindow();
    // Has to follow show(), which creates the native window that windowHandle() returns.
    PanelWindowHints::requestActivation(windowHandle());
}

bool NotesWindow::event(QEvent *event)
{
    // The theme variant is set on the native window, so a new window id needs it set again.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        applyTheme();
    return QWidget::event(event);
}

void NotesWindow::closeEvent(QCloseEvent *event)
{
    // Closing writes what was typed: the window may never be shown again before a logout.
    if (!viewModel.saveForQuit() && !closeRefused) {
        // Reached on the first failed save only. A second close tries to save once more, but with
        // the flag set it is accepted even if that fails too.
        closeRefused = true;
        Log::line(
            QStringLiteral("📝 Notes window: close refused once, the open note could not be saved"));
        event->ignore();
        return;
    }
    closeRefused = false;
    event->accept();
}
