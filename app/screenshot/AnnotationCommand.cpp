/*
 * Applies and reverts edits to a session's annotations by calling back into the session with
 * stored copies and ids. Execute and undo cancel each other out, so they have to be called in
 * turn, execute first; running execute again after an undo serves as redo. Each method tests its
 * session pointer first and does nothing once that is null.
 */
#include "app/screenshot/AnnotationCommand.h"

#include "app/screenshot/ScreenshotSession.h"

#include <algorithm>

AddAnnotationCommand::AddAnnotationCommand(ScreenshotSession *manager, Annotation annotation)
    : manager(manager), annotation(std::move(annotation))
{
}

void AddAnnotationCommand::execute()
{
    if (manager) {
        manager->appendAnnotation(annotation);
    }
}

void AddAnnotationCommand::undo()
{
    if (manager) {
        manager->removeAnnotationsWithId(annotation.id());
    }
}

RemoveAnnotationCommand::RemoveAnnotationCommand(
    ScreenshotSession *manager, Annotation annotation, std::optional<int> index)
    : manager(manager), annotation(std::move(annotation)), index(index)
{
}

void RemoveAnnotationCommand::execute()
{
    if (manager) {
        manager->removeAnnotationsWithId(annotation.id());
    }
}

void RemoveAnnotationCommand::undo()
{
    // Without a recorded index nothing is restored. The index is capped at the current size
    // because the list may have shrunk since: index 5 with 3 annotations left inserts at 3, the
    // end.
    if (manager && index) {
        const int count = int(manager->annotations().size());
        manager->insertAnnotation(std::min(*index, count), annotation);
    }
}

AddNumberedMarkerCommand::AddNumberedMarkerCommand(
    ScreenshotSession *manager, NumberedMarkerAnnotation annotation)
    : manager(manager), annotation(std::move(annotation))
{
}

void AddNumberedMarkerCommand::execute()
{
    if (manager) {
        manager->appendAnnotation(annotation);
        // Placing marker 4 leaves the counter at 5; undo sets it back to 4, so the next marker
        // gets that number again.
        manager->setMarkerCounter(annotation.number + 1);
    }
}

void AddNumberedMarkerCommand::undo()
{
    if (manager) {
        manager->removeAnnotationsWithId(annotation.id);
        manager->setMarkerCounter(annotation.number);
    }
}

EditTextAnnotationCommand::EditTextAnnotationCommand(
    ScreenshotSession *manager, TextAnnotation oldAnnotation, TextAnnotation newAnnotation)
    : manager(manager)
    , oldAnnotation(std::move(oldAnnotation))
    , newAnnotation(std::move(newAnnotation))
{
}

void EditTextAnnotationCommand::execute()
{
    if (manager) {
        // Replaces by removing and appending, not in place. Each direction removes by the id of
        // the version it expects in the list.
        manager->removeAnnotationsWithId(oldAnnotation.id);
        manager->appendAnnotation(newAnnotation);
    }
}

void EditTextAnnotationCommand::undo()
{
    if (manager) {
        manager->removeAnnotationsWithId(newAnnotation.id);
        manager->appendAnnotation(oldAnnotation);
    }
}
