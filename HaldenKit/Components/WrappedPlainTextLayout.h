#pragma once

#include <QPlainTextDocumentLayout>

class QTextBlock;

namespace HUI {

// Qt's plain-text layout, minus its search for the widest line on an edit within one block.
// That search runs whenever the widest block seems to shrink, and a block being typed into at
// the end of a long note is the widest one each time a word wraps to its next line: every such
// key then measures all 20 000 blocks. The widest line only sizes a horizontal scroll bar, which
// a text wrapped to its width never shows, so the search is skipped there; everything else
// (and any text that does not wrap) is Qt's own.
class WrappedPlainTextLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT
public:
    explicit WrappedPlainTextLayout(QTextDocument *document);

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void layOut(const QTextBlock &block);

    int blocks;
};

} // namespace HUI
