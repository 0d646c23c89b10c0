/*
 * Pairs each change to a session's annotations with its reversal behind one interface, so a holder
 * of commands can run and revert them without knowing their kind. Constructing a command changes
 * nothing in the session. Execute makes the change, and undo takes it back.
 */
#pragma once

#include "app/screenshot/Annotation.h"

#include <QPointer>

#include <optional>

class ScreenshotSession;

// An undoable edit on a session's annotations. Commands hold their session weakly and do nothing
// once it is gone; the annotations they hold are copies taken when they were made.
class AnnotationCommand
{
public:
    // Virtual so that deleting through a base pointer also destroys the annotation copies held by
    // the subclass.
    virtual ~AnnotationCommand() = default;
    virtual void execute() = 0;
    virtual void undo() = 0;
};

class AddAnnotationCommand : public AnnotationCommand
{
public:
    AddAnnotationCommand(ScreenshotSession *manager, Annotation annotation);
    void execute() override;
    void undo() override;

    QPointer<ScreenshotSession> manager;
    Annotation annotation;
};

class RemoveAnnotationCommand : public AnnotationCommand
{
public:
    RemoveAnnotationCommand(
        ScreenshotSession *manager, Annotation annotation, std::optional<int> index);
    void execute() override;
    void undo() override;

    QPointer<ScreenshotSession> manager;
    Annotation annotation;
    // Where undo puts the annotation back; when empty, undo leaves the list alone.
    std::optional<int> index;
};

class AddNumberedMarkerCommand : public AnnotationCommand
{
public:
    AddNumberedMarkerCommand(ScreenshotSession *manager, NumberedMarkerAnnotation annotation);
    void execute() override;
    void undo() override;

    QPointer<ScreenshotSession> manager;
    NumberedMarkerAnnotation annotation;
};

class EditTextAnnotationCommand : public AnnotationCommand
{
public:
    EditTextAnnotationCommand(
        ScreenshotSession *manager, TextAnnotation oldAnnotation, TextAnnotation newAnnotation);
    void execute() override;
    void undo() override;

    QPointer<ScreenshotSession> manager;
    // Both versions are kept whole, so either direction can put one back.
    TextAnnotation oldAnnotation;
    TextAnnotation newAnnotation;
};
