#pragma once

#include "HaldenKit/Components/Binding.h"

#include <QPlainTextEdit>

// A plain-text editor in a monospaced face with an inner margin and a hard limit in
// user-perceived characters. An edit that would pass the limit keeps only the part of it that
// fits (the text already there is never pushed out) and beeps once.
class PaddedTextEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int margin = 8;

    PaddedTextEditor(HUI::Binding<QString> text, int maxCharacters, QWidget *parent = nullptr);

    void setMaxCharacters(int limit) { maxCharacters = limit; }
    int maximumCharacters() const { return maxCharacters; }

signals:
    // An edit was cut to the limit (the desktop's bell has rung).
    void limitReached();

private:
    void recordChange(int position, int removed, int added);
    void enforceLimit();

    HUI::Binding<QString> text;
    int maxCharacters;
    int changeStart = 0;
    int changeLength = 0;
    bool cutting = false;
};
