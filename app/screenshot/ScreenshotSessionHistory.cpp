/*
 * Applies annotation edits to a screenshot session and keeps them undoable. Each user edit is
 * wrapped in a command, executed and put on the undo stack; undo() and redo() then move it between
 * the two stacks, so one stack owns it at a time. The list mutators at the top change the
 * annotations without recording history, so an edit that should be undoable has to go through
 * executeCommand(). Changes to the list and to the stacks are announced by separate signals.
 */
#include "app/screenshot/AnnotationCommand.h"
#include "app/screenshot/ScreenshotSession.h"
#include "platform/core/Log.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdlib>

namespace {
QString idString(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The first lines of the current call stack, for the removal trace.
QStringList callStack(int limit)
{
    void *frames[32];
    const int count = backtrace(frames, 32);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; i < count && lines.size() < limit; ++i) {
        lines.append(symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("?"));
    }
    // backtrace_symbols() returns one malloc'd block that holds the strings too, so this single
    // free releases them all and must follow the copying. If it returned null, the lines are "?"
    // and free() does nothing.
    std::free(symbols);
    return lines;
}
} // namespace

void ScreenshotSession::appendAnnotation(const Annotation &annotation)
{
    list.push_back(annotation);
    emit annotationsChanged();
}

void ScreenshotSession::insertAnnotation(int index, const Annotation &annotation)
{
    // Positions out of range are pulled in: with 3 annotations, 7 becomes 3 (an append) and -1
    // becomes 0.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, annotation);
    emit annotationsChanged();
}

void ScreenshotSession::removeAnnotationsWithId(const QUuid &id)
{
    std::erase_if(list, [&id](const Annotation &a) { return a.id() == id; });
    emit annotationsChanged();
}

void ScreenshotSession::executeCommand(std::unique_ptr<AnnotationCommand> command)
{
    command->execute();
    undoStack.push_back(std::move(command));
    // Undone commands were recorded against a list that this edit has just changed, so they can't
    // be replayed after it.
    redoStack.clear();
    emit historyChanged();
}

void ScreenshotSession::addAnnotation(const Annotation &annotation)
{
    executeCommand(std::make_unique<AddAnnotationCommand>(this, annotation));
}

void ScreenshotSession::addNumberedMarker(const NumberedMarkerAnnotation &marker)
{
    executeCommand(std::make_unique<AddNumberedMarkerCommand>(this, marker));
}

void ScreenshotSession::editTextAnnotation(
    const TextAnnotation &oldAnnotation, const TextAnnotation &newAnnotation)
{
    executeCommand(std::make_unique<EditTextAnnotationCommand>(this, oldAnnotation, newAnnotation));
}

void ScreenshotSession::removeAnnotation(const Annotation &annotation)
{
    Log::line(
        QStringLiteral("🗑️ removeAnnotation called for id: ") + idString(annotation.id()));
    // The position is looked up before the command runs, while the annotation is still in the
    // list. It stays empty when no id matches.
    std::optional<int> index;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id() == annotation.id()) {
            index = int(i);
            break;
        }
    }
    executeCommand(std::make_unique<RemoveAnnotationCommand>(this, annotation, index));
}

void ScreenshotSession::removeSelectedAnnotation()
{
    const Annotation *selected = selectedAnnotation();
    if (!selected) {
        Log::line(QStringLiteral("🔥 removeSelectedAnnotation called but NO SELECTION - ignoring"));
        return;
    }
    // A copy, because the pointer may not survive the change that removal makes to the list.
    const Annotation removing = *selected;
    Log::line(QStringLiteral("🔥🔥🔥 removeSelectedAnnotation REMOVING annotation id: ")
        + idString(removing.id()));
    Log::line(QStringLiteral("🔥 Annotations count BEFORE: %1").arg(list.size()));
    Log::line(QStringLiteral("🔥 Stack trace:"));
    for (const QString &frame : callStack(15)) {
        Log::line(QStringLiteral("   ") + frame);
    }
    removeAnnotation(removing);
    setSelectedAnnotationId(std::nullopt);
    Log::line(QStringLiteral("🔥 Annotations count AFTER: %1").arg(list.size()));
}

void ScreenshotSession::undo()
{
    if (undoStack.empty()) {
        return;
    }
    std::unique_ptr<AnnotationCommand> command = std::move(undoStack.back());
    undoStack.pop_back();
    command->undo();
    redoStack.push_back(std::move(command));
    emit historyChanged();
}

void ScreenshotSession::redo()
{
    if (redoStack.empty()) {
        return;
    }
    std::unique_ptr<AnnotationCommand> command = std::move(redoStack.back());
    redoStack.pop_back();
    // Calls execute() directly: going through executeCommand() would clear the remaining redo
    // entries. After A and B, one undo leaves undo [A] and redo [B]; redo restores [A, B].
    command->execute();
    undoStack.push_back(std::move(command));
    emit historyChanged();
}
