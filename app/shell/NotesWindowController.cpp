#include "app/shell/NotesWindowController.h"

#include "app/services/ThemeManager.h"
#include "app/services/ThemedView.h"
#include "platform/core/Log.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

NotesWindowController &NotesWindowController::shared()
{
    static auto *instance = new NotesWindowController;
    return *instance;
}

void NotesWindowController::show()
{
    if (!notesWindow) {
        auto *window = new QWidget;
        window->setObjectName(QStringLiteral("NotesWindow"));
        window->setWindowTitle(QStringLiteral("Notes"));
        window->resize(640, 480);
        auto *label = new QLabel(QStringLiteral("The notes window is not there yet."));
        label->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ThemedView(ThemeManager::shared(), label));
        notesWindow = window;
        Log::line(QStringLiteral("📝 Notes window shown (placeholder)"));
    }
    notesWindow->show();
    notesWindow->raise();
    notesWindow->activateWindow();
}
